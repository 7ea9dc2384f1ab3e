#include "outside/resforge-feed/JobFeed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "converter/JobDocument.h"
#include "platform/ShmQueue.h"

namespace {

Json::Value FeedDocument(int entries) {
    Json::Value root(Json::objectValue);
    root["TwpProj"] = "/p/game.twp";
    root["SynLib"]["SilConEn"] = true;
    root["SynLib"]["SilLen"] = 20;
    root["SynLib"]["PcmRng"] = 3;
    root["Vexilon"] = Json::Value(Json::nullValue);
    root["ResInfo"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < entries; ++i) {
        Json::Value entry(Json::objectValue);
        // Brackets, commas and quotes inside names must not confuse the scan; a name that is no
        // valid UTF-8 keeps its bytes.
        entry["ResFile"] = "/p/sounds/s" + std::to_string(i) +
                           (i % 7 == 0    ? "[a],\"b\"}.wav"
                            : i % 11 == 0 ? "\xe9.wav"
                                          : ".wav");
        entry["Fmt"] = 5;
        entry["BitRate"] = 0.0;
        entry["ResIdx"] = i;
        root["ResInfo"].append(entry);
    }
    return root;
}

// Converters taking entries out of the block as they do (in place, or the ordinary way when the
// text is unusual) while the feed refills it: what comes out, in the order taken.
std::vector<uint32_t> DrainWithRefills(C_JobFeed& feed, std::string text, bool styledAfterFirst, size_t limit) {
    std::vector<uint32_t> taken;
    for (bool first = true;; first = false) {
        S_JobEntry job;
        std::string error;
        size_t length = text.size();
        const E_TextPop popped = PopQueueEntryInPlace(text.data(), length, job, error);
        if (popped == E_TextPop::Empty) break;
        EXPECT_EQ(popped, E_TextPop::Taken) << error;
        if (popped != E_TextPop::Taken) break;
        text.resize(length);
        taken.push_back(job.resIdx);
        if (first && styledAfterFirst) {
            Json::Value root;
            EXPECT_TRUE(ParseJobDocument(text, root));
            text = StyledDocumentText(root);
        }
        std::optional<std::string> refilled;
        EXPECT_TRUE(feed.Refill(text, limit, &refilled, &error)) << error;
        if (refilled) {
            EXPECT_LT(refilled->size(), limit);
            text = *refilled;
        }
    }
    return taken;
}

TEST(JobFeed, EveryEntryGoesInOnceInOrderAndTheBlockNeverOverflows) {
    constexpr int kEntries = 3000;
    const Json::Value document = FeedDocument(kEntries);
    for (bool styled : {false, true}) {
        SCOPED_TRACE(styled ? "the first converter wrote the queue back styled" : "cut in place throughout");
        C_JobFeed feed(document, 8192);
        const std::string first = feed.FirstPiece();
        EXPECT_LE(first.size(), 8192u);
        EXPECT_GT(feed.Pending(), 0u);
        // The converter's own compact form, so converters cut entries out of it in place.
        Json::Value root;
        ASSERT_TRUE(ParseJobDocument(first, root));
        EXPECT_EQ(CompactDocumentText(root), first);
        EXPECT_EQ(root["TwpProj"], document["TwpProj"]);
        EXPECT_EQ(root["SynLib"], document["SynLib"]);

        const std::vector<uint32_t> taken = DrainWithRefills(feed, first, styled, 16384);
        EXPECT_EQ(feed.Pending(), 0u);
        ASSERT_EQ(taken.size(), static_cast<size_t>(kEntries));
        for (int i = 0; i < kEntries; ++i) ASSERT_EQ(taken[i], static_cast<uint32_t>(i));
    }
}

TEST(JobFeed, RefillsOnlyALowQueueAndRefusesWhatCannotBeRefilled) {
    C_JobFeed feed(FeedDocument(400), 4096);
    const std::string first = feed.FirstPiece();
    std::optional<std::string> refilled;
    std::string error;
    // Still more than half a piece: nothing added.
    ASSERT_GT(first.size(), 2048u);
    EXPECT_TRUE(feed.Refill(first, kJobQueueBlockSize, &refilled, &error));
    EXPECT_FALSE(refilled);
    // An emptied queue gets entries without a comma before them; a queue without "ResInfo" gets one.
    for (const char* text : {R"({"ResInfo":[],"TwpProj":"/p/game.twp"})", R"({"TwpProj": "/p/game.twp"})"}) {
        SCOPED_TRACE(text);
        const size_t pending = feed.Pending();
        ASSERT_TRUE(feed.Refill(text, kJobQueueBlockSize, &refilled, &error)) << error;
        ASSERT_TRUE(refilled);
        Json::Value root;
        ASSERT_TRUE(ParseJobDocument(*refilled, root)) << *refilled;
        EXPECT_EQ(root["ResInfo"].size(), pending - feed.Pending());
        EXPECT_EQ(root["TwpProj"].asString(), "/p/game.twp");
    }
    // Not a job document, a queue that is no array, and an entry too long for the limit.
    const struct {
        const char* text;
        size_t limit;
        const char* why;
    } refusals[] = {
        {"nonsense", kJobQueueBlockSize, "holds no job document"},
        {R"({"ResInfo": 5})", kJobQueueBlockSize, "no array"},
        {R"({"ResInfo":[]})", 40, "does not fit"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.text);
        const size_t pending = feed.Pending();
        error.clear();
        EXPECT_FALSE(feed.Refill(refusal.text, refusal.limit, &refilled, &error));
        EXPECT_NE(error.find(refusal.why), std::string::npos) << error;
        EXPECT_EQ(feed.Pending(), pending);
    }
}

TEST(JobFeed, QueueEndIsFoundOnlyWhereTheScanCanBeSure) {
    const struct {
        const char* text;
        long close;  // -1: not found
        bool empty;
    } cases[] = {
        {R"({"ResInfo":[]})", 12, true},
        {"{ \"ResInfo\" : [\n ] }", 17, true},
        {R"({"A":{"ResInfo":[1]},"ResInfo":[{"F":"]"}],"Z":[[]]})", 41, false},
        {R"({"Note":"\"ResInfo\":[","ResInfo":[1]})", 36, false},
        {R"({"Res\u0049nfo":[1]})", -1, false},
        {R"({"ResInfo":[1] /* c */})", -1, false},
        {R"({"ResInfo":null})", -1, false},
        {R"({"ResInfo":[1],"ResInfo":[2]})", -1, false},
        {R"({"ResInfo":[1]} x)", -1, false},
        {R"([{"ResInfo":[1]}])", -1, false},
        {R"({"ResInfo":["open)", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<S_QueueEnd> end = FindQueueEnd(c.text);
        if (c.close < 0) {
            EXPECT_FALSE(end);
            continue;
        }
        ASSERT_TRUE(end);
        EXPECT_EQ(end->close, static_cast<size_t>(c.close));
        EXPECT_EQ(c.text[end->close], ']');
        EXPECT_EQ(end->empty, c.empty);
    }
}

}  // namespace
