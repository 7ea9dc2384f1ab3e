// The encoder against the reference model's frames, its edge cases and its frame layout.
#include "codecs/transform/TransformEncoder.h"
#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace transform;
using codec_test::EncodeAll;
using codec_test::ReadFrames;
using codec_test::ReadPcm;

namespace {

// Each name needs a <name>.pcm input and frames for every mode and budget in the data folder.
const char* const kCases[] = {"speech1_cut", "speech2_cut", "tone1k", "sweep", "square", "silence", "impulses"};

struct ModeCase {
    const char* mode;
    bool standard;
    int bits;
};
// Each mode pairs the file name's mode part with the standard flag, so "std" files are checked
// against standard-mode output.
constexpr ModeCase kTransformEncoderModes[] = {
    {"part", false, 480}, {"part", false, 640}, {"std", true, 480}, {"std", true, 640}};

TEST(TransformEncoder, FramesMatchTheReferenceModel) {
    for (const char* name : kCases) {
        const std::vector<int16_t> pcm = ReadPcm(name);
        ASSERT_FALSE(pcm.empty()) << name;
        for (const ModeCase& m : kTransformEncoderModes) {
            SCOPED_TRACE(std::string(name) + "." + m.mode + "." + std::to_string(m.bits));
            const std::vector<uint8_t> expected = ReadFrames(name, m.mode, m.bits);
            ASSERT_FALSE(expected.empty());
            // A new encoder runs over every whole frame. The total sizes are compared first, so a
            // short output fails before the frame-by-frame comparison.
            const std::vector<uint8_t> got = EncodeAll(Geometry320(), {m.standard}, m.bits, pcm);
            ASSERT_EQ(got.size(), expected.size());
            const size_t frameBytes = m.bits / 8;
            // Comparing one frame at a time makes a failure name the first frame that differs.
            for (size_t f = 0; f < got.size() / frameBytes; ++f) {
                const std::vector<uint8_t> a(got.begin() + f * frameBytes, got.begin() + (f + 1) * frameBytes);
                const std::vector<uint8_t> b(expected.begin() + f * frameBytes,
                                             expected.begin() + (f + 1) * frameBytes);
                ASSERT_EQ(a, b) << "frame " << f;
            }
        }
    }
}

}  // namespace

namespace {

std::vector<int16_t> Tone(int samples, double amplitude, double hz) {
    std::vector<int16_t> pcm(samples);
    // The tone is sampled at 16 kHz, and the cast truncates toward zero.
    for (int i = 0; i < samples; ++i) pcm[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * i / 16000));
    return pcm;
}

// Bits count from the most significant bit of words[0]: i = 17 is bit 14 of words[1].
bool Bit(const uint16_t* words, int i) { return (words[i / 16] >> (15 - i % 16)) & 1; }

TEST(TransformEncoder, SilenceGivesTheModelsFrameAndAZeroHistory) {
    C_TransformEncoder enc(Geometry320());
    ASSERT_TRUE(enc.Init(640));
    const std::vector<int16_t> loud = Tone(320, 20000, 440);
    uint16_t words[40];
    enc.EncodeFrame(loud.data(), words);
    const std::vector<int16_t> zero(320, 0);
    // After two silent frames the loud frame's overlap is gone. The stored history must be all
    // zero, and the frame must equal the model's last silence frame.
    enc.EncodeFrame(zero.data(), words);
    enc.EncodeFrame(zero.data(), words);
    for (int i = 0; i < 320; ++i) ASSERT_EQ(enc.History()[i], 0);
    const std::vector<uint8_t> golden = ReadFrames("silence", "part", 640);
    ASSERT_GE(golden.size(), 80u);
    EXPECT_EQ(codec_test::WordsToBytes(words, 40), std::vector<uint8_t>(golden.end() - 80, golden.end()));
    EXPECT_EQ(enc.LastFrame().shift, 9);
    EXPECT_LE(enc.LastFrame().bitsUsed, 640);
}

TEST(TransformEncoder, InitStartsFromSilence) {
    const std::vector<int16_t> a = Tone(320 * 3, 15000, 700), b = Tone(320, 9000, 2500);
    uint16_t fresh[40], again[40];
    C_TransformEncoder first(Geometry320());
    ASSERT_TRUE(first.Init(640));
    first.EncodeFrame(b.data(), fresh);

    C_TransformEncoder enc(Geometry320());
    ASSERT_TRUE(enc.Init(480));
    for (int f = 0; f < 3; ++f) enc.EncodeFrame(a.data() + 320 * f, again);
    // Init with a new budget, after three frames at another, must reset every piece of state. The
    // next frame then matches a new encoder's first frame bit for bit.
    ASSERT_TRUE(enc.Init(640));
    enc.EncodeFrame(b.data(), again);
    EXPECT_EQ(std::vector<uint16_t>(fresh, fresh + 40), std::vector<uint16_t>(again, again + 40));
}

TEST(TransformEncoder, FrameLayout) {
    const std::vector<int16_t> pcm = ReadPcm("speech1_cut");
    ASSERT_GE(pcm.size(), 320u * 20);
    for (const ModeCase& m : kTransformEncoderModes) {
        SCOPED_TRACE(std::string(m.mode) + std::to_string(m.bits));
        C_TransformEncoder enc(Geometry320(), {m.standard});
        ASSERT_TRUE(enc.Init(m.bits));
        uint16_t words[60];
        int filled = 0;
        for (int f = 0; f < 20; ++f) {
            enc.EncodeFrame(pcm.data() + 320 * f, words);
            const S_EncoderInspection& info = enc.LastFrame();
            // The first 5 bits, most significant first: region 0's index + 7.
            EXPECT_EQ(words[0] >> 11, info.powerIndex[0] + 7);
            // Then the envelope codes, then the 4 control bits.
            int control = 0;
            // envelopeBits is the bit index just past the envelope codes. Four bits read most
            // significant first: 1, 0, 1, 1 gives 11.
            for (int i = 0; i < 4; ++i) control = control * 2 + Bit(words, info.envelopeBits + i);
            EXPECT_EQ(control, info.control);
            // The bits left for coefficients are the budget less the envelope and the 4 control
            // bits.
            EXPECT_EQ(info.availableBits, m.bits - info.envelopeBits - 4);
            // Every bit after the last one used is fill: 1 in standard mode, 0 otherwise.
            for (int i = info.bitsUsed; i < m.bits; ++i) ASSERT_EQ(Bit(words, i), m.standard) << "fill bit " << i;
            if (info.bitsUsed < m.bits) ++filled;
        }
        // At least one of the 20 frames must leave fill bits, or the fill check above would test
        // nothing.
        EXPECT_GT(filled, 0);
    }
}

TEST(TransformEncoder, RefusedBudgetsWriteNothing) {
    const std::vector<int16_t> pcm = Tone(320, 10000, 300);
    // The refused budgets here are 0 and -16, 15 (not a multiple of 16), 961 and 976 (above 960).
    for (int bits : {0, -16, 15, 961, 976}) {
        C_TransformEncoder enc(Geometry320());
        EXPECT_FALSE(enc.Init(bits)) << bits;
        // The buffer is filled with a pattern so that any write by a refused EncodeFrame shows.
        std::vector<uint16_t> words(80, 0xA5A5);
        EXPECT_FALSE(enc.EncodeFrame(pcm.data(), words.data())) << bits;
        EXPECT_EQ(words, std::vector<uint16_t>(80, 0xA5A5)) << bits;
    }
    // A refused Init also drops the budget a previous Init gave.
    C_TransformEncoder enc(Geometry320());
    ASSERT_TRUE(enc.Init(640));
    EXPECT_FALSE(enc.Init(650));
    std::vector<uint16_t> words(80, 0xA5A5);
    EXPECT_FALSE(enc.EncodeFrame(pcm.data(), words.data()));
    EXPECT_EQ(words, std::vector<uint16_t>(80, 0xA5A5));
    // An encoder that was never given a budget refuses as well.
    EXPECT_FALSE(C_TransformEncoder(Geometry320()).EncodeFrame(pcm.data(), words.data()));
    ASSERT_TRUE(enc.Init(960));
    EXPECT_FALSE(enc.EncodeFrame(nullptr, words.data()));
    EXPECT_FALSE(enc.EncodeFrame(pcm.data(), nullptr));
    // The null-pointer refusals keep the budget from Init(960), so the next valid call succeeds.
    EXPECT_TRUE(enc.EncodeFrame(pcm.data(), words.data()));
}

TEST(TransformEncoder, Deterministic) {
    const std::vector<int16_t> pcm = ReadPcm("speech2_cut");
    EXPECT_EQ(EncodeAll(Geometry320(), {}, 480, pcm), EncodeAll(Geometry320(), {}, 480, pcm));
    // Every budget the build accepts encodes without reading or writing past its frame.
    for (int bits = 16; bits <= 960; bits += 16) {
        // Every multiple of 16 up to 960 gives bits / 8 bytes for each whole 320 samples, and a
        // trailing partial frame adds nothing.
        EXPECT_EQ(EncodeAll(Geometry320(), {}, bits, pcm).size(), pcm.size() / 320 * bits / 8) << bits;
    }
}

}  // namespace
