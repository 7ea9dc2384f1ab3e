// What a designer reads of each job format: every format the converter converts has a description
// with its name and id, coding, bits a sample or the bit rate a build uses, output and chips; the
// formats with a bit rate name the encoder's default rate, which decides QXV's extension.
#include "jobformats/FormatDescription.h"

#include "jobformats/FormatTable.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

bool Holds(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(FormatDescriptionTest, EveryFormatReadsWithItsCodingBitsOutputAndChips) {
    for (const S_FormatChoice& choice : FormatChoices()) {
        const std::string text = FormatDescription(choice.format);
        const std::string head = std::string(choice.name) + " (" + std::to_string(choice.format) + "): ";
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_GT(text.find('.', head.size()), head.size() + 10) << "no coding: " << text;
        EXPECT_TRUE(Holds(text, "bits a sample") || choice.format == kMelodyFormat) << text;
        EXPECT_TRUE(Holds(text, "Audio_<NAME>" + OutputExtensionForFormat(choice.format, 0.0f))) << text;
        EXPECT_TRUE(Holds(text, "Chips: ")) << text;
        EXPECT_FALSE(FormatSummary(choice.format).empty()) << choice.format;
    }
    EXPECT_TRUE(
        Holds(FormatDescription(47), "Job formats 5, 6, 15, 17, 19, 20, 24, 41, 42 and 47 are converted alike"));
    EXPECT_TRUE(Holds(FormatDescription(3), "not one the converter converts"));
    EXPECT_EQ(FormatSummary(3), "");
}

TEST(FormatDescriptionTest, BitRateFormatsNameTheRateTheBuildUses) {
    struct Case {
        int format;
        double rate;
        const char* summary;
    };
    const Case cases[] = {
        {61, 2.0, "2.0 bits a sample (1.2 to 3.0), .qxs"},
        {62, 1.0, "1.0 bits a sample (0.5 to 2.0), .qxo"},
        {67, 1.0, "1.0 bits a sample (0.5 to 2.0), .qxo"},
        {63, 1.5, "1.5 bits a sample (0.5 to 3.0), .qxl"},
        {64, 0.8, "0.8 bits a sample, .qxv63"},
        {66, 1.0, "1.0 bits a sample (1.0 to 3.0), .qxos"},
        {2, 0.0, "8 bits a sample, .lp8"},
        {30, 0.0, "16 bits a sample, .p16"},
        {65, 0.0, "4 bits a sample, .ima"},
        {5, 0.0, "about 8 bits a sample, .md4"},  // a code byte a sample, a step byte a frame of 65
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(BuildBitRate(c.format), c.rate) << c.format;
        EXPECT_EQ(FormatSummary(c.format), c.summary) << c.format;
    }
    const std::string qxv = FormatDescription(64);
    EXPECT_TRUE(Holds(qxv, "A build codes it at 0.8 bits a sample")) << qxv;
    EXPECT_TRUE(Holds(qxv, "\"Audio_<NAME>.qxv63\"")) << qxv;
    EXPECT_TRUE(Holds(FormatDescription(62), "no real chip plays it"));
    EXPECT_FALSE(Holds(FormatDescription(30), "no real chip plays it"));
}

// P16's two job formats are coded apart (30 writes the samples as they are, 40 runs the
// pre-emphasis first): their texts say so and say what the filter does; every other format with
// samples says it runs the filter, and its job formats are converted alike.
TEST(FormatDescriptionTest, ThePreEmphasisIsNamedWhereItRuns) {
    struct Case {
        int format;
        const char* holds;
        const char* lacks;
    };
    const Case cases[] = {
        {30, "Job formats 30 and 40 differ: 30 writes the samples as they are, 40 runs the converter's pre-emphasis",
         "converted alike"},
        {40, "Job formats 30 and 40 differ", "converted alike"},
        {47, "The converter's pre-emphasis runs before the coding", "differ"},
        {62, "Job formats 62 and 67 are converted alike", "differ"},
        {65, "The converter's pre-emphasis runs before the coding", "converted alike"},
        {kMelodyFormat, "", "pre-emphasis"},
    };
    for (const Case& c : cases) {
        const std::string text = FormatDescription(c.format);
        EXPECT_TRUE(Holds(text, c.holds)) << text;
        EXPECT_FALSE(Holds(text, c.lacks)) << text;
        if (c.format != kMelodyFormat) {
            EXPECT_TRUE(Holds(text, "lifts the high frequencies")) << text;
            EXPECT_TRUE(Holds(text, "12 samples later")) << text;
            EXPECT_TRUE(Holds(text, "a looped row skips it")) << text;
        }
    }
}

// The user guide's table of the formats names each row's job formats and what a build makes of
// them as FormatSummary does.
TEST(FormatDescriptionTest, TheGuidesTableAgreesWithTheFormatTable) {
    const std::string guide =
        testing_support::ReadFileText(testing_support::SourceDir() + "/docs/guide/Soundbench GUI User Guide.html");
    std::map<std::string, std::vector<int>> rows;  // name -> job formats, in table order
    for (const S_FormatChoice& choice : FormatChoices()) rows[choice.name].push_back(choice.format);
    for (const auto& [name, formats] : rows) {
        std::string ids;
        for (size_t i = 0; i < formats.size(); ++i) ids += (i ? ", " : "") + std::to_string(formats[i]);
        const std::string head = "<tr><td>" + name + "</td><td>" + ids + "</td>";
        const size_t at = guide.find(head);
        ASSERT_NE(at, std::string::npos) << "the guide has no row " << head;
        const std::string row = guide.substr(at, guide.find("</tr>", at) - at);
        EXPECT_TRUE(Holds(row, "<td>" + FormatSummary(formats.front()) + "</td>")) << row;
    }
    EXPECT_TRUE(Holds(guide, "30 without the pre-emphasis, 40 with it"));
    EXPECT_TRUE(Holds(guide, "30 writes the samples as they are, 40 runs the converter's\npre-emphasis"));
}

}  // namespace
