// quorixenc.so as a host uses it: loaded with dlopen, driven through its exports.
#include "CodecTestSupport.h"
#include "codecs/transform/TransformDecoder.h"
#include "codecs/transform/TransformEncoder.h"
#include "interfaces/TransformCodecExports.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<int16_t> Speech() { return codec_test::ReadPcm("speech1_cut"); }

class QuorixEncDll : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lib_ = new codec_test::C_LoadedLibrary("quorixenc.so");
        ASSERT_TRUE(lib_->Loaded()) << lib_->Error();
        init_ = lib_->Symbol<QuorixEncodeInitFn>("QuorixCodec_Encode_Init");
        main_ = lib_->Symbol<QuorixEncodeMainFn>("QuorixCodec_Encode_Main");
        decode_ = lib_->Symbol<QuorixPreDecodeFrame0Fn>("QuorixCodec_PreDecodeFrame0");
        ASSERT_NE(init_, nullptr);
        ASSERT_NE(main_, nullptr);
        ASSERT_NE(decode_, nullptr);
    }
    static void TearDownTestSuite() {
        delete lib_;
        lib_ = nullptr;
    }
    static inline codec_test::C_LoadedLibrary* lib_ = nullptr;
    static inline QuorixEncodeInitFn init_ = nullptr;
    static inline QuorixEncodeMainFn main_ = nullptr;
    static inline QuorixPreDecodeFrame0Fn decode_ = nullptr;

    // Encodes `frames` frames of the speech clip through the exports: each frame's bytes.
    static std::vector<std::vector<unsigned char>> EncodeSpeech(int bits, int first, int frames) {
        // Frame f is samples [320f, 320(f+1)) of the clip, so first + frames must not pass
        // speech.size() / 320. No init_ is called here, so frames continue from whatever encoder
        // state the library holds. For example, 640 bits means 40 words and 80 bytes per frame.
        // The return value of main_ is not checked.
        const std::vector<int16_t> speech = Speech();
        std::vector<std::vector<unsigned char>> out;
        for (int f = first; f < first + frames; ++f) {
            // A copy is taken because main_ scales its input in place, and the clip itself must
            // stay unscaled for later frames.
            std::vector<int16_t> pcm(speech.begin() + 320 * f, speech.begin() + 320 * (f + 1));
            std::vector<int16_t> words(bits / 16);
            main_(pcm.data(), words.data());
            std::vector<unsigned char> bytes(bits / 8);
            // The words are copied byte for byte in host order, which is the byte layout decode_
            // later receives.
            std::memcpy(bytes.data(), words.data(), bytes.size());
            out.push_back(bytes);
        }
        return out;
    }
};

// What PreDecodeFrame0 leaves in `state`, read as the 164 int16 values it holds.
struct DecodeResult {
    // The 0x5A5A fill is a sentinel: any element a call leaves untouched keeps it, which is how
    // the refusal tests see that nothing was written.
    std::vector<int16_t> samples = std::vector<int16_t>(320, 0x5A5A);
    // 82 ints make 328 bytes, the room for the 164 int16 values that StateValues reads back.
    std::vector<int> state = std::vector<int>(82, 0x5A5A5A5A);
    std::vector<int16_t> StateValues() const {
        std::vector<int16_t> v(164);
        std::memcpy(v.data(), state.data(), 328);
        return v;
    }
};

// For both budgets, main_ must produce, word for word, what a fresh C_TransformEncoder produces on
// the three-quarter-scaled input, and must write nothing beyond bits / 16 words.
TEST_F(QuorixEncDll, FramesAreTheLibrarysOnScaledInput) {
    const std::vector<int16_t> speech = Speech();
    ASSERT_GE(speech.size(), 320u * 10);
    for (int bits : {480, 640}) {
        SCOPED_TRACE(bits);
        // init_ returns 0 even for budgets that main_ later refuses, so this checks only the call,
        // not acceptance.
        EXPECT_EQ(init_(bits), 0);
        // A new reference is built for each budget so that its state starts where the library's
        // does after init_.
        transform::C_TransformEncoder reference(transform::Geometry320());
        ASSERT_TRUE(reference.Init(bits));
        for (int f = 0; f < 10; ++f) {
            std::vector<int16_t> pcm(speech.begin() + 320 * f, speech.begin() + 320 * (f + 1));
            std::vector<int16_t> scaled = pcm;
            transform::ScaleThreeQuarters(scaled.data(), 320);
            // 60 words hold the largest budget here. At 480 bits, words 30 to 59 must keep the
            // sentinel, and at 640 bits, words 40 to 59 must.
            std::vector<int16_t> out(60, 0x5A5A);
            ASSERT_EQ(main_(pcm.data(), out.data()), bits / 8);
            EXPECT_EQ(pcm, scaled) << "the caller's input is scaled in place";
            uint16_t words[60];
            reference.EncodeFrame(scaled.data(), words);
            // The comparison is done as uint16 because the reference writes unsigned words.
            for (int w = 0; w < bits / 16; ++w) ASSERT_EQ(static_cast<uint16_t>(out[w]), words[w]) << f << ":" << w;
            for (int w = bits / 16; w < 60; ++w) ASSERT_EQ(out[w], 0x5A5A) << "past the frame";
        }
    }
}

// Every wanted value equals (x >> 1) + (x >> 2) with flooring shifts. For example, -5 gives -3 +
// -2 = -5, 32767 gives 16383 + 8191 = 24574, and 1 gives 0 + 0 = 0.
TEST_F(QuorixEncDll, InputScalingIsThreeQuartersByShifts) {
    ASSERT_EQ(init_(480), 0);
    std::vector<int16_t> pcm(320, 0);
    const int16_t in[] = {-1, 4, 32767, -32768, 1, -5, 3};
    const int16_t want[] = {-2, 3, 24574, -24576, 0, -5, 1};
    std::copy(std::begin(in), std::end(in), pcm.begin());
    std::vector<int16_t> out(30);
    EXPECT_EQ(main_(pcm.data(), out.data()), 60);
    for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(pcm[i], want[i]) << in[i];
}

// The refused budgets are 0, negative, not a multiple of 16 (15), and above 960 (961, 976). For
// each one, main_ returns 0, leaves the input unscaled and leaves the output at the sentinel.
TEST_F(QuorixEncDll, RefusedBudgetsAndNullPointersChangeNothing) {
    for (int bits : {0, -16, 15, 961, 976}) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(init_(bits), 0);
        std::vector<int16_t> pcm(320, 1000), out(70, 0x5A5A);
        EXPECT_EQ(main_(pcm.data(), out.data()), 0);
        EXPECT_EQ(pcm, std::vector<int16_t>(320, 1000));
        EXPECT_EQ(out, std::vector<int16_t>(70, 0x5A5A));
    }
    // Even after a valid budget, a null input or output makes main_ return 0, and the input stays
    // unscaled.
    ASSERT_EQ(init_(640), 0);
    std::vector<int16_t> pcm(320, 1000), out(40);
    EXPECT_EQ(main_(nullptr, out.data()), 0);
    EXPECT_EQ(main_(pcm.data(), nullptr), 0);
    EXPECT_EQ(pcm, std::vector<int16_t>(320, 1000));
}

// Two decodes of the same frame must agree, so decode_ starts from fresh decoder state on every
// call.
TEST_F(QuorixEncDll, PreDecodeStartsAfreshAndHandsOutItsState) {
    ASSERT_EQ(init_(640), 0);
    const auto frames = EncodeSpeech(640, 5, 2);
    DecodeResult first, again;
    decode_(640, frames[0].data(), first.samples.data(), first.state.data());
    decode_(640, frames[0].data(), again.samples.data(), again.state.data());
    EXPECT_EQ(first.samples, again.samples);
    EXPECT_EQ(first.state, again.state);

    // The library decoder after the same frame: the same samples, and the state is its overlap
    // and seeds, so a host continuing from it decodes the next frame as the library would.
    transform::C_TransformDecoder library;
    ASSERT_TRUE(library.Init(640));
    uint16_t words[40];
    int16_t samples[320];
    // 80 bytes are 40 words, one 640-bit frame.
    std::memcpy(words, frames[0].data(), 80);
    library.DecodeFrame(words, samples);
    EXPECT_EQ(first.samples, std::vector<int16_t>(samples, samples + 320));
    // The expected state is the decoder's overlap followed by its seeds, 164 int16 values in all.
    std::vector<int16_t> expected(library.Overlap().begin(), library.Overlap().end());
    expected.insert(expected.end(), library.Seeds().s.begin(), library.Seeds().s.end());
    EXPECT_EQ(first.StateValues(), expected);
    // The summed magnitude must be above zero so the comparison is not passed by two silent
    // outputs.
    double energy = 0;
    for (int16_t v : first.samples) energy += std::abs(v);
    EXPECT_GT(energy, 0);
}

TEST_F(QuorixEncDll, ZeroFillBitsAreNoFrameError) {
    // Some frame of the clip leaves bits over; our frames fill them with 0.
    std::vector<int16_t> speech = Speech();
    // The whole clip is scaled once, as the library scales its input, and the probe encoder keeps
    // its state from frame to frame.
    transform::ScaleThreeQuarters(speech.data(), static_cast<int>(speech.size()));
    transform::C_TransformEncoder probe(transform::Geometry320());
    probe.Init(640);
    uint16_t zeroFilled[40];
    int used = 640;
    // The loop stops at the first frame that uses at most 632 bits, leaving 8 or more fill bits,
    // or at the end of the clip. The ASSERT below then requires that such a frame was found.
    for (size_t at = 0; at + 320 <= speech.size() && used > 640 - 8; at += 320) {
        probe.EncodeFrame(speech.data() + at, zeroFilled);
        used = probe.LastFrame().bitsUsed;
    }
    ASSERT_LE(used, 640 - 8);
    uint16_t oneFilled[40];
    std::memcpy(oneFilled, zeroFilled, sizeof(oneFilled));
    // Bits are numbered from the top of each word. For example, bit 630 sets word 39 with mask
    // 0x8000 >> 6 = 0x0200.
    for (int i = used; i < 640; ++i) oneFilled[i / 16] |= static_cast<uint16_t>(0x8000u >> (i % 16));

    DecodeResult zero, one;
    decode_(640, reinterpret_cast<const unsigned char*>(zeroFilled), zero.samples.data(), zero.state.data());
    decode_(640, reinterpret_cast<const unsigned char*>(oneFilled), one.samples.data(), one.state.data());
    // decode_ gives the same samples whatever the fill bits hold.
    EXPECT_EQ(zero.samples, one.samples);
    double energy = 0;
    for (int16_t v : zero.samples) energy += std::abs(v);
    EXPECT_GT(energy, 0);

    // The standard's checks conceal the zero-filled frame (silence from a fresh decoder) and take
    // the one-filled frame.
    transform::C_TransformDecoder standard(transform::FillCheck::kAllOnes);
    int16_t samples[320];
    standard.Init(640);
    standard.DecodeFrame(zeroFilled, samples);
    EXPECT_TRUE(standard.LastFrame().error);
    // Init is called again so the one-filled frame is decoded from fresh state, as decode_ decodes
    // it.
    standard.Init(640);
    standard.DecodeFrame(oneFilled, samples);
    EXPECT_FALSE(standard.LastFrame().error);
    EXPECT_EQ(std::vector<int16_t>(samples, samples + 320), one.samples);
}

// Frames 0 and 1 are encoded straight through, then again with a decode_ call in between.
// Identical bytes show that decode_ does not disturb the encoder state.
TEST_F(QuorixEncDll, PreDecodeLeavesTheEncoderAlone) {
    ASSERT_EQ(init_(480), 0);
    const auto straight = EncodeSpeech(480, 0, 2);
    ASSERT_EQ(init_(480), 0);
    auto withDecode = EncodeSpeech(480, 0, 1);
    DecodeResult r;
    decode_(480, withDecode[0].data(), r.samples.data(), r.state.data());
    // No init_ comes before this call, so frame 1 is encoded from the state left after frame 0.
    withDecode.push_back(EncodeSpeech(480, 1, 1)[0]);
    EXPECT_EQ(straight, withDecode);
}

TEST_F(QuorixEncDll, PreDecodeRefusesWhatInitRefuses) {
    ASSERT_EQ(init_(640), 0);
    const auto frames = EncodeSpeech(640, 3, 1);
    std::vector<unsigned char> big(400, 0xFF);
    // 2048 bits would be 256 bytes, still inside the 400-byte buffer. For each refused budget,
    // both outputs must keep their sentinels.
    for (int bits : {0, -16, 15, 961, 976, 2048}) {
        SCOPED_TRACE(bits);
        DecodeResult r;
        decode_(bits, big.data(), r.samples.data(), r.state.data());
        EXPECT_EQ(r.samples, DecodeResult().samples);
        EXPECT_EQ(r.state, DecodeResult().state);
    }
    // Each of the three null arguments is refused on its own, so r still holds sentinels after all
    // three calls.
    DecodeResult r;
    decode_(640, nullptr, r.samples.data(), r.state.data());
    decode_(640, frames[0].data(), nullptr, r.state.data());
    decode_(640, frames[0].data(), r.samples.data(), nullptr);
    EXPECT_EQ(r.samples, DecodeResult().samples);
    EXPECT_EQ(r.state, DecodeResult().state);
    // Exactly bitsPerFrame / 8 bytes are read: the sanitizer build catches a byte more.
    for (int bits : {16, 480, 960}) {
        std::vector<unsigned char> exact(bits / 8, 0xFF);
        decode_(bits, exact.data(), r.samples.data(), r.state.data());
    }
}

// This test uses no fixture and never loads the library; it compares the dynamic symbol list with
// exactly the three exports the fixture looks up.
TEST(QuorixEncExports, OnlyTheExportsAreDynamic) {
    // Without nm the test is skipped rather than failed.
    if (!testing_support::HaveProgram("nm")) GTEST_SKIP() << "nm not installed";
    EXPECT_EQ(
        codec_test::DynamicExports("quorixenc.so"),
        (std::set<std::string>{"QuorixCodec_Encode_Init", "QuorixCodec_Encode_Main", "QuorixCodec_PreDecodeFrame0"}));
}

}  // namespace
