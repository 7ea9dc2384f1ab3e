/*
 * Tests logging set up per program from a QxLog.ini file beside it. The settings live in the
 * section named after the program. Level is the highest level written, Type=1 writes to a file,
 * and Type=3 writes to both the file and stderr. File is a log path relative to the program
 * folder, and without it the log is "<program>.log". Without both Level and Type nothing is logged
 * and no file is touched. Each line carries a "[YYYY/MM/DD hh:mm:ss] " stamp and a level name.
 * Writes go through a timed mutex, so a line that cannot get the lock in time is dropped. A
 * replaceable global logger is tested last.
 */
#include "common/QxLog.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

namespace {

// A program "conv" in a scratch folder, with an optional QxLog.ini beside it.
struct ProgramDir {
    TempDir dir;
    // Only a path inside the scratch folder; no program file is created.
    std::string program = dir.file("conv");
    // The section header is named after the program, and lines end in CRLF.
    void Settings(const std::string& body) { WriteFileText(dir.file("QxLog.ini"), "[conv]\r\n" + body); }
    std::string DefaultLog() const { return dir.file("conv.log"); }
};

// The rest of a line after its "[YYYY/MM/DD hh:mm:ss] " stamp; false when it has none.
bool StripStamp(const std::string& line, std::string& rest) {
    const std::string shape = "[0000/00/00 00:00:00] ";
    if (line.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        // Each '0' in shape stands for any digit, and every other character must match exactly.
        bool ok = shape[i] == '0' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == shape[i];
        if (!ok) return false;
    }
    rest = line.substr(shape.size());
    return true;
}

// Each line of a log text without its stamp; a line without a stamp fails the test.
std::vector<std::string> Unstamped(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // A final line without a newline is still taken, and a trailing newline adds no empty
        // entry because pos then equals the text size.
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        std::string rest;
        EXPECT_TRUE(StripStamp(line, rest)) << line;
        out.push_back(rest);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return out;
}

size_t CountLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(QxLogPlace, SettingsBesideTheProgram) {
    // The extension is dropped from the name, and the ini path is the program folder plus
    // QxLog.ini.
    S_QxLogPlace p = S_QxLogPlace::ForProgram("/opt/tools/resforge.bin");
    EXPECT_EQ(p.programFolder, "/opt/tools/");
    EXPECT_EQ(p.programName, "resforge");
    EXPECT_EQ(p.iniPath, "/opt/tools/QxLog.ini");
}

TEST(QxLogLine, FormatOfEveryLevel) {
    struct Case {
        int level;
        const char* name;
    };
    // The names are as LinePrefix produces them, and levels outside 0 to 5 are shown as "Lv" plus
    // the number.
    const Case cases[] = {{0, "FETAL: "}, {1, "ERROR: "}, {2, "WARNING: "}, {3, "INFO: "},
                          {4, "DEBUG: "}, {5, "TRACE: "}, {9, "Lv9: "},     {-1, "Lv-1: "}};
    for (const Case& c : cases) {
        std::string rest;
        ASSERT_TRUE(StripStamp(C_QxLogger::LinePrefix(c.level), rest));
        EXPECT_EQ(rest, c.name);
    }
}

TEST(QxFileLogger, WritesLevelsUpToLevelIntoTheDefaultFile) {
    ProgramDir p;
    p.Settings("Level=3\r\nType=1\r\n");
    C_QxMultiLogger log(p.program);
    ASSERT_NE(log.GetFileLogger(), nullptr);
    EXPECT_EQ(log.GetConsoleLogger(), nullptr);
    // The second argument is the level, so with Level=3 the lines for 4 and 5 are dropped.
    for (int level = 0; level <= 5; ++level) log.Log("value %d", level, level * 10);
    // LogAt appends "(source:line)" after the formatted message.
    log.LogAt("bad colour %s", 1, "ColorMapGen", 42, "red");
    log.Log("%s", 9, "too high");

    std::string text = ReadFileText(p.DefaultLog());
    const std::vector<std::string> expected = {"FETAL: value 0", "ERROR: value 10", "WARNING: value 20",
                                               "INFO: value 30", "ERROR: bad colour red(ColorMapGen:42)"};
    EXPECT_EQ(Unstamped(text), expected);
    EXPECT_EQ(CountLines(text), expected.size());
}

TEST(QxFileLogger, FileSettingAndFreshFileEachRun) {
    ProgramDir p;
    std::filesystem::create_directory(p.dir.file("logs"));
    // The backslash path still resolves to logs/run.log under the program folder.
    p.Settings("Level=2\r\nType=1\r\nFile=logs\\run.log\r\n");
    std::string logPath = p.dir.file("logs/run.log");
    WriteFileText(logPath, "old run\n");
    {
        C_QxMultiLogger log(p.program);
        // The old content is truncated when the logger is constructed, before any line is written.
        EXPECT_EQ(ReadFileText(logPath), "");  // emptied as logging starts
        log.Log("new run", 2);
    }
    std::string text = ReadFileText(logPath);
    EXPECT_EQ(CountLines(text), 1u);
    EXPECT_NE(text.find("WARNING: new run\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(p.DefaultLog()));
}

TEST(QxFileLogger, NothingWithoutCompleteSettings) {
    struct Case {
        const char* name;
        const char* settings;
    };
    // Every case lacks a Level, a Type, or a section named after the program.
    const Case cases[] = {
        {"no QxLog.ini", nullptr},
        {"no Level", "Type=1\r\n"},
        {"no Type", "Level=3\r\n"},
        {"other program's section", "[other]\r\nLevel=3\r\nType=1\r\n"},
    };
    for (const Case& c : cases) {
        ProgramDir p;
        // "kept" shows the default log is not truncated, and the stderr capture shows nothing
        // reached the console.
        WriteFileText(p.DefaultLog(), "kept");
        if (c.settings) WriteFileText(p.dir.file("QxLog.ini"), c.settings);
        testing::internal::CaptureStderr();
        C_QxMultiLogger log(p.program);
        log.Log("x", 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(log.GetFileLogger(), nullptr) << c.name;
        EXPECT_EQ(ReadFileText(p.DefaultLog()), "kept") << c.name;
    }
}

TEST(QxFileLogger, WithoutLevelTouchesNoFile) {
    ProgramDir p;
    p.Settings("Type=1\r\nFile=mine.log\r\n");
    WriteFileText(p.dir.file("mine.log"), "kept");
    // Built directly, a file logger without Level is not ready and leaves the file named by File
    // untouched.
    C_QxFileLogger file(p.program);
    file.Log("x", 0);
    EXPECT_FALSE(file.IsReady());
    EXPECT_EQ(ReadFileText(p.dir.file("mine.log")), "kept");
}

TEST(QxConsoleLogger, BothChildrenGetEveryLine) {
    ProgramDir p;
    // With Level=1 the level-2 line is dropped, and Type=3 sends each kept line to stderr and the
    // file.
    p.Settings("Level=1\r\nType=3\r\n");
    testing::internal::CaptureStderr();
    {
        C_QxMultiLogger log(p.program);
        ASSERT_NE(log.GetConsoleLogger(), nullptr);
        log.Log("to both %d", 1, 7);
        log.Log("dropped", 2);
    }
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("ERROR: to both 7\n"), std::string::npos);
    EXPECT_EQ(CountLines(console), 1u);
    // The file matches the console byte for byte, stamps included, so both outputs get the same
    // line.
    EXPECT_EQ(ReadFileText(p.DefaultLog()), console);
}

// Exposes the logger's lock so a test can hold it, and keeps the lines it is given.
class HeldLogger : public C_QxLogger {
public:
    // LoadSettings is called here so that Level=5 applies; Write is overridden to collect lines
    // instead of writing them.
    explicit HeldLogger(const std::string& program) : C_QxLogger(program) { LoadSettings(); }
    void Write(const char* line) override { lines.push_back(line); }
    std::timed_mutex& Lock() { return mutex_; }
    std::vector<std::string> lines;
};

TEST(QxLogger, LineWaitsForTheLockThenIsDropped) {
    ProgramDir p;
    p.Settings("Level=5\r\n");
    HeldLogger log(p.program);
    std::atomic<bool> held{false}, release{false};
    // The holder thread keeps the logger's lock until release is set, and the main thread waits
    // until the lock is held.
    std::thread holder([&] {
        std::lock_guard<std::timed_mutex> g(log.Lock());
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held) std::this_thread::yield();
    auto start = std::chrono::steady_clock::now();
    // The lock stays held throughout, so Log waits at least 450 ms, then drops the line without
    // writing it.
    log.Log("lost", 1);
    auto waited = std::chrono::steady_clock::now() - start;
    release = true;
    holder.join();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_GE(waited, std::chrono::milliseconds(450));

    // A lock given back within the wait lets the line through: the holder lets go as soon as the
    // line is on its way (before or while the logger waits for the lock).
    held = false;
    release = false;
    std::thread briefHolder([&] {
        std::lock_guard<std::timed_mutex> g(log.Lock());
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    // release is set before Log, so the holder lets go while Log is starting or waiting, and the
    // line gets through.
    release = true;
    log.Log("kept", 1);
    briefHolder.join();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("ERROR: kept\n"), std::string::npos);
}

TEST(QxGlobalLogger, AlwaysAnswersAndCanBeReplaced) {
    // Even after null is set, GetGlobalLogger returns a non-null logger, and the same one on
    // repeated calls.
    SetGlobalLogger(nullptr);
    std::shared_ptr<I_QxLog> first = GetGlobalLogger();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetGlobalLogger(), first);
    ProgramDir p;
    p.Settings("Level=5\r\n");
    auto mine = std::make_shared<HeldLogger>(p.program);
    SetGlobalLogger(mine);
    GetGlobalLogger()->LogAt("through the global %d", 4, "Test", 1, 5);
    ASSERT_EQ(mine->lines.size(), 1u);
    EXPECT_NE(mine->lines[0].find("DEBUG: through the global 5(Test:1)\n"), std::string::npos);
    // Setting null again replaces the custom logger, so it is no longer returned.
    SetGlobalLogger(nullptr);
    EXPECT_NE(GetGlobalLogger(), mine);
}

}  // namespace
