#include "common/CUDllFile.h"
#include "common/CUMessage.h"
#include "platform/StringResources.h"

#include "BoxRecorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A message window that keeps copies of the records it receives.
class RecordWindow : public platform::MessageTarget {
public:
    platform::LRESULT HandleMessage(std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) override {
        messages.push_back(message);
        wParams.push_back(wParam);
        if (lParam) {
            LocateRecord copy;
            std::memcpy(&copy, reinterpret_cast<const void*>(lParam), sizeof copy);
            records.push_back(copy);
        }
        return answer;
    }
    std::vector<std::uint32_t> messages;
    std::vector<platform::WPARAM> wParams;
    std::vector<LocateRecord> records;
    platform::LRESULT answer = 5;
};

using testing_support::LastBox;

// The library runs as the test program's module; message boxes are recorded, not shown.
class Messages : public testing::Test {
protected:
    void SetUp() override {
        previousModule_ = g_CULibModule;
        g_CULibModule = platform::ProgramModule();
    }
    void TearDown() override {
        platform::UnregisterStringTable(platform::ProgramModule());
        g_CULibModule = previousModule_;
        g_CUMsgHandler.SetWindow(nullptr);
    }
    void UsePrefixes() {
        static const platform::StringResource kTable[] = {
            {IDS_CU_ERROR_PREFIX, "E> "}, {IDS_CU_WARNING_PREFIX, "W> "}, {100, "Value %d of %s"}, {101, "Caption"}};
        platform::RegisterStringTable(platform::ProgramModule(), kTable);
    }

private:
    ModuleHandle previousModule_ = nullptr;
    testing_support::BoxRecorder boxes_{platform::IDRETRY};
};

}  // namespace

TEST(LocateRecordLayout, Is520BytesInTheSharedOrder) {
    EXPECT_EQ(sizeof(LocateRecord), 520u);
    EXPECT_EQ(offsetof(LocateRecord, type), 0u);
    EXPECT_EQ(offsetof(LocateRecord, source), 4u);
    EXPECT_EQ(offsetof(LocateRecord, line), 260u);
    EXPECT_EQ(offsetof(LocateRecord, text), 264u);
    EXPECT_EQ(UWM_CU_MESSAGE, 1124u);
}

TEST_F(Messages, PrintedLinesWithoutAWindow) {
    struct Case {
        int type;
        const char *text, *source;
        int line;
        bool prefixes;
        const char* out;
    } cases[] = {
        {3, "bad", "x.wav", 12, false, "x.wav (12):bad\n"},
        {3, "bad", "x.wav", 12, true, "x.wav (12):E> bad\n"},
        {2, "odd", nullptr, 0, true, "W> odd\n"},
        {1, "fine 100%d", "", 3, true, "fine 100%d\n"},  // a finished text is never a format again
        {7, "tool line", nullptr, 0, true, "tool line\n"},
    };
    for (const auto& c : cases) {
        platform::UnregisterStringTable(platform::ProgramModule());
        if (c.prefixes) UsePrefixes();
        CaptureStdout();
        EXPECT_EQ(OutputCUMessage(nullptr, c.type, c.text, c.source, c.line), 0);
        EXPECT_EQ(GetCapturedStdout(), c.out) << c.text;
    }
}

TEST_F(Messages, RecordsSentToAWindow) {
    UsePrefixes();
    RecordWindow window;
    EXPECT_EQ(OutputCUMessage(&window, 3, "bad", "x.wav", 12), 5);
    OutputCUMessage(&window, 2, nullptr, nullptr, 0);
    ASSERT_EQ(window.records.size(), 2u);
    EXPECT_EQ(window.messages[0], UWM_CU_MESSAGE);
    EXPECT_EQ(window.wParams[0], 0u);
    EXPECT_EQ(window.records[0].type, 3);
    EXPECT_STREQ(window.records[0].source, "x.wav");
    EXPECT_EQ(window.records[0].line, 12);
    EXPECT_STREQ(window.records[0].text, "E> bad");
    EXPECT_STREQ(window.records[1].text, "W> ");
    EXPECT_STREQ(window.records[1].source, "");
}

// A text longer than the record's field goes in several records, each but the last marked as
// continued, never splitting a UTF-8 character; the source is cut to the field. Without a window
// the whole text and source are printed.
TEST_F(Messages, ALongTextTravelsInSeveralRecords) {
    UsePrefixes();
    const std::string source(300, 's');
    // "E> " and 251 letters, then a two-byte character across the 255th byte, then more.
    const std::string text = std::string(251, 't') + "\xC3\xA9" + std::string(300, 'u');
    RecordWindow window;
    EXPECT_EQ(OutputCUMessage(&window, 3, text.c_str(), source.c_str(), 4), 5);
    ASSERT_EQ(window.records.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window.records[i].type, i < 2 ? 3 | kLocateTextContinues : 3);
        EXPECT_EQ(std::string(window.records[i].source), source.substr(0, 255));
        EXPECT_EQ(window.records[i].line, 4);
        joined += window.records[i].text;
    }
    EXPECT_EQ(std::string(window.records[0].text), "E> " + std::string(251, 't'));
    EXPECT_EQ(joined, "E> " + text);

    // Exactly a field's worth is one record.
    RecordWindow one;
    OutputCUMessage(&one, 1, std::string(255, 'x').c_str(), nullptr, 0);
    ASSERT_EQ(one.records.size(), 1u);
    EXPECT_EQ(one.records[0].type, 1);

    CaptureStdout();
    OutputCUMessage(nullptr, 3, text.c_str(), source.c_str(), 4);
    EXPECT_EQ(GetCapturedStdout(), source + " (4):E> " + text + "\n");
}

TEST_F(Messages, RecordsFromAWorkerArriveOnTheWindowsThreadInOrder) {
    RecordWindow window;
    platform::RunWorkerDraining([&] {
        for (int i = 0; i < 50; ++i) OutputCUMessage(&window, 1, std::to_string(i).c_str(), nullptr, i);
    });
    ASSERT_EQ(window.records.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(std::string(window.records[static_cast<size_t>(i)].text), std::to_string(i));
}

TEST_F(Messages, MessageModes) {
    UsePrefixes();
    // Mode 0: nothing at all.
    CaptureStdout();
    EXPECT_EQ(g_CUMsgHandler.Message(0, "Cap", "%s", platform::MB_OK, "hidden"), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(testing_support::shownBoxes.empty());

    // Mode 1: a message box with the formatted text.
    EXPECT_EQ(g_CUMsgHandler.Message(1, "Cap", "%d files in %s", platform::MB_RETRYCANCEL, 3, "/x"), platform::IDRETRY);
    EXPECT_EQ(LastBox().text, "3 files in /x");
    EXPECT_EQ(LastBox().caption, "Cap");
    EXPECT_EQ(LastBox().type, static_cast<unsigned>(platform::MB_RETRYCANCEL));

    // Mode 2 without a window: the record is printed; with one, it is sent with the box type as type.
    CaptureStdout();
    EXPECT_EQ(g_CUMsgHandler.Message(2, "Cap", "n=%d", 3, 4), 0);
    EXPECT_EQ(GetCapturedStdout(), "E> n=4\n");
    RecordWindow window;
    g_CUMsgHandler.SetWindow(&window);
    EXPECT_EQ(g_CUMsgHandler.Message(2, "Cap", "n=%d", 2, 5), 5);
    ASSERT_EQ(window.records.size(), 1u);
    EXPECT_EQ(window.records[0].type, 2);
    EXPECT_STREQ(window.records[0].text, "W> n=5");
    g_CUMsgHandler.SetWindow(nullptr);

    // Mode 3: printed with the prefix, no line break added.
    CaptureStdout();
    EXPECT_EQ(g_CUMsgHandler.Message(3, "Cap", "%d%%", 1, 50), 1);
    EXPECT_EQ(g_CUMsgHandler.Message(3, "Cap", "%s", 3, "a % b %s"), 1);
    EXPECT_EQ(GetCapturedStdout(), "50%E> a % b %s");

    // Other modes answer the mode minus 3.
    EXPECT_EQ(g_CUMsgHandler.Message(5, "Cap", "x", 0), 2);
    EXPECT_EQ(g_CUMsgHandler.Message(-1, "Cap", "x", 0), -4);
}

TEST_F(Messages, ResourceMessages) {
    UsePrefixes();
    EXPECT_EQ(g_CUMsgHandler.ResMessage(1, 101, 100, platform::MB_OK, 7, "a.wav"), platform::IDRETRY);
    EXPECT_EQ(LastBox().text, "Value 7 of a.wav");
    EXPECT_EQ(LastBox().caption, "Caption");
    // A caption that cannot be loaded: the program's path instead.
    g_CUMsgHandler.ResMessage(1, 999, 100, platform::MB_OK, 1, "b");
    EXPECT_EQ(LastBox().caption, platform::ModuleFileName(platform::ProgramModule()));

    CaptureStdout();
    EXPECT_EQ(g_CUMsgHandler.ResMessage(3, 101, 100, 3, 8, "c"), 1);
    EXPECT_EQ(g_CUMsgHandler.ResMessage(2, 101, 100, 2, 9, "d"), 0);
    EXPECT_EQ(g_CUMsgHandler.ResMessage(2, 101, 0, 1), 0);
    EXPECT_EQ(g_CUMsgHandler.ResMessage(0, 101, 100, 2, 9, "d"), 0);
    EXPECT_EQ(GetCapturedStdout(), "E> Value 8 of cW> Value 9 of d\n\n");

    // The library's own texts for the path checks.
    g_CUMsgHandler.ResMessage(1, IDS_CU_ERROR_PREFIX, IDS_CU_FILE_MISSING, platform::MB_OK, "/x/y.wav");
    EXPECT_EQ(LastBox().text, "The file '/x/y.wav' does not exist.");
    g_CUMsgHandler.ResMessage(1, IDS_CU_ERROR_PREFIX, IDS_CU_FOLDER_MISSING, platform::MB_OK, "/x");
    EXPECT_EQ(LastBox().text, "The folder '/x' does not exist.");
}

TEST_F(Messages, LongTextsAreFormattedWhole) {
    const std::string big(20000, 'z');
    g_CUMsgHandler.Message(1, "Cap", "%s!", platform::MB_OK, big.c_str());
    EXPECT_EQ(LastBox().text, big + "!");
}
