/*
 * Tests the job document layer, starting with ParseJobDocument, which every other call here relies
 * on. Beyond parsing, the layer reads the run settings and queue entries with type checks and
 * defaults, and writes documents back styled or compact with their bytes kept. ReadRunSettings
 * writes each absent setting into the root it reads, so it changes its input. PopQueueEntryInPlace
 * works on a raw buffer and a length and reports Taken, Empty, Unsure or Refused. A Taken pop must
 * leave exactly the text the library would write without that entry.
 */
#include "converter/JobDocument.h"

#include <gtest/gtest.h>

namespace {

// A parse failure is only a non-fatal expectation carrying the text, so the test goes on with
// whatever root holds and later checks show the fallout.
Json::Value Parse(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(ParseJobDocument(text, root)) << text;
    return root;
}

TEST(JobDocument, AbsentSettingsAreAddedAsNulls) {
    Json::Value root = Parse(R"({"ResInfo": []})");
    S_RunSettings settings;
    std::string error;
    ASSERT_TRUE(ReadRunSettings(root, settings, error)) << error;
    EXPECT_FALSE(settings.silenceCondition);
    EXPECT_EQ(settings.silenceLimitLength, 0);
    EXPECT_EQ(settings.projectPath, "");
    // vexilon points into root itself, so it stays valid only while root lives and keeps that
    // member.
    EXPECT_EQ(settings.vexilon, &root["Vexilon"]);

    // The expected document shows each absent setting added to root as null, including the three
    // members under SynLib.
    Json::Value expected = Parse(R"({"ResInfo": [], "Vexilon": null, "TwpProj": null,
        "SynLib": {"SilConEn": null, "SilLen": null, "PcmRng": null}})");
    EXPECT_EQ(root, expected) << StyledDocumentText(root);
}

TEST(JobDocument, SettingsAreRead) {
    Json::Value root = Parse(R"({"TwpProj": "/p/game.twp", "Vexilon": {"VexilonWrapInfoMgr": {}},
        "SynLib": {"SilConEn": true, "SilLen": 20, "PcmRng": 3}})");
    S_RunSettings settings;
    std::string error;
    ASSERT_TRUE(ReadRunSettings(root, settings, error)) << error;
    EXPECT_TRUE(settings.silenceCondition);
    EXPECT_EQ(settings.silenceLimitLength, 20);
    EXPECT_EQ(settings.silencePcmRange, 3);
    EXPECT_EQ(settings.projectPath, "/p/game.twp");
    EXPECT_TRUE(settings.vexilon->isMember("VexilonWrapInfoMgr"));
}

TEST(JobDocument, MembersOfTheWrongTypeAreRefused) {
    struct Case {
        const char* document;
        const char* where;
    };
    // Each case needs only its phrase to appear somewhere in the message, found with find below,
    // so the text around the member's path may vary.
    const Case cases[] = {
        {R"({"TwpProj": 5})", "\"TwpProj\" must be a string"},
        {R"({"SynLib": 1})", "\"SynLib\" must be an object"},
        {R"({"SynLib": {"SilLen": "20"}})", "\"SynLib.SilLen\" must be an integer"},
        {R"({"SynLib": {"SilConEn": "yes"}})", "\"SynLib.SilConEn\" must be a boolean"},
        {R"({"Vexilon": [1]})", "\"Vexilon\" must be an object"},
        {R"([1, 2])", "the root must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        Json::Value root = Parse(c.document);
        S_RunSettings settings;
        std::string error;
        EXPECT_FALSE(ReadRunSettings(root, settings, error));
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
    }
}

TEST(JobDocument, EntriesReadWithDefaults) {
    S_JobEntry job;
    std::string error;
    ASSERT_TRUE(ReadJobEntry(Parse(R"({"ResFile": "/p/a.wav"})"), job, error)) << error;
    EXPECT_EQ(job.resFile, "/p/a.wav");
    EXPECT_EQ(job.format, 0);
    EXPECT_EQ(job.locIdx, 0u);
    EXPECT_EQ(job.resIdx, 0u);
    EXPECT_FALSE(job.loop);

    // LocIdx 4294967295 is the largest 32-bit unsigned value and is read without refusal.
    ASSERT_TRUE(ReadJobEntry(Parse(R"({"ResFile": "b.wav", "Fmt": 64, "Loop": true, "Eq": 1, "BitRate": 0.7,
        "BstVol": -3, "ReSmp": 16000, "LocIdx": 4294967295, "ResIdx": 9})"),
                             job, error))
        << error;
    EXPECT_EQ(job.format, 64);
    EXPECT_TRUE(job.loop);
    EXPECT_TRUE(job.eq);
    EXPECT_FLOAT_EQ(job.bitRate, 0.7f);
    EXPECT_FLOAT_EQ(job.bstVol, -3.0f);
    EXPECT_EQ(job.reSmp, 16000);
    EXPECT_EQ(job.locIdx, 4294967295u);
    EXPECT_EQ(job.resIdx, 9u);

    // A null entry reads as an entry without members.
    ASSERT_TRUE(ReadJobEntry(Json::Value(), job, error));
    EXPECT_EQ(job.resFile, "");
}

TEST(JobDocument, EntryMembersOfTheWrongTypeAreRefused) {
    // Fmt 1e12 is refused although it is a whole number, as is -1 for LocIdx: a value must also
    // fit its field, not only have the right JSON kind.
    const char* const entries[] = {
        R"({"ResFile": 3})", R"({"Fmt": "five"})", R"({"Fmt": 1e12})",
        R"({"LocIdx": -1})", R"({"ResIdx": [1]})", R"({"BitRate": "1.0"})",
        R"({"Loop": {}})",   R"("a.wav")",         R"({"ReSmp": {"x": 1}})",
    };
    for (const char* text : entries) {
        SCOPED_TRACE(text);
        S_JobEntry job;
        std::string error;
        EXPECT_FALSE(ReadJobEntry(Parse(text), job, error));
        // Only the common "Job document:" prefix is checked, since the members differ case by
        // case.
        EXPECT_NE(error.find("Job document:"), std::string::npos) << error;
    }
}

// A NUL inside a resource's name would end the name early for every file function: the job is
// refused with why, never run on the shorter name.
TEST(JobDocument, ANulInsideTheResourceNameIsRefused) {
    S_JobEntry job;
    std::string error;
    EXPECT_FALSE(ReadJobEntry(Parse(R"({"ResFile": "/p/a.wav\u0000/../../etc/passwd"})"), job, error));
    EXPECT_EQ(error, "Job document: \"ResInfo[0].ResFile\" holds a NUL character, which no file name can hold.");
    // The refused entry leaves resFile empty rather than holding the part before the NUL.
    EXPECT_EQ(job.resFile, "");
}

TEST(JobDocument, QueueMustBeAnArray) {
    Json::Value* queue = nullptr;
    std::string error;
    Json::Value root = Parse(R"({"ResInfo": {"ResFile": "a.wav"}})");
    // A single object under ResInfo is not taken as a one-entry queue.
    EXPECT_FALSE(GetQueue(root, queue, error));
    root = Parse("{}");
    // An absent ResInfo is no error: it gives an empty queue.
    ASSERT_TRUE(GetQueue(root, queue, error));
    EXPECT_TRUE(queue->empty());
}

TEST(JobDocument, WrittenStyledOrCompact) {
    Json::Value root = Parse(R"({"b": [1, 2], "a": "x"})");
    // Both writers order members by key ("a" before "b", though the input had "b" first); the
    // styled form indents with tabs and puts an array's opening bracket on its own line after the
    // key.
    EXPECT_EQ(StyledDocumentText(root), "{\n\t\"a\" : \"x\",\n\t\"b\" : \n\t[\n\t\t1,\n\t\t2\n\t]\n}");
    EXPECT_EQ(CompactDocumentText(root), R"({"a":"x","b":[1,2]})");
}

// Texts keep their bytes when the queue is written back, also names that are not valid UTF-8
// (the library's default escaping turned "\xD2p" into "\u04b0", losing the "p"), so the next
// converter reads exactly the names the producer queued.
TEST(JobDocument, WrittenBackTextsKeepTheirBytes) {
    Json::Value root = Parse(R"({"TwpProj": "/p/g.twp", "ResInfo": [{"ResFile": "x"}]})");
    // The last name is valid UTF-8, so the writers must also leave valid multi-byte sequences as
    // they are.
    const std::string names[] = {"/p/\xD2p/a.wav", "/p/\xFF\xFE.wav", "/p/caf\xC3\xA9.wav"};
    for (const std::string& name : names) {
        root["ResInfo"][0]["ResFile"] = name;
        // Both writers are checked, since later converters may receive either form.
        for (const std::string& text : {StyledDocumentText(root), CompactDocumentText(root)}) {
            Json::Value back;
            ASSERT_TRUE(ParseJobDocument(text, back)) << text;
            EXPECT_EQ(back["ResInfo"][0]["ResFile"].asString(), name) << text;
        }
    }
}

TEST(JobDocument, UnparsableTextIsRefusedWithOneLine) {
    // Three inputs: a cut-off array, the empty text, and 5000 nested brackets, past the reader's
    // nesting limit.
    for (const std::string& text : {std::string("{\"ResInfo\": ["), std::string(), std::string(5000, '[')}) {
        Json::Value root;
        std::string why;
        EXPECT_FALSE(ParseJobDocument(text, root, &why));  // the nesting limit too, not a crash
        // rfind(prefix, 0) == 0 is a starts-with check; the next line requires the whole message
        // to hold no newline.
        EXPECT_EQ(why.rfind("The job queue was not read: its document is not valid JSON (", 0), 0u) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}

// Pops the way later passes do, on a copy of the text; the text afterwards.
std::string PopInPlace(const std::string& text, E_TextPop& popped, S_JobEntry& job, std::string& error) {
    // The pop edits the buffer through data() and shrinks length; only the first length bytes are
    // the new text, so substr drops what lies beyond.
    std::string buffer = text;
    size_t length = buffer.size();
    popped = PopQueueEntryInPlace(buffer.data(), length, job, error);
    return buffer.substr(0, length);
}

// Taking entries one by one out of a written-back document (styled or compact) leaves what the
// library would have written without them, entry by entry, down to the empty queue; names with
// brackets, quotes and escapes do not mislead the scan.
TEST(JobDocument, EntriesCutOutInPlaceLeaveTheSameDocument) {
    // The names hold "]", quotes, braces and an escaped backslash before "[", and "Many" holds a
    // nested "ResInfo" key and a "]}" string before the real queue, so a scan matching raw
    // characters would cut in the wrong place.
    const Json::Value original = Parse(R"({"TwpProj": "/p/g.twp", "Many": [[1, {"ResInfo": []}], "]}"],
        "SynLib": {"SilConEn": null, "SilLen": null, "PcmRng": null}, "Vexilon": null,
        "ResInfo": [{"ResFile": "/p/a]\"},{.wav", "Fmt": 5, "Loop": true, "BstVol": 2.5, "LocIdx": 3},
                    {"ResFile": "/p/caf\u00e9.wav", "Fmt": 64, "ReSmp": 8000},
                    {"ResFile": "/p/\\[c.wav", "ResIdx": 4294967295}]})");
    for (const bool styled : {true, false}) {
        SCOPED_TRACE(styled);
        Json::Value expected = original;
        std::string text = styled ? StyledDocumentText(original) : CompactDocumentText(original);
        // Three entries are popped one per pass from the front, matching removeIndex(0) on
        // expected.
        for (Json::ArrayIndex left = 3; left > 0; --left) {
            Json::Value entry;
            expected["ResInfo"].removeIndex(0, &entry);
            S_JobEntry wanted, job;
            std::string error;
            ASSERT_TRUE(ReadJobEntry(entry, wanted, error)) << error;
            E_TextPop popped = E_TextPop::Unsure;
            text = PopInPlace(text, popped, job, error);
            ASSERT_EQ(popped, E_TextPop::Taken) << text;
            EXPECT_EQ(job.resFile, wanted.resFile);
            EXPECT_EQ(job.format, wanted.format);
            EXPECT_EQ(job.loop, wanted.loop);
            EXPECT_EQ(job.bstVol, wanted.bstVol);
            EXPECT_EQ(job.reSmp, wanted.reSmp);
            EXPECT_EQ(job.locIdx, wanted.locIdx);
            EXPECT_EQ(job.resIdx, wanted.resIdx);
            EXPECT_EQ(Parse(text), expected) << text;
            // After the last pop the text is only checked to parse as expected, not compared byte
            // for byte with the writer's output.
            if (left > 1) {
                EXPECT_EQ(text, styled ? StyledDocumentText(expected) : CompactDocumentText(expected));
            }
        }
        S_JobEntry job;
        std::string error;
        E_TextPop popped = E_TextPop::Taken;
        // Popping an emptied queue leaves the text as it is and reports Empty.
        EXPECT_EQ(PopInPlace(text, popped, job, error), text);
        EXPECT_EQ(popped, E_TextPop::Empty);
    }
}

// Texts the scan is not sure of stay untouched and go the ordinary way; an entry of the wrong
// kind is refused with the ordinary message and stays in the queue.
TEST(JobDocument, InPlacePopLeavesWhatItCannotTake) {
    struct Case {
        std::string text;
        E_TextPop outcome;
    };
    // Comments, a byte order mark, an escaped key, another or null queue member, a root array,
    // cut-off text and the empty text give Unsure; a blank array gives Empty; entries of the wrong
    // kind give Refused.
    const Case cases[] = {
        {"{\"ResInfo\": [{\"ResFile\": \"a.wav\"} // first\n, {}]}", E_TextPop::Unsure},
        {R"({"ResInfo": [/* first */ {"ResFile": "a.wav"}]})", E_TextPop::Unsure},
        {R"({/* settings */ "ResInfo": [{"ResFile": "a.wav"}]})", E_TextPop::Unsure},
        {"\xEF\xBB\xBF{\"ResInfo\": [{}]}", E_TextPop::Unsure},
        {R"({"Res\u0049nfo": [{"ResFile": "a.wav"}]})", E_TextPop::Unsure},
        {R"({"Other": [{"ResFile": "a.wav"}]})", E_TextPop::Unsure},
        {R"({"ResInfo": null})", E_TextPop::Unsure},
        {R"([{"ResInfo": [{}]}])", E_TextPop::Unsure},
        {R"({"ResInfo": [{"ResFile": "a.wav"})", E_TextPop::Unsure},
        {R"({"ResInfo": [{"ResFile": "a.wav"}, )", E_TextPop::Unsure},
        {"", E_TextPop::Unsure},
        {R"({"ResInfo": [ ]})", E_TextPop::Empty},
        {R"({"ResInfo": ["a.wav", {}]})", E_TextPop::Refused},
        {R"({"ResInfo": [{"Fmt": "five"}]})", E_TextPop::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        S_JobEntry job;
        std::string error;
        E_TextPop popped = E_TextPop::Taken;
        // Every outcome here, Empty and Refused included, must leave the text byte for byte as it
        // was.
        EXPECT_EQ(PopInPlace(c.text, popped, job, error), c.text);
        EXPECT_EQ(popped, c.outcome);
        if (c.outcome == E_TextPop::Refused) {
            // The message must name the first entry, the one the pop looked at.
            EXPECT_EQ(error.rfind("Job document: \"ResInfo[0]", 0), 0u) << error;
        }
    }
}

TEST(JobDocument, TextsEndAtAZeroCharacter) {
    // The 10-character text holds a NUL at index 5; only "a.wav" before it comes through.
    EXPECT_EQ(DocumentTextToNative(std::string("a.wav\0.txt", 10)), "a.wav");
    // A name with a non-ASCII character comes through unchanged.
    EXPECT_EQ(DocumentTextToNative("/p/ä.wav"), "/p/ä.wav");
}

}  // namespace
