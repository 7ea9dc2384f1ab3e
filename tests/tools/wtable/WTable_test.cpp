// wtable on the fixtures: the golden .idt, the WAV information and the encoding lines.
#include "ReplaceChecks.h"
#include "testkit/RiffBuilder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

std::string Tool() { return std::string(TEST_BUILD_DIR) + "/tools/bin/wtable"; }
// Files under tests/data/wavetable; example.idt is the expected text for example.json.
std::string Fixture(const char* name) { return testing_support::SourceDir() + "/tests/data/wavetable/" + name; }

}  // namespace

TEST(WTable, ToIdtWritesTheGoldenText) {
    TempDir dir;
    // The output must equal the golden file byte for byte, line ends included.
    const auto run = RunProgram(Tool(), {"to-idt", Fixture("example.json"), dir.file("out.idt")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testing_support::ReadFileBytes(dir.file("out.idt")),
              testing_support::ReadFileBytes(Fixture("example.idt")));

    // A missing input is a failure (exit 1); missing arguments are a usage error (exit 2).
    EXPECT_EQ(RunProgram(Tool(), {"to-idt", dir.file("missing.json"), dir.file("x.idt")}).exitCode, 1);
    EXPECT_EQ(RunProgram(Tool(), {"to-idt"}).exitCode, 2);
}

// A value no property row takes (a Middle C of 5.2e104) is refused with its name, and no .idt is
// written; a table without one is written.
TEST(WTable, ToIdtRefusesValuesTheGridDoesNotTake) {
    TempDir dir;
    // 5.2e104 is far beyond what the Middle C row takes, so the tool must name that property and
    // write nothing.
    testing_support::WriteFileText(dir.file("huge.json"), R"({"IDT_Content":[5.2e104,1]})");
    const auto refused = RunProgram(Tool(), {"to-idt", dir.file("huge.json"), dir.file("huge.idt")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("[Global Setting]: Middle C"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("nothing written"), std::string::npos) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("huge.idt")));

    // The value 4 must be written as C4, with a CR LF line end.
    testing_support::WriteFileText(dir.file("plain.json"), R"({"IDT_Content":[4,1]})");
    const auto written = RunProgram(Tool(), {"to-idt", dir.file("plain.json"), dir.file("plain.idt")});
    EXPECT_EQ(written.exitCode, 0) << written.output;
    EXPECT_NE(testing_support::ReadFileText(dir.file("plain.idt")).find("MIDDLE_C = C4\r\n"), std::string::npos);
}

TEST(WTable, WavInfoAndEncoding) {
    TempDir dir;
    // The fmt chunk is built by hand, field by field in WAV fmt order, so each field wavinfo
    // prints can be matched against the value written.
    riff_test::Bytes fmt;
    LeWriter w(fmt);
    w.U16(1);
    w.U16(2);
    w.U32(22050);
    // Byte rate 88200 = 22050 Hz * 2 channels * 2 bytes; the block align of 4 below is 2 channels
    // * 2 bytes.
    w.U32(88200);
    w.U16(4);
    w.U16(16);
    // A 4-byte data chunk is one stereo 16-bit frame, reported as "data 4".
    testing_support::WriteFileBytes(dir.file("a.wav"),
                                    riff_test::RiffBuilder().Chunk("fmt ", fmt).Chunk("data", {1, 2, 3, 4}).Build());
    auto run = RunProgram(Tool(), {"wavinfo", dir.file("a.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("format 1, channels 2, rate 22050, byte rate 88200, block 4, bits 16, data 4"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("debug 64: [MIDI Wave Table] Get the wave PCM data, data size is 4"), std::string::npos);

    // Plain text with no RIFF header; wavinfo must fail with exit 1 and its header message.
    testing_support::WriteFileText(dir.file("t.wav"), "not a wave");
    run = RunProgram(Tool(), {"wavinfo", dir.file("t.wav")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("output 16: [MIDI Wave Table] Can't get the wave RIFF header"), std::string::npos)
        << run.output;

    // FF FE is the UTF-16 little-endian byte-order mark, followed by 'A' as 0x41 0x00; encoding
    // must name UTF-16 LE.
    testing_support::WriteFileBytes(dir.file("u.txt"), {0xFF, 0xFE, 0x41, 0x00});
    run = RunProgram(Tool(), {"encoding", dir.file("u.txt")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("kind 3 (UTF-16 LE), mark 2"), std::string::npos) << run.output;
}

TEST(WTable, FromIdtAndImportTwp) {
    TempDir dir;
    // from-idt then to-idt must reproduce the golden .idt byte for byte, so nothing is lost on the
    // way through JSON.
    auto run = RunProgram(Tool(), {"from-idt", Fixture("example.idt"), dir.file("back.json")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    run = RunProgram(Tool(), {"to-idt", dir.file("back.json"), dir.file("again.idt")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testing_support::ReadFileBytes(dir.file("again.idt")),
              testing_support::ReadFileBytes(Fixture("example.idt")))
        << "the .idt survives the reader";

    // The Rate value on the second line is not a number; the error is reported as file(line), here
    // bad.idt(2).
    testing_support::WriteFileText(dir.file("bad.idt"), "INS0:\nDEFVBTO <Rate=x>\n");
    run = RunProgram(Tool(), {"from-idt", dir.file("bad.idt"), dir.file("bad.json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("bad.idt(2): error: "), std::string::npos) << run.output;

    // The project names its table by the bare name example.json, so the table is copied next to
    // Game.twp.
    std::filesystem::copy_file(Fixture("example.json"), dir.file("example.json"));
    testing_support::WriteFileText(dir.file("Game.twp"),
                                   "[Audio - Internal Instrument Definition Table File]\nFile1=example.json\n"
                                   "[SynthLibConfigInfo]\nDefaultWaveTable=2\n");
    // With --replace and an output path the import runs; the test then looks for an imported
    // instrument entry in the written table.
    run = RunProgram(Tool(), {"import-twp", dir.file("Game.twp"), dir.file("table.json"), "--replace"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("debug 64: [MIDI Wave Table] Import file "), std::string::npos) << run.output;
    const std::string table = testing_support::ReadFileText(dir.file("table.json"));
    EXPECT_NE(table.find("\"Instrument_Index\" : 36"), std::string::npos) << table;
    // import-twp without an output path is a usage error.
    EXPECT_EQ(RunProgram(Tool(), {"import-twp", dir.file("Game.twp")}).exitCode, 2);
}

// Every outside input is opened only when it is a regular file: a FIFO is refused with a reason
// at once (it would wait for a writer for ever), and so is a table nested past the reader's bound.
TEST(WTable, RefusesWhatItCannotRead) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string table = dir.file("pipe.json"), idt = dir.file("pipe.idt"), twp = dir.file("pipe.twp");
    // Links with .json, .idt and .twp names lead to the FIFO, so each command reaches it through a
    // name it takes; opening it would wait for a writer with no end.
    for (const std::string& path : {table, idt, twp}) std::filesystem::create_symlink(fifo, path);
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"to-idt", table, dir.file("out.idt")}, "not a regular file"},
        {{"from-idt", idt, dir.file("out.json")}, "not a regular file"},
        {{"import-twp", twp, dir.file("out.json")}, "Can't read the tool project"},
        {{"encoding", fifo}, "not a regular file"},
        {{"encoding", dir.path().string()}, "not a regular file"},
    };
    for (const auto& c : cases) {
        const auto run = RunProgram(Tool(), c.args);
        // All five are refusals with exit 1; import-twp words its reason as failing to read the
        // project.
        EXPECT_EQ(run.exitCode, 1) << c.args[0] << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.args[0] << run.output;
    }
    // Neither output may exist after any refused run.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.idt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.json")));

    const std::string deep = dir.file("deep.json");
    // 5000 opening brackets nest far past the 1000 levels the reader takes; the run must stop with
    // that message and leave no .idt.
    testing_support::WriteFileText(deep, "{\"IDT_Drums\":" + std::string(5000, '[') + std::string(5000, ']') + "}");
    const auto run = RunProgram(Tool(), {"to-idt", deep, dir.file("deep.idt")});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("A value is nested deeper than 1000 levels."), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("deep.idt")));
}

// The file a road writes is never a device, a FIFO, a socket or a link to a device, nor the
// file it reads: each is refused with the reason, exit 1, and left as it was.
TEST(WTable, RefusesSpecialOutputsAndItsOwnInput) {
    TempDir dir;
    // Copies of the fixtures, so the checks that the input is left as it was never touch the
    // originals.
    const std::string table = dir.file("T.json"), idt = dir.file("T.idt");
    std::filesystem::copy_file(Fixture("example.json"), table);
    std::filesystem::copy_file(Fixture("example.idt"), idt);
    const struct {
        const char* command;
        std::string input;
        const char* output;
    } roads[] = {{"to-idt", table, "out.idt"}, {"from-idt", idt, "out.json"}};
    // Each road is one command with the input it reads and a file name for the output checks.
    for (const auto& road : roads) {
        SCOPED_TRACE(road.command);
        const auto run = [&](const std::string& out) {
            const auto r = testing_support::RunWithin(Tool(), {road.command, road.input, out});
            // Exit 2 would mean the arguments were misread; a refusal must come as exit 1 with its
            // reason.
            EXPECT_NE(r.exitCode, 2) << r.output;
            return testing_support::WriterAnswer{r.exitCode == 0, r.output};
        };
        testing_support::ExpectRefusesSpecialTargets(run, road.output);
        testing_support::ExpectRefusesItsInput(run, road.input);
    }
}
