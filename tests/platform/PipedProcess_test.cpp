/*
 * Exercises PipedProcess, which starts a helper program and reads its output as lines, and the
 * LineCutter it reads with. The table-driven suite gives the helper a list of step strings and
 * drains ReadLine until it stops returning Line. It then checks that End repeats and that the exit
 * code is 0. The remaining tests cover four areas: failed starts, exit codes and signals, working
 * folder and environment options, and arguments passed without a shell. They also check read
 * timeouts, terminating a whole process group after a grandchild holds the pipe open, and looking
 * a program up on the PATH.
 */
#include "platform/PipedProcess.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

using platform::LineCutter;
using platform::PipedProcess;
using platform::PipedRead;
using namespace std::string_literals;

namespace {

// Resolved once at static initialisation; every test starts this same helper.
const std::string kChild = testing_support::HelperProgram("piped_child");

// Stops at the first result other than Line, so a child that writes nothing yields an empty
// vector.
std::vector<std::string> AllLines(PipedProcess& child) {
    std::vector<std::string> lines;
    std::string line;
    while (child.ReadLine(&line) == PipedRead::Line) lines.push_back(line);
    return lines;
}

struct OutputCase {
    const char* name;
    std::vector<std::string> steps;  // what the child is told to do
    std::vector<std::string> lines;  // what ReadLine must give, before End
};

// Steps carry escapes as backslash text for the child to expand, while expected lines hold the
// real bytes. Runs of CR and LF give no empty lines: "one\r\n\r\ntwo" yields "one" and "two". A
// last line without an end is still returned. The ""s suffix keeps the NUL in "ab\0cd"; without it
// the string would stop at "ab".
const OutputCase kOutputCases[] = {
    {"CrLfRunsAndALastLineWithoutEnd", {"o:one\\r\\n\\r\\ntwo"}, {"one", "two"}},
    {"NoLineEndAtAll", {"o:solo"}, {"solo"}},
    {"LineLongerThanManyReads", {"r:3000", "o:\\n"}, {std::string(3000, 'x')}},
    {"Utf8CharacterSplitAcrossReads", {"o:caf\\xc3", "s:60", "o:\\xa9 au lait\\n"}, {"caf\xc3\xa9 au lait"}},
    {"ErrorAndOutputInterleaved", {"o:out1\\n", "e:err1\\n", "o:out2\\n", "e:err2"}, {"out1", "err1", "out2", "err2"}},
    {"NulInsideALine", {"o:ab\\0cd\\nef"}, {"ab\0cd"s, "ef"}},
    {"LeadingBreaksAndARunSplitAcrossReads", {"o:\\r\\n\\nfirst\\r", "s:60", "o:\\nsecond\\n\\n"}, {"first", "second"}},
    {"StandardInputIsAtItsEnd", {"in"}, {"stdin:0"}},
    {"NoOutput", {"x:0"}, {}},
};

class PipedProcessOutput : public testing::TestWithParam<OutputCase> {};

}  // namespace

TEST_P(PipedProcessOutput, CutsTheChildsOutputIntoLines) {
    PipedProcess child;
    std::string error;
    // Options are left empty here; on failure the error text is streamed into the assertion
    // message.
    ASSERT_TRUE(child.Start(kChild, GetParam().steps, {}, &error)) << error;
    EXPECT_EQ(AllLines(child), GetParam().lines);
    std::string line;
    EXPECT_EQ(child.ReadLine(&line), PipedRead::End);  // and stays at the end
    // A child that ran every step normally reports 0.
    EXPECT_EQ(child.Wait().CombinedCode(), 0);
}

// Each case's name becomes its test name, so the names must stay unique and valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Table, PipedProcessOutput, testing::ValuesIn(kOutputCases),
                         [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST(LineCutter, GivesTheSameLinesWhicheverWayTheBytesArrive) {
    // The bytes include leading LFs, CRLF runs, a lone CR splitting "beta" from "gamma", a control
    // byte with a NUL inside a line, and a tail with no line end. The s suffix keeps the NUL and
    // "z" in the string.
    const std::string bytes =
        "\n\nalpha\r\n\r\nbeta\rgamma\n\x01\x00z\n"
        "tail"s;
    const std::vector<std::string> expected = {"alpha", "beta", "gamma", "\x01\x00z"s, "tail"};
    // Piece sizes 1, 2 and 5 cut CRLF pairs and runs at different points. With size 1, "\r" and
    // "\n" arrive in separate Feed calls and still must not make an empty line.
    for (size_t piece : {size_t(1), size_t(2), size_t(5), bytes.size()}) {
        LineCutter cutter;
        std::vector<std::string> lines;
        std::string line;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            // The min shortens the last piece so it never reads past the end of bytes.
            cutter.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
            while (cutter.Next(&line)) lines.push_back(line);
        }
        while (cutter.Rest(&line)) lines.push_back(line);
        // Rest flushes the unterminated "tail" only after all input is fed.
        EXPECT_EQ(lines, expected) << "pieces of " << piece;
    }
}

TEST(PipedProcess, AProgramThatCannotStartFailsWithAReason) {
    PipedProcess child;
    std::string error, line;
    EXPECT_FALSE(child.Start("/no/such/program", {}, {}, &error));
    // The failure text must name the program that could not start.
    EXPECT_NE(error.find("/no/such/program"), std::string::npos) << error;
    EXPECT_FALSE(child.Started());
    // A child that never started reads as already at End, and WaitFor reports no exit.
    EXPECT_EQ(child.ReadLine(&line), PipedRead::End);
    platform::ProcessExit exit;
    EXPECT_FALSE(child.WaitFor(0, &exit));

    platform::PipedProcessOptions options;
    options.workingFolder = "/no/such/folder";
    // A missing working folder also makes Start fail, even with a helper that exists.
    EXPECT_FALSE(child.Start(kChild, {"pwd"}, options, &error));
}

TEST(PipedProcess, ReportsExitCodesAndSignals) {
    PipedProcess child;
    // The overload without an error argument is used; ReadAll returns "bye" with no line end
    // added.
    ASSERT_TRUE(child.Start(kChild, {"o:bye", "x:3"}));
    EXPECT_EQ(child.ReadAll(), "bye");
    platform::ProcessExit exit = child.Wait();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.exitCode, 3);
    EXPECT_EQ(child.Wait().exitCode, 3);  // the status is kept

    ASSERT_TRUE(child.Start(kChild, {"k:9"}));
    EXPECT_TRUE(AllLines(child).empty());
    exit = child.Wait();
    EXPECT_FALSE(exit.exited);
    EXPECT_EQ(exit.signal, SIGKILL);
    // A signal death is folded as 128 plus the signal number, so SIGKILL (9) gives 137.
    EXPECT_EQ(exit.CombinedCode(), 128 + SIGKILL);
}

TEST(PipedProcess, RunsInTheWorkingFolderWithTheExtraEnvironment) {
    testing_support::TempDir dir;
    platform::PipedProcessOptions options;
    options.workingFolder = dir.path().string();
    // The value's space and semicolon must arrive untouched, and HOME must override the inherited
    // value.
    options.extraEnv = {"PIPED_TEST_VALUE=a b;c", "HOME=/elsewhere"};
    PipedProcess child;
    ASSERT_TRUE(child.Start(kChild, {"pwd", "env:PIPED_TEST_VALUE", "o:\\n", "env:HOME"}, options));
    // Exactly three lines are expected: the folder the child ran in, then the two variables'
    // values.
    EXPECT_EQ(AllLines(child), (std::vector<std::string>{dir.path().string(), "a b;c", "/elsewhere"}));
}

TEST(PipedProcess, ArgumentsReachTheChildUnchanged) {
    // Quotes, spaces, a leading '/' and shell syntax are argument text, never syntax.
    const std::string tricky = "o:\"a b\" /x; $(echo no) `no` *";
    PipedProcess child;
    ASSERT_TRUE(child.Start(kChild, {tricky}));
    // substr(2) drops the "o:" step prefix; the rest must come back verbatim, which would not
    // happen if a shell had parsed it.
    EXPECT_EQ(child.ReadAll(), tricky.substr(2));
}

TEST(PipedProcess, ReadingTimesOutAndTerminatingEndsTheWholeGroup) {
    PipedProcess child;
    // The grandchild keeps the pipe open: only ending the group brings the end of the output.
    ASSERT_TRUE(child.Start(kChild, {"fork", "o:started\\n", "s:60000"}));
    std::string line;
    ASSERT_EQ(child.ReadLine(&line, 5000), PipedRead::Line);
    EXPECT_EQ(line, "started");
    // The child is sleeping, so a short wait gives Timeout rather than End.
    EXPECT_EQ(child.ReadLine(&line, 50), PipedRead::Timeout);
    platform::ProcessExit exit;
    EXPECT_FALSE(child.WaitFor(20, &exit));
    EXPECT_TRUE(child.Terminate(SIGTERM));
    // End only comes once every holder of the pipe, grandchild included, has gone.
    EXPECT_EQ(child.ReadLine(&line, 10000), PipedRead::End);
    ASSERT_TRUE(child.WaitFor(10000, &exit));
    EXPECT_EQ(exit.signal, SIGTERM);
    EXPECT_FALSE(child.Terminate(SIGTERM));  // collected: its id may belong to someone else now
}

TEST(PipedProcess, FindsAProgramWithoutAFolderOnThePath) {
    PipedProcess child;
    // No folder is given, so the program is found through the PATH.
    ASSERT_TRUE(child.Start("true", {}));
    EXPECT_EQ(child.Wait().CombinedCode(), 0);
}
