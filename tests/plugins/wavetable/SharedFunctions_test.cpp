/*
 * Runs table-driven checks on the plugin's small shared helpers: splitting on a separator, reading
 * a leading integer, truncating a double, clearing a file's read-only bits, reading errno as text,
 * and sending a prefixed line to the host's panes by a pane selector.
 */
#include "plugins/wavetable/HostLog.h"
#include "plugins/wavetable/SharedFunctions.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

using namespace wavetable;
using wavetable_test::RecordingSink;

TEST(SharedFunctions, SplitString) {
    const struct {
        const char* text;
        QStringList fields;
    } cases[] = {
        {"", {""}}, {"a", {"a"}}, {"a,b", {"a", "b"}}, {",a,", {"", "a", ""}}, {"1,,2", {"1", "", "2"}},
    };
    for (const auto& c : cases) {
        // The list starts with a stale entry, so each case also checks that SplitString replaces
        // the output rather than appending to it.
        QStringList out{"stale"};
        SplitString(c.text, u',', &out);
        EXPECT_EQ(out, c.fields) << c.text;
    }
}

TEST(SharedFunctions, LeadingInt) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"12", 12},
                 {" -7x", -7},
                 {"+3", 3},
                 {"x1", 0},
                 {"", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    // LeadingInt skips leading blanks, takes an optional sign and stops at the first non-digit. A
    // text that does not start with a digit gives 0, and the eleven-digit inputs clamp to the
    // int32 limits.
    for (const auto& c : cases) EXPECT_EQ(LeadingInt(c.text), c.value) << c.text;
    // The fraction is dropped toward zero, so -1.9 gives -1. A value beyond int32, such as 1e20,
    // clamps to the maximum.
    EXPECT_EQ(TruncateToInt(-1.9), -1);
    EXPECT_EQ(TruncateToInt(1e20), 2147483647);
}

TEST(SharedFunctions, ClearReadOnlyAndErrorText) {
    testing_support::TempDir dir;
    const std::string path = dir.file("a.json");
    EXPECT_EQ(ClearReadOnly(QString::fromStdString(path)), 0);
    testing_support::WriteFileText(path, "{}");
    ::chmod(path.c_str(), 0444);
    // On the 0444 file the call returns 1 and leaves mode 0644: owner write is added and the read
    // bits are kept.
    EXPECT_EQ(ClearReadOnly(QString::fromStdString(path)), 1);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // A second call on a file that is already writable still returns 1.
    EXPECT_EQ(ClearReadOnly(QString::fromStdString(path)), 1);

    errno = ENOENT;
    EXPECT_EQ(GetSystemErrorText(), "No such file or directory");
}

TEST(HostLog, PanesAndPrefix) {
    const struct {
        int32_t pane;
        std::vector<uint32_t> messages;
    } cases[] = {
        {kPaneOutput, {UWM_OUTPUT_LOG}},
        {kPaneDebug, {UWM_DEBUG_LOG}},
        {kPaneBoth, {UWM_OUTPUT_LOG, UWM_DEBUG_LOG}},
        {0, {}},
        {4, {}},
    };
    // Each selector expects its messages in order: kPaneBoth sends to output and then debug, and
    // selectors 0 and 4 send nothing.
    for (const auto& c : cases) {
        RecordingSink sink;
        LogToHost(&sink, PLUGIN_LEVEL_WARNING, "Store failed", c.pane);
        ASSERT_EQ(sink.lines.size(), c.messages.size()) << c.pane;
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(sink.lines[i].message, c.messages[i]);
            EXPECT_EQ(sink.lines[i].text, "[MIDI Wave Table] Store failed");
            EXPECT_EQ(sink.lines[i].level, 48);
        }
    }
    // A null sink has to be accepted; there is nothing to check afterwards.
    LogToHost(nullptr, 16, "nobody", kPaneBoth);
}
