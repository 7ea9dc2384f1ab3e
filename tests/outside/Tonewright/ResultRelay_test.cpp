// The relay of several converters' output: whatever order the converters finish their resources in,
// the lines come out as one converter prints them, each resource's own lines before its progress line.
#include "ResultRelay.h"

#include <gtest/gtest.h>

namespace {

std::string Result(unsigned index, const std::string& output) {
    return "Result:{\n\"Fmt\" : 5,\n\"OpF\" : \"" + output + "\",\n\"ResIdx\" : " + std::to_string(index) + "\n}\n";
}

struct Relayed {
    std::vector<std::string> lines;
    C_ResultRelay::Printer print = [this](const std::string& line) { lines.push_back(line); };
};

const std::map<Json::UInt, std::string> kQueued = {{0, "a.wav"}, {1, "b.wav"}, {3, "d.wav"}};

}  // namespace

TEST(ResultRelay, ResourcesFinishedOutOfOrderComeOutInResourceOrder) {
    Relayed out;
    C_ResultRelay relay(out.print, kQueued, 3);
    relay.Take(2, "Warning: about d\n");
    relay.Take(2, Result(3, "D.out"));
    relay.Take(1, "checking b\n");
    EXPECT_TRUE(out.lines.empty());  // d waits for a and b
    relay.Take(0, "Information: about a\n");
    relay.Take(0, Result(0, "A.out"));
    EXPECT_EQ(out.lines,
              (std::vector<std::string>{"Information: about a", "Information: (1/3) a.wav -> A.out (format code 5)"}));
    relay.Take(1, Result(1, "B.out"));
    relay.Take(1, "Error: \x1b after the last result\n");
    relay.Finish();
    const std::vector<std::string> expected = {
        "Information: about a",
        "Information: (1/3) a.wav -> A.out (format code 5)",
        "Debug: resforge: checking b",
        "Information: (2/3) b.wav -> B.out (format code 5)",
        "Warning: about d",
        "Information: (3/3) d.wav -> D.out (format code 5)",
        "Error: \\x1B after the last result",
    };
    EXPECT_EQ(out.lines, expected);
    EXPECT_EQ(relay.Converted().size(), 3u);
}

TEST(ResultRelay, WhatConvertersSayAlikeBeforeTheirFirstResultIsShownOnce) {
    Relayed out;
    C_ResultRelay relay(out.print, kQueued, 2);
    const std::string settings = "Warning: Job document: the \"Vexilon\" member \"X\" has the wrong type\n";
    relay.Take(1, settings);
    relay.Take(0, settings);
    relay.Take(0, Result(0, "A.out"));
    relay.Take(1, Result(1, "B.out"));
    relay.Take(0, "Warning: again\n");
    relay.Take(0, Result(3, "D.out"));
    relay.Take(1, "Warning: again\n");  // after a result: a line of its own
    relay.Finish();
    const std::vector<std::string> expected = {
        "Information: (1/3) a.wav -> A.out (format code 5)",
        "Warning: Job document: the \"Vexilon\" member \"X\" has the wrong type",
        "Information: (2/3) b.wav -> B.out (format code 5)",
        "Warning: again",
        "Information: (3/3) d.wav -> D.out (format code 5)",
        "Warning: again",
    };
    EXPECT_EQ(out.lines, expected);
}

TEST(ResultRelay, AResourceWithoutAResultHoldsNothingBackAtTheEnd) {
    Relayed out;
    C_ResultRelay relay(out.print, kQueued, 2);
    relay.Take(1, Result(1, "B.out"));
    relay.Take(0, "Cannot find resource file to convert:a.wav\n");  // its converter ends without a result
    relay.Take(1, Result(7, "X.out"));                              // never queued: shown at once
    relay.Take(1, "Result:{ not json\n");
    EXPECT_EQ(out.lines, (std::vector<std::string>{"Information: (1/3) ? -> X.out (format code 5)"}));
    relay.Finish();
    const std::vector<std::string> expected = {
        "Information: (1/3) ? -> X.out (format code 5)",
        "Information: (2/3) b.wav -> B.out (format code 5)",
        "Debug: resforge: Cannot find resource file to convert:a.wav",
        "Warning: resforge printed a result that is not a JSON document: { not json\\n",
    };
    EXPECT_EQ(out.lines, expected);
    EXPECT_EQ(relay.Converted().count(0), 0u);
}

// A result with format 0, or one whose converter said an error naming the resource, is a failed
// resource: its progress line says so and it is counted apart from the converted ones, and it is
// one error line: what its converter said wrong while converting it, the reason first, in place of
// the first error line (other lines stay). An error about something else (a setting) while a
// resource converts fails no resource.
TEST(ResultRelay, FailedResultsAreNeverShownConverted) {
    Relayed out;
    const std::map<Json::UInt, std::string> queued = {
        {0, "/p/a.wav"}, {1, "/p/b.mid"}, {2, "/p/c.wav"}, {3, "/p/d.wav"}};
    C_ResultRelay relay(out.print, queued, 1);
    relay.Take(0, "Information: a.wav: resampled to 8000 Hz\n");
    relay.Take(0, "Error: Convert a.wav to target format Fail!!!\n");
    relay.Take(0, "Error: a.wav: Not a RIFF WAVE file!(/p/a.wav)\n");
    relay.Take(0, "Result:{\"Fmt\" : 0, \"OpF\" : \"/p/Audio_A.lp8\", \"ResIdx\" : 0}\n");
    relay.Take(0, "Error: Convert b.mid to IMF format Fail!!!\n");
    relay.Take(0, "Result:{\"Fmt\" : 2048, \"OpF\" : \"/p/Audio_B.bin\", \"ResIdx\" : 1}\n");
    relay.Take(0, "Error: Cannot load /d/Sonalib.so\n");
    relay.Take(0, "Result:{\"Fmt\" : 0, \"OpF\" : \"/p/Audio_C.bin\", \"ResIdx\" : 2}\n");
    relay.Take(0, "Error: the job's pin settings are damaged\n");
    relay.Take(0, "Result:{\"Fmt\" : 14, \"OpF\" : \"/p/Audio_D.lp8\", \"ResIdx\" : 3}\n");
    relay.Finish();
    const std::vector<std::string> expected = {
        "Information: a.wav: resampled to 8000 Hz",
        "Error: a.wav: Not a RIFF WAVE file!(/p/a.wav); Convert a.wav to target format Fail!!!",
        "Information: (1/4) /p/a.wav -> not converted",
        "Error: Convert b.mid to IMF format Fail!!!",
        "Information: (2/4) /p/b.mid -> not converted",
        "Error: /p/c.wav: not converted: the converter wrote no format for it; Cannot load /d/Sonalib.so",
        "Information: (3/4) /p/c.wav -> not converted",
        "Error: the job's pin settings are damaged",
        "Information: (4/4) /p/d.wav -> /p/Audio_D.lp8 (format code 14)",
    };
    EXPECT_EQ(out.lines, expected);
    EXPECT_EQ(relay.Converted().size(), 1u);
    EXPECT_EQ(relay.Failed().size(), 3u);
}

// The hooks hear of each result as it comes, in the order it comes, whatever waits to be shown:
// a converted result held for an earlier resource has its progress line held until it is shown.
TEST(ResultRelay, HooksFollowResultsAsTheyCome) {
    Relayed out;
    std::vector<std::string> arrived;
    std::map<Json::UInt, std::string> held;
    C_ResultRelay relay(out.print, kQueued, 3);
    relay.SetHooks(
        {.arrived = [&](Json::UInt index, const std::string& output,
                        bool failed) { arrived.push_back(std::to_string(index) + output + (failed ? "!" : "")); },
         .held =
             [&](Json::UInt index, const std::string& line) {
                 if (line.empty()) held.erase(index);
                 else held[index] = line;
             }});
    relay.Take(2, Result(3, "D.out"));
    relay.Take(1, "Result:{\"Fmt\" : 0, \"OpF\" : \"B.out\", \"ResIdx\" : 1}\n");
    EXPECT_EQ(arrived, (std::vector<std::string>{"3D.out", "1B.out!"}));
    EXPECT_TRUE(out.lines.empty());
    // Only the converted one is held to be said; the failed one is not.
    EXPECT_EQ(held, (std::map<Json::UInt, std::string>{{3, "Information: (1/3) d.wav -> D.out (format code 5)"}}));
    relay.Take(0, Result(0, "A.out"));
    EXPECT_EQ(arrived, (std::vector<std::string>{"3D.out", "1B.out!", "0A.out"}));
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(out.lines.back(), "Information: (3/3) d.wav -> D.out (format code 5)");
}
