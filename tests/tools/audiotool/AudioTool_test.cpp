// End-to-end runs of the audiotool program: conversions between formats and back, and what
// info reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AudioTool.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "GoldenHash.h"
#include "ReplaceChecks.h"
#include "WavContents.h"
#include "test_support.h"
#include "testkit/RiffBuilder.h"
#include "testkit/WavFileBuilder.h"

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SourceDir;
using testing_support::TempDir;

namespace {

// The path comes from testing_support on each call; every test here runs the built tool as a
// separate process through RunProgram and checks its exit code and output text.
std::string Tool() { return testing_support::AudioToolPath(); }
// The bundled 8 kHz speech recording that most tests feed in; tests that check their input is left
// as it was copy it into a TempDir first rather than use it in place.
std::string Speech() { return SourceDir() + "/tests/data/speech/speech2_8k.wav"; }
// Keeps only the samples of what ReadWavContents returns, so the comparisons below look at sample
// values and ignore header and chunk differences.
std::vector<int16_t> WavSamples(const std::string& path) { return testing_support::ReadWavContents(path).samples; }

}  // namespace

// Each case runs convert, info and decode in turn on the same file, then compares the decoded
// samples with the original ones, sample by sample.
TEST(AudioTool, ConvertAndDecodeRoundTrips) {
    TempDir dir;
    const auto original = WavSamples(Speech());
    // Makes sure the comparison spans a real recording; with too few samples the tolerance check
    // could pass on almost nothing.
    ASSERT_GT(original.size(), 1000u);
    // Through the 12-bit source formats a sample may move by the 4 bits they drop; through WAV
    // it stays exactly.
    struct Case {
        int id;
        // The largest absolute difference allowed per sample: dropping 4 low bits can move a
        // sample by up to 2^4 = 16, and 0 for the WAV means an exact match.
        int tolerance;
    } cases[] = {{1, 16}, {13, 16}, {2, 0}};
    for (const Case& c : cases) {
        const std::string coded = dir.file("coded" + std::to_string(c.id));
        const std::string back = dir.file("back" + std::to_string(c.id) + ".wav");
        RunResult r = RunProgram(Tool(), {"convert", Speech(), std::to_string(c.id), coded});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        r = RunProgram(Tool(), {"info", coded});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The trailing space in the searched text keeps id 1 from matching the "format id: 13 "
        // line that id 13 would print.
        EXPECT_NE(r.output.find("format id: " + std::to_string(c.id) + " "), std::string::npos) << r.output;
        r = RunProgram(Tool(), {"decode", coded, back});
        ASSERT_EQ(r.exitCode, 0) << r.output;

        const auto decoded = WavSamples(back);
        // Stops the case before the loop below indexes decoded by the original's length, which
        // would run past the end of a shorter decode.
        ASSERT_EQ(decoded.size(), original.size()) << c.id;
        int worst = 0;
        // The int16 operands are promoted to int before subtracting, so even 32767 - (-32768) =
        // 65535 is held without overflow before std::abs.
        for (size_t i = 0; i < original.size(); ++i) worst = std::max(worst, std::abs(original[i] - decoded[i]));
        EXPECT_LE(worst, c.tolerance) << c.id;
    }
}

// The input is built through the library rather than the tool: one event and one silence region
// are added to the speech and saved as a WAV, and info must report both with their positions and
// the chunks that carry them.
TEST(AudioTool, InfoListsFormatEventsAndRegions) {
    TempDir dir;
    // Done before SaveAs in this test's own process; the tool that reads the file back runs in a
    // separate process.
    C_WavFileFormat::InstallFormatWriter();
    C_WavFile source;
    // OpenWithData reports success as 1, and GetWavData below is used only after that check.
    ASSERT_EQ(source.OpenWithData(Speech().c_str(), 0), 1);
    I_WavData* sound = source.GetWavData();
    // Sample 800 of an 8000 Hz sound is 800 / 8000 s = 100 ms, the figure info prints beside it;
    // the 3 and 7 come back as the pair "(3,7)".
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 800, nullptr, 7);
    sound->GetActionEventMgr()->AddSilenceRegion(100, 50);
    const std::string path = dir.file("events.wav");
    ASSERT_EQ(sound->SaveAs(RT_WAV, path.c_str()), 1);

    const RunResult r = RunProgram(Tool(), {"info", path});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The one event and the one silence region are expected to show as two cue points and two
    // labels, with one ltxt chunk.
    for (const char* line : {"format id: 2 (opened as id 2)", "sample format: 8000 Hz, 1 channel(s), 16 bits",
                             "events: 1", "(3,7) at sample 800 (100 ms)", "silence regions: 1", "start 100, length 50",
                             "chunks: cue 2, labels 2, ltxt 1"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// A 12-bit file whose words fit both readings is read in their low bits, and info says so; one of
// 16-bit words (any block align) has one reading and no warning.
TEST(AudioTool, InfoWarnsOfTwelveBitSamplesThatFitBothReadings) {
    TempDir dir;
    // Each case writes a 12-bit PCM file with the given block align, holding the words as 16-bit
    // values. The first two hold only values within the signed 12-bit range -2048 to 2047 and must
    // warn and report 12 bits; the third holds 32000 and -32000, outside that range, and must
    // report 16 bits with no warning.
    struct Case {
        const char* name;
        uint16_t align;
        std::vector<int16_t> words;
        bool warned;
    } cases[] = {{"fit.wav", 2, {16, -32, 2047, -2048}, true},
                 {"fit3.wav", 3, {16, -32, 2047, -2048}, true},
                 {"wide.wav", 4, {32000, -32000, 16, 0}, false}};
    for (const Case& c : cases) {
        // The fmt record gives format tag 1, 8000 Hz, 12 bits and the case's block align; the data
        // chunk holds the case's words as 16-bit values.
        const std::string path = wav_test::Write(dir, c.name,
                                                 riff_test::RiffBuilder()
                                                     .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 12, c.align))
                                                     .Chunk("data", wav_test::Pcm16(c.words))
                                                     .Build());
        const RunResult r = RunProgram(Tool(), {"info", path});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Comparing the search result with warned checks both ways: the warning, with the path in
        // it, must appear for the fitting cases and be absent for the wide one.
        EXPECT_EQ(r.output.find("Warning: " + path +
                                ": its 12-bit samples fit two readings; they are read in the low "
                                "bits of their words") != std::string::npos,
                  c.warned)
            << r.output;
        // The reported sample width follows the reading chosen: 12 bits where the warning applies,
        // 16 bits otherwise.
        EXPECT_NE(r.output.find(c.warned ? "12 bits" : "16 bits"), std::string::npos) << r.output;
    }
}

TEST(AudioTool, InfoPrintsEachChunkIdAsFourCharacters) {
    TempDir dir;
    // Three bytes give a chunk of odd size under an id the tool gives no meaning to; info must
    // still list it with its four characters and its byte count.
    const riff_test::Bytes wiod = {1, 2, 3};
    const std::string path = wav_test::Write(dir, "light.wav",
                                             riff_test::RiffBuilder()
                                                 .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 16))
                                                 .Chunk("WIOD", wiod)
                                                 .Chunk("data", wav_test::Pcm16(wav_test::Ramp(16)))
                                                 .Build());
    const RunResult r = RunProgram(Tool(), {"info", path});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(", WIOD (3 bytes)\n"), std::string::npos) << r.output;

    // Each id is four chars with no terminator, so ChunkIdText must read exactly four. Printable
    // characters, the space of "cue " included, stay as they are; NUL, 0x7F, 0xFF and newline
    // become \x with two upper-case hex digits, and so does the backslash, so an escape in the
    // output cannot be confused with a literal backslash.
    struct Case {
        const char id[4];
        const char* text;
    } cases[] = {{{'W', 'I', 'O', 'D'}, "WIOD"},
                 {{'c', 'u', 'e', ' '}, "cue "},
                 {{'a', '\0', '\x7f', '\xff'}, "a\\x00\\x7F\\xFF"},
                 {{'\\', '\n', 'x', 'y'}, "\\x5C\\x0Axy"}};
    for (const Case& c : cases) EXPECT_EQ(audiotool::ChunkIdText(c.id), c.text);
}

TEST(AudioTool, ConvertedBytesAreGolden) {
    // Every format id audiotool saves, from the bundled 16 kHz speech: the encoders may get faster
    // or be reshaped, but each output byte stays.
    TempDir dir;
    // The 16 kHz recording, not the 8 kHz one used elsewhere; the expected hashes hold only for
    // this input.
    const std::string input = SourceDir() + "/tests/data/speech/speech2_16k.wav";
    struct Case {
        int id;
        // Expected Fnv1a of every byte of the output file; for a file of the same length, a change
        // in any single byte gives a different hash. Ids absent from the table, such as 9, are
        // refused by the tool, as FailuresAreReportedAndWriteNothing checks.
        uint64_t hash;
    } cases[] = {
        {1, 0xc18cf77251b6556d},
        {2, 0x863b3a78daaf3394},
        {3, 0x408cd3287ba18107},
        {4, 0xf017d298c7d2b2b6},
        {5, 0x20d1c198804f9204},
        {7, 0x27a30114a40f8cae},
        {13, 0x85addca7eb8c9943},
        {14, 0x8383a03a8a21c9f5},
        // The CLP files, and the files coded through the codec kit stand-ins.
        {16, 0x8eeb886b4eaa7124},
        {22, 0x93a5ce7833514424},
        {23, 0x9147bbb063fd014c},
        {27, 0x7a69b565cb091add},
        {28, 0xbfb9ef99463f4fbe},
        {29, 0x6169f48e6ba7e60f},
        {37, 0x459f100522fe74fa},
        {46, 0x2d195a2e4533cea1},
        // The containers: PCM packings, MDPCM and ADPCM families, two-channel and command-word files.
        {6, 0x98fb43416bad2103},
        {8, 0xbe78595c6cf8ae0c},
        {12, 0x2c9a464f44c0d8c7},
        {15, 0x8203881304ae5281},
        {17, 0x4325cea83dacb77c},
        {18, 0x34b96c7d31f7be32},
        {19, 0xa13f6fef7fba2bbc},
        {20, 0x82c6c2f24b4f3c8c},
        {21, 0xf04d7598c0a93ea7},
        {24, 0xe604ef68133be2f0},
        {30, 0xba266a88fa8dffb0},
        {39, 0x0ce8c8b38154d526},
        {40, 0xacd010561c6117e3},
        {41, 0xa39910024bcf692a},
        {42, 0xe52bde6c7ef182a4},
        {43, 0x738c189e8c0269a4},
        {44, 0x5bb33b8c75f2104c},
        {47, 0xc5a9c70d4aec9676},
        {48, 0xa53ba20115b76376},
        {49, 0xf74f91494ca3ca94},
        {50, 0x53bd2b01cf8ea116},
        {51, 0xf124322f2694bd82},
        {52, 0xc6171959b7892062},
        {53, 0x69fd64c648eafdaf},
        {56, 0x14fb33f8661eac94},
        {57, 0x7e468b91b07e0554},
        {58, 0xf22f31ba2acde2f6},
    };
    for (const Case& c : cases) {
        const std::string out = dir.file("out" + std::to_string(c.id));
        const RunResult r = RunProgram(Tool(), {"convert", input, std::to_string(c.id), out});
        ASSERT_EQ(r.exitCode, 0) << c.id << " " << r.output;
        const uint64_t hash = testing_support::Fnv1a(testing_support::ReadFileBytes(out));
        // On a mismatch the new hash is printed in hex with a 0x prefix, the same form as the
        // table entries.
        EXPECT_EQ(hash, c.hash) << "id " << c.id << std::hex << " 0x" << hash;
    }
}

// Exit 1 marks a run that fails on its input or output; exit 2 marks a usage error: a non-numeric
// id, missing arguments, an unknown command or no command at all.
TEST(AudioTool, FailuresAreReportedAndWriteNothing) {
    TempDir dir;
    // One output path is shared by every case; since no case may create it, finding it after a run
    // points to the case that just ran.
    const std::string out = dir.file("out");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"convert", Speech(), "9", out}, 1, "format id 9 cannot be written"},
        {{"convert", Speech(), "77", out}, 1, "format id 77 cannot be written"},
        {{"convert", Speech(), "x1", out}, 2, "not a format id"},
        {{"convert", dir.file("missing.wav"), "1", out}, 1, "cannot read"},
        {{"decode", dir.file("missing.wav"), out}, 1, "missing.wav: there is no such file"},
        {{"convert", Speech(), "1", dir.file("no/folder/out")}, 1, "cannot write"},
        {{"info"}, 2, "usage: audiotool info FILE"},
        {{"play", Speech()}, 2, "usage:"},
        {{}, 2, "usage:"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunProgram(Tool(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// What is no file to read is named for what it is; a sound no file of a format can be written of
// says why: no samples, or a rate above what the format's header holds (every format but the WAV).
TEST(AudioTool, SaysWhyAnInputCannotBeReadOrWritten) {
    using namespace wav_test;
    using riff_test::RiffBuilder;
    TempDir dir;
    // A link whose target does not exist; the reason must name both the link and that target.
    std::filesystem::create_symlink(dir.file("nowhere.wav"), dir.file("dangling.wav"));
    // The two links point at each other and form a loop that never reaches a file, which the tool
    // must name as a loop.
    std::filesystem::create_symlink(dir.file("loop2.wav"), dir.file("loop1.wav"));
    std::filesystem::create_symlink(dir.file("loop1.wav"), dir.file("loop2.wav"));
    std::filesystem::create_directory(dir.file("folder.wav"));
    // Writes a 16-bit PCM WAV with the given rate and data bytes; a rate of 0 or an empty data
    // chunk lets the cases below reach each refusal.
    const auto wav = [&](const char* name, uint32_t rate, const Bytes& data) {
        return Write(dir, name, RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, rate, 16)).Chunk("data", data).Build());
    };
    // 65535 is the largest value 16 bits can hold, so 96000 cannot be stored in a rate field of
    // that width.
    const std::string fast = "its sample rate of 96000 Hz is above the 65535 Hz the format's header holds";
    struct Case {
        std::string input, id, reason;
    } cases[] = {
        {dir.file("dangling.wav"), "2",
         "cannot read " + dir.file("dangling.wav") + ": it is a symbolic link to " + dir.file("nowhere.wav") +
             ", which does not exist"},
        {dir.file("loop1.wav"), "2", "cannot read " + dir.file("loop1.wav") + ": it is a symbolic link in a loop"},
        {dir.file("folder.wav"), "2", "cannot read " + dir.file("folder.wav") + ": it is a folder"},
        {dir.file("missing.wav"), "2", "cannot read " + dir.file("missing.wav") + ": there is no such file"},
        {wav("rate0.wav", 0, Pcm16(Ramp(50))), "30",
         "cannot read " + dir.file("rate0.wav") + ": Wave format with sample rate 0!(" + dir.file("rate0.wav") + ")"},
        {wav("empty.wav", 8000, {}), "30", "as format id 30: the sound holds no samples"},
        {wav("empty2.wav", 8000, {}), "2", "as format id 2: the sound holds no samples"},
        {wav("fast.wav", 96000, Pcm16(Ramp(50))), "30", "as format id 30: " + fast},
        {wav("fastest.wav", 192000, Pcm16(Ramp(50))), "5",
         "as format id 5: its sample rate of 192000 Hz is above the 65535 Hz the format's header holds"},
    };
    const std::string out = dir.file("out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " " + c.id);
        const RunResult r = RunProgram(Tool(), {"convert", c.input, c.id, out});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // The appended newline makes each reason end its line, so extra text after it fails the
        // check.
        EXPECT_NE(r.output.find(c.reason + "\n"), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The WAV keeps any rate.
    const RunResult wide = RunProgram(Tool(), {"convert", dir.file("fast.wav"), "2", out});
    EXPECT_EQ(wide.exitCode, 0) << wide.output;
}

// An output that is no regular file (a device, a FIFO, a socket, a link to a device) or that is
// the input itself is refused with the reason, exit 1, and left as it was, by every command.
TEST(AudioTool, RefusesSpecialOutputsAndItsOwnInput) {
    TempDir dir;
    const std::string input = dir.file("in.wav");
    // A copy of the speech, so the checks that the input is left as it was never touch the bundled
    // file.
    std::filesystem::copy_file(Speech(), input);
    // Each builds the full argument list of one command, with the output path in that command's
    // own position; the events and pitch entries carry the extra arguments those commands take.
    const std::function<std::vector<std::string>(const std::string&)> commands[] = {
        [&](const std::string& out) {
            return std::vector<std::string>{"convert", input, "2", out};
        },
        [&](const std::string& out) {
            return std::vector<std::string>{"decode", input, out};
        },
        [&](const std::string& out) {
            return std::vector<std::string>{"events", input, out, "10:1:0"};
        },
        [&](const std::string& out) {
            return std::vector<std::string>{"pitch", input, "1.5", out};
        },
    };
    for (const auto& command : commands) {
        // Called with a placeholder only to read the command name for the trace.
        SCOPED_TRACE(command("OUT")[0]);
        const auto run = [&](const std::string& out) {
            const RunResult r = testing_support::RunWithin(Tool(), command(out));
            // Exit 2 would mean the arguments were misread; a refusal must come as exit 1 with its
            // reason.
            EXPECT_NE(r.exitCode, 2) << r.output;
            // Success is exit 0, and the output text goes with it so the shared checks can look
            // for the reason.
            return testing_support::WriterAnswer{r.exitCode == 0, r.output};
        };
        testing_support::ExpectRefusesSpecialTargets(run, "out.wav");
        testing_support::ExpectRefusesItsInput(run, input);
    }
}

// A damaged file of a detected format: the tool prints the reader's own reason.
TEST(AudioTool, DamagedWavShowsTheReadersReason) {
    using namespace wav_test;
    using riff_test::RiffBuilder;
    TempDir dir;
    Bytes block = {0, 0, 99, 0};  // IMA block header: predictor 0, step index 99
    // Pads the block to 256 bytes, the block align given to ImaFmt; a mono IMA ADPCM block of 256
    // bytes has a 4-byte header and (256 - 4) * 2 + 1 = 505 samples, the count passed beside it.
    // Step index 99 is past 88, the top of the IMA step table.
    block.resize(256, 0);
    // The first case declares a data chunk of 100000 bytes while the file holds only the short
    // ramp after it; the second holds the IMA block with its step index out of range.
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"long.wav",
         RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).RawChunk("data", 100000, Pcm16(Ramp(50))).Build(),
         "The data chunk runs past the end of the file!"},
        {"ima.wav", RiffBuilder().Chunk("fmt ", ImaFmt(1, 8000, 256, 505)).Chunk("data", block).Build(),
         "IMA ADPCM step index 99 above 88!"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunProgram(Tool(), {"info", Write(dir, c.name, c.file)});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        // The reader's specific reason must appear in place of the generic "cannot be read yet"
        // text, not beside it.
        EXPECT_EQ(r.output.find("cannot be read yet"), std::string::npos) << r.output;
    }
}

// A WAV the reader refuses is refused by `decode` with the reader's reason, as `info` gives it,
// never read as a converter output; a format tag it does not take is named.
TEST(AudioTool, RefusedWavsGiveTheReadersReasonToInfoAndDecode) {
    using namespace wav_test;
    using riff_test::RiffBuilder;
    TempDir dir;
    const Bytes data = Pcm16(Ramp(50));
    struct Case {
        const char* name;
        Bytes fmt;
        const char* reason;
    } cases[] = {
        {"deep.wav", FmtRecord(1, 1, 8000, 24), "Unsupported 24-bit PCM format!"},
        {"still.wav", FmtRecord(1, 1, 0, 16, 2), "Wave format with sample rate 0!"},
        {"extensible.wav", FmtRecord(0xFFFE, 1, 8000, 16),
         "Unsupported wave format!(%s) (the format tag is 0xFFFE (WAVE_FORMAT_EXTENSIBLE); the tags read are 1 (PCM), "
         "2 (Microsoft ADPCM) and 17 (IMA ADPCM): save it as 16-bit PCM)"},
        {"float.wav", FmtRecord(3, 1, 8000, 32), "(the format tag is 0x0003 (WAVE_FORMAT_IEEE_FLOAT);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(dir, c.name, RiffBuilder().Chunk("fmt ", c.fmt).Chunk("data", data).Build());
        std::string reason = c.reason;
        // The reader's message holds the file's path at the %s place, so the expected text gets
        // this case's path there before the search.
        if (const size_t at = reason.find("%s"); at != std::string::npos) reason.replace(at, 2, path);
        // Both commands read the same file and must fail with exit 1 and the same reason.
        for (const char* command : {"info", "decode"}) {
            std::vector<std::string> args = {command, path};
            // Only decode takes an output path; it is the same out.wav in every case.
            if (std::string(command) == "decode") args.push_back(dir.file("out.wav"));
            const RunResult r = RunProgram(Tool(), args);
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(r.output.find(reason), std::string::npos) << command << ": " << r.output;
            EXPECT_EQ(r.output.find("Resource code"), std::string::npos) << command << ": " << r.output;
        }
        // Checked once per case after both commands, so a decode that left any file behind is
        // caught.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
    }
}

TEST(AudioTool, EventsAreAddedAndSurviveInfo) {
    TempDir dir;
    const std::string out = dir.file("events.wav");
    // Each event argument reads position:first:second; "100:3:1" must come back from info as
    // "(3,1) at sample 100".
    RunResult r = RunProgram(Tool(), {"events", Speech(), out, "100:3:1", "2000:4:0"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = RunProgram(Tool(), {"info", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("events: 2"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("(3,1) at sample 100"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("(4,0) at sample 2000"), std::string::npos) << r.output;

    // A position past the sound and a malformed event are usage errors; nothing is written.
    for (const char* bad : {"999999999:1:0", "12:x:0", "5:1"}) {
        const std::string none = dir.file("none.wav");
        r = RunProgram(Tool(), {"events", Speech(), none, bad});
        EXPECT_EQ(r.exitCode, 2) << bad << "\n" << r.output;
        EXPECT_FALSE(std::filesystem::exists(none)) << bad;
    }
}

TEST(AudioTool, DecodesAConverterOutputFile) {
    TempDir dir;
    // The converter's final form: {u16 code 5, u16 rate, u32 data size, u32 sample count} + PCM.
    const std::vector<int16_t> pcm = {0, 1000, -1000, 32767, -32768, 7};
    // The header starts little-endian: code 5 as {5, 0}, then the rate 8000 = 0x1F40 as {0x40,
    // 0x1F}.
    std::vector<unsigned char> file = {5, 0, 0x40, 0x1F};
    // For the six samples this gives 12 data bytes and a count of 6.
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2), count = static_cast<uint32_t>(pcm.size());
    // Each 32-bit field is written low byte first, shifting by 0, 8, 16 and 24 bits.
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<unsigned char>(bytes >> (8 * i)));
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<unsigned char>(count >> (8 * i)));
    for (int16_t s : pcm) {
        // Samples go out low byte first too: -1000 is 0xFC18 in 16 bits, giving 0x18 then 0xFC.
        file.push_back(static_cast<unsigned char>(s & 0xFF));
        file.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
    }
    const std::string in = dir.file("Audio_x.a16");
    testing_support::WriteFileBytes(in, file);
    const std::string out = dir.file("back.wav");
    RunResult r = RunProgram(Tool(), {"decode", in, out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The samples, the extremes 32767 and -32768 included, must come back exactly.
    EXPECT_EQ(WavSamples(out), pcm);

    // Neither a registry format nor a converter output: refused, nothing written.
    testing_support::WriteFileBytes(in, {1, 2, 3});
    const std::string none = dir.file("none.wav");
    r = RunProgram(Tool(), {"decode", in, none});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_FALSE(std::filesystem::exists(none));
}
