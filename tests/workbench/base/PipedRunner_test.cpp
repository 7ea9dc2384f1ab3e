/*
 * Tests starting a helper program with piped output and reading it back: StartPipedProcess fills a
 * PipedProcess record and answers 1 once the child runs, and ReadPipedLine gives one whole decoded
 * line per call and 0 once the output is used up. The caller then waits on child.process and
 * closes the record with ClosePipedProcess.
 */
#include "workbench/base/PipedRunner.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kChild = QString::fromStdString(testing_support::HelperProgram("piped_child"));

struct ChildCase {
    const char* name;
    QStringList steps;  // what the child is told to do (see tests/platform/piped_child)
    QStringList lines;  // what ReadPipedLine gives before 0
};

// Blank lines between CR LF ends are dropped, a last line without an end still counts, a UTF-8
// character split across writes is decoded whole, and a NUL stays inside its line.
const ChildCase kChildCases[] = {
    {"CrLfTwiceThenALastLine", {"o:first\\r\\n\\r\\nsecond"}, {"first", "second"}},
    {"NoLineEndAtAll", {"o:only"}, {"only"}},
    {"A3000ByteLine", {"r:3000", "o:\\r\\n"}, {QString(3000, 'x')}},
    {"Utf8SplitAcrossReads",
     {"o:Gr\\xc3", "s:60", "o:\\xbc\\xc3\\x9f\\xe2\\x82", "s:60", "o:\\xac\\n"},
     {QString::fromUtf8("Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC")}},
    {"ErrorsAndOutputInterleaved", {"e:warn\\n", "o:info\\n", "e:fail"}, {"warn", "info", "fail"}},
    {"NulInsideALine", {"o:left\\0right\\n"}, {QString("left") + QChar(0) + QString("right")}},
};

class PipedRunnerLines : public testing::TestWithParam<ChildCase> {};

}  // namespace

TEST_P(PipedRunnerLines, ReadPipedLineGivesWholeDecodedLines) {
    PipedProcess child;
    ASSERT_EQ(StartPipedProcess(&child, kChild, GetParam().steps), 1) << child.lastError.toStdString();
    QStringList lines;
    QString line;
    while (ReadPipedLine(&child, &line)) lines.append(line);
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(ReadPipedLine(&child, &line), 0);
    EXPECT_EQ(child.process.Wait().CombinedCode(), 0);
    ClosePipedProcess(&child);
}

INSTANTIATE_TEST_SUITE_P(Table, PipedRunnerLines, testing::ValuesIn(kChildCases),
                         [](const testing::TestParamInfo<ChildCase>& info) { return info.param.name; });

TEST(PipedRunner, AMissingProgramGivesZero) {
    PipedProcess child;
    QString line = "untouched";
    // A program that can't start gives 0, with started 0 and a reason, and reading from it gives 0
    // without touching line.
    EXPECT_EQ(StartPipedProcess(&child, "/no/such/tool", {"-x"}), 0);
    EXPECT_EQ(child.started, 0);
    EXPECT_FALSE(child.lastError.isEmpty());
    EXPECT_EQ(ReadPipedLine(&child, &line), 0);
    EXPECT_EQ(line, "untouched");
}

TEST(PipedRunner, ExitCodeAndTheSignalOfAKilledChild) {
    PipedProcess child;
    ASSERT_EQ(StartPipedProcess(&child, kChild, {"o:done", "x:7"}), 1);
    QString line;
    while (ReadPipedLine(&child, &line)) {}
    platform::ProcessExit exit = child.process.Wait();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.exitCode, 7);

    // The record is reused for a second child, which is killed after its first line has been read.
    ASSERT_EQ(StartPipedProcess(&child, kChild, {"o:waiting\\n", "s:60000"}), 1);
    ASSERT_EQ(ReadPipedLine(&child, &line), 1);
    EXPECT_TRUE(child.process.Terminate(SIGKILL));
    // Once the child is killed, the pending read ends with 0, and Wait reports the signal instead
    // of an exit.
    EXPECT_EQ(ReadPipedLine(&child, &line), 0);
    exit = child.process.Wait();
    EXPECT_FALSE(exit.exited);
    EXPECT_EQ(exit.signal, SIGKILL);
}

TEST(PipedRunner, RunsInTheRecordsWorkingFolder) {
    testing_support::TempDir dir;
    PipedProcess child;
    child.workingFolder = QString::fromStdString(dir.path().string());
    ASSERT_EQ(StartPipedProcess(&child, kChild, {"pwd"}), 1);
    QString line;
    ASSERT_EQ(ReadPipedLine(&child, &line), 1);
    EXPECT_EQ(line, child.workingFolder);
}

TEST(PipedRunner, BytesToCStringKeepsEverything) {
    EXPECT_EQ(BytesToCString(QByteArray("a\0b", 3)), QString("a") + QChar(0) + QString("b"));
    EXPECT_TRUE(BytesToCString(QByteArray()).isEmpty());
}
