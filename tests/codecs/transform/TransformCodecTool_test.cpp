// The developer tool end to end: a speech clip through `transform-codec enc` and `dec`.
#include "CodecTestSupport.h"
#include "ReplaceChecks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace codec_test;

namespace {

TEST(TransformCodecTool, EncodeThenDecodeAClip) {
    // The tool is run as a separate process from the build tree, and the clip is read here too so
    // the decoded output can be aligned against it.
    const std::string tool = std::string(TEST_BUILD_DIR) + "/tools/bin/transform-codec";
    const std::string clip = testing_support::SourceDir() + "/tests/data/speech/speech2_16k.wav";
    const std::vector<int16_t> input = ReadWav(clip);
    ASSERT_GT(input.size(), 16000u);
    testing_support::TempDir dir;
    // Each pass runs once with no flag and once with "--standard". The flag is inserted right
    // after the verb, so the positional arguments keep their order.
    for (const char* mode : {"", "--standard"}) {
        SCOPED_TRACE(mode);
        // Positional arguments are the verb, the input, the bits per frame and the output.
        std::vector<std::string> enc = {"enc", clip, "640", dir.file("clip.frames")};
        std::vector<std::string> dec = {"dec", dir.file("clip.frames"), "640", dir.file("back.wav")};
        if (*mode) {
            enc.insert(enc.begin() + 1, mode);
            dec.insert(dec.begin() + 1, mode);
        }
        auto run = testing_support::RunProgram(tool, enc);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // A partial last block still makes a frame: 16001 samples give (16001 + 319) / 320 = 51
        // frames.
        const size_t frames = (input.size() + 319) / 320;
        // At 640 bits each frame is 80 bytes, and the size check leaves no room for any header.
        EXPECT_EQ(testing_support::ReadFileBytes(dir.file("clip.frames")).size(), frames * 80);
        run = testing_support::RunProgram(tool, dec);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The decoder prints its error count, and a clean encode must report none.
        EXPECT_NE(run.output.find("0 frame errors"), std::string::npos) << run.output;
        const std::vector<int16_t> back = ReadWav(dir.file("back.wav"));
        // The output is whole frames, so it can run up to 319 samples past the input.
        ASSERT_EQ(back.size(), frames * 320);
        // The search over delays 0 to 640 must land on one whole frame, 320 samples, at a level
        // near 3/4.
        const S_Alignment a = Align(ToDouble(input), ToDouble(back), 0, 640);
        EXPECT_EQ(a.delay, 320);
        EXPECT_NEAR(a.gain, 0.75, 0.03);
        EXPECT_GT(SegmentalSnrDb(ToDouble(input), ToDouble(back), a, 320), 14.0);
    }
}

TEST(TransformCodecTool, EncodeThenDecodeAnEightKilohertzClip) {
    const std::string tool = std::string(TEST_BUILD_DIR) + "/tools/bin/transform-codec";
    const std::string clip = testing_support::SourceDir() + "/tests/data/speech/speech2_8k.wav";
    const std::vector<int16_t> input = ReadWav(clip);
    ASSERT_GT(input.size(), 8000u);
    testing_support::TempDir dir;
    // "--size 160" selects 160-sample frames; 240 bits per frame make 30-byte frames.
    auto run = testing_support::RunProgram(tool, {"enc", "--size", "160", clip, "240", dir.file("clip.frames")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The same rounding up applies with 160 samples per frame.
    const size_t frames = (input.size() + 159) / 160;
    EXPECT_EQ(testing_support::ReadFileBytes(dir.file("clip.frames")).size(), frames * 30);
    run = testing_support::RunProgram(tool,
                                      {"dec", "--size", "160", dir.file("clip.frames"), "240", dir.file("back.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<int16_t> back = ReadWav(dir.file("back.wav"));
    ASSERT_EQ(back.size(), frames * 160);
    const S_Alignment a = Align(ToDouble(input), ToDouble(back), 0, 320);
    // At this frame size, one frame of delay is 160 samples.
    EXPECT_EQ(a.delay, 160);
    EXPECT_GT(SegmentalSnrDb(ToDouble(input), ToDouble(back), a, 160), 10.0);
}

// Neither verb writes into a device, a FIFO (enc once waited on one for ever), a socket or a link
// to a device, nor over its own input: refused with the reason, exit 1, and left as it was.
TEST(TransformCodecTool, RefusesSpecialOutputsAndItsOwnInput) {
    const std::string tool = std::string(TEST_BUILD_DIR) + "/tools/bin/transform-codec";
    testing_support::TempDir dir;
    const std::string clip = dir.file("clip.wav"), frames = dir.file("clip.frames");
    std::filesystem::copy_file(testing_support::SourceDir() + "/tests/data/speech/speech2_16k.wav", clip);
    // 80 bytes is one frame at 640 bits, so dec gets an input of valid length and any refusal
    // comes from the target.
    testing_support::WriteFileBytes(frames, std::vector<unsigned char>(80, 0x55));
    const struct {
        const char* verb;
        std::string input;
    } verbs[] = {{"enc", clip}, {"dec", frames}};
    for (const auto& v : verbs) {
        SCOPED_TRACE(v.verb);
        // Every attempt must exit 1. The answer tells the shared checkers whether the tool claimed
        // success and what it printed, and they check the target is left as it was.
        const auto run = [&](const std::string& out) {
            const auto r = testing_support::RunWithin(tool, {v.verb, v.input, "640", out});
            EXPECT_EQ(r.exitCode, 1) << r.output;
            return testing_support::WriterAnswer{r.exitCode == 0, r.output};
        };
        testing_support::ExpectRefusesSpecialTargets(run, "out.bin");
        testing_support::ExpectRefusesItsInput(run, v.input);
    }
}

TEST(TransformCodecTool, RefusesBadArguments) {
    const std::string tool = std::string(TEST_BUILD_DIR) + "/tools/bin/transform-codec";
    testing_support::TempDir dir;
    // 81 bytes is not a whole number of 80-byte frames, so dec at 640 bits must refuse this file.
    testing_support::WriteFileBytes(dir.file("odd.frames"), std::vector<unsigned char>(81, 0));
    // The FIFO lets both verbs be shown to refuse it as input, since reading it would block.
    ASSERT_EQ(mkfifo(dir.file("pipe.frames").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit 2 marks usage errors (missing arguments, a bad size, an unknown option). Exit 1 marks a
    // failure on the files or the budget.
    const Case cases[] = {
        {{}, 2},
        {{"enc", "a.wav", "640"}, 2},
        {{"enc", "--size", "999", "a.wav", "640", "b"}, 2},
        {{"dec", "--bogus", "a", "640", "b"}, 2},
        {{"dec", dir.file("odd.frames"), "640", dir.file("o.wav")}, 1},
        {{"dec", dir.file("odd.frames"), "650", dir.file("o.wav")}, 1},
        {{"enc", dir.file("missing.wav"), "640", dir.file("o.frames")}, 1},
        // Neither a folder nor a FIFO is read: a FIFO would wait for a writer for ever.
        {{"dec", ".", "640", dir.file("o.wav")}, 1},
        {{"dec", dir.file("pipe.frames"), "640", dir.file("o.wav")}, 1},
        {{"enc", dir.file("pipe.frames"), "640", dir.file("o.frames")}, 1},
    };
    for (const Case& c : cases) {
        const auto run = testing_support::RunProgram(tool, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    }
    // No refused dec run may leave its output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.wav")));
}

}  // namespace
