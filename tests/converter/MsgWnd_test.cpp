/*
 * Tests how C_MsgWnd turns location records and JSON results into printed lines. A record becomes
 * a type label, its text and an optional ":source". A result becomes "Result:" and the styled JSON
 * of its members, sorted by name, with the window's two indices added. Lines are printed to
 * standard output, or collected once HoldLines is called. A filter can drop records.
 */
#include "converter/MsgWnd.h"

#include <cstring>

#include <gtest/gtest.h>
#include <json/json.h>

namespace {

// The record starts zeroed and at most size-1 bytes are copied, so each field keeps its
// terminating zero even for long inputs.
LocateRecord MakeRecord(int type, const char* text, const char* source = "", int line = 0) {
    LocateRecord record{};
    record.type = type;
    std::strncpy(record.source, source, sizeof record.source - 1);
    std::strncpy(record.text, text, sizeof record.text - 1);
    record.line = line;
    return record;
}

TEST(MsgWndLines, RecordLinesByType) {
    struct Case {
        int type;
        const char* text;
        const char* source;
        const char* line;
    };
    // Types 1, 2 and 3 get a label; other types (7, 0) get only a leading blank. ":source" is
    // appended only when the source is non-empty. Percent signs come out literally, so the text is
    // not used as a format string.
    const Case cases[] = {
        {1, "done", "", "Information: done\n"},
        {2, "x", "", "Warning: x\n"},
        {2, "x", "a.wav", "Warning: x:a.wav\n"},
        {3, "Convert a.wav to target format Fail!!!", "", "Error: Convert a.wav to target format Fail!!!\n"},
        {3, "bad", "b.wav", "Error: bad:b.wav\n"},
        {7, "EQ line from the tool", "", " EQ line from the tool\n"},
        {0, "no label", "", " no label\n"},
        {3, "100% done %s %d", "", "Error: 100% done %s %d\n"},
    };
    C_MsgWnd window;
    window.Create(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The line number 12 is passed but never shows in any expected line.
        EXPECT_EQ(window.FormatRecordLine(MakeRecord(c.type, c.text, c.source, 12)), c.line);
    }
}

TEST(MsgWndLines, UnterminatedFieldsAreCutAt255) {
    LocateRecord record{};
    record.type = 1;
    // Both fields are filled with no terminator; the window still reads at most 255 characters of
    // each.
    std::memset(record.text, 't', sizeof record.text);
    std::memset(record.source, 's', sizeof record.source);
    C_MsgWnd window;
    EXPECT_EQ(window.FormatRecordLine(record),
              "Information: " + std::string(255, 't') + ":" + std::string(255, 's') + "\n");
}

// A message sent in several records (as OutputCUMessage sends a long one) is one line.
TEST(MsgWndLines, ContinuedRecordsAreOneLine) {
    C_MsgWnd window;
    // From here lines are collected for HeldLines instead of being printed.
    window.HoldLines();
    // 300 + 3 + 400 = 703 characters, more than one record's 255-character field holds, so the
    // message arrives in several records; the tab and blank must survive the split.
    const std::string text = std::string(300, 'a') + "\tb " + std::string(400, 'c');
    OutputCUMessage(&window, 3, text.c_str(), nullptr, 0);
    OutputCUMessage(&window, 1, "next", nullptr, 0);
    EXPECT_EQ(window.HeldLines(),
              "Error: " + std::string(300, 'a') + "\tb " + std::string(400, 'c') + "\nInformation: next\n");
}

TEST(MsgWndLines, FilterDecidesWhatIsPrinted) {
    struct OnlyErrors : I_MessageFilter {
        // A zero from Accept makes FormatRecordLine return an empty string.
        int Accept(const LocateRecord& record) override { return record.type == 3; }
    } filter;
    C_MsgWnd window;
    window.SetFilter(&filter);
    EXPECT_EQ(window.FormatRecordLine(MakeRecord(1, "info")), "");
    EXPECT_EQ(window.FormatRecordLine(MakeRecord(3, "err")), "Error: err\n");
}

TEST(MsgWndLines, JobResultInNameOrderWithTheWindowsIndices) {
    C_MsgWnd window;
    // Create(7, 3) shows up as ResIdx 7 and LocIdx 3 in the result line.
    window.Create(7, 3);
    Json::Value result(Json::objectValue);
    result["OpF"] = "/p/Audio_X.md4";
    result["Fmt"] = 5;
    EXPECT_EQ(window.FormatResultLine(result),
              "Result:{\n\t\"Fmt\" : 5,\n\t\"LocIdx\" : 3,\n\t\"OpF\" : \"/p/Audio_X.md4\",\n\t\"ResIdx\" : 7\n}\n");

    // The window's indices replace members of the same name; the caller's value stays as it was.
    result["LocIdx"] = 99;
    const std::string line = window.FormatResultLine(result);
    EXPECT_NE(line.find("\"LocIdx\" : 3,"), std::string::npos) << line;
    EXPECT_EQ(result["LocIdx"].asInt(), 99);
}

TEST(MsgWndLines, EventResultAndEmptyValues) {
    C_MsgWnd window;
    window.Create(2, 1);
    Json::Value events(Json::objectValue);
    Json::Value event(Json::objectValue);
    event["Pos"] = 800u;
    event["Time"] = 100u;
    event["Desc"] = "(1,2)";
    event["MIx"] = 1u;
    event["SIx"] = 2u;
    event["Splr"] = 8000u;
    events["Evts"].append(event);
    EXPECT_EQ(window.FormatResultLine(events),
              "Result:{\n\t\"Evts\" : \n\t[\n\t\t{\n\t\t\t\"Desc\" : \"(1,2)\",\n\t\t\t\"MIx\" : 1,\n"
              "\t\t\t\"Pos\" : 800,\n\t\t\t\"SIx\" : 2,\n\t\t\t\"Splr\" : 8000,\n\t\t\t\"Time\" : 100\n\t\t}\n"
              "\t],\n\t\"LocIdx\" : 1,\n\t\"ResIdx\" : 2\n}\n");

    // A null value and an empty object both give no line, even though the window's indices could
    // be added.
    EXPECT_EQ(window.FormatResultLine(Json::Value()), "");
    EXPECT_EQ(window.FormatResultLine(Json::Value(Json::objectValue)), "");
}

TEST(MsgWndLines, MessagesSentToTheWindowArePrintedInOrderAndFlushed) {
    C_MsgWnd window;
    window.Create(7, 3);
    Json::Value result(Json::objectValue);
    result["Fmt"] = 0;
    result["OpF"] = "";
    ::testing::internal::CaptureStdout();
    OutputCUMessage(&window, 2, "careful 50%", "a.wav", 4);
    OutputCUMessage(&window, 3, "failed", nullptr, 0);
    // WPARAM carries a pointer to a Json::Value; LPARAM, when non-zero, a pointer to a
    // LocateRecord.
    platform::SendMessage(&window, UWM_CU_MESSAGE, reinterpret_cast<platform::WPARAM>(&result), 0);
    // A record wins over a value sent with it.
    const LocateRecord record = MakeRecord(1, "record wins");
    platform::SendMessage(&window, UWM_CU_MESSAGE, reinterpret_cast<platform::WPARAM>(&result),
                          reinterpret_cast<platform::LPARAM>(&record));
    // All four lines are already on standard output in sending order when the capture ends, so
    // each message is flushed as it is handled.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Warning: careful 50%:a.wav\nError: failed\n"
              "Result:{\n\t\"Fmt\" : 0,\n\t\"LocIdx\" : 3,\n\t\"OpF\" : \"\",\n\t\"ResIdx\" : 7\n}\n"
              "Information: record wins\n");
}

}  // namespace
