// lumbraenc.so as a host uses it: loaded with dlopen, driven through its two exports.
#include "CodecTestSupport.h"
#include "codecs/transform/TransformEncoder.h"
#include "interfaces/TransformCodecExports.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Fixture for tests that share one loaded library: SetUpTestSuite fills lib_, init_ and main_ once
// before the first test, and TearDownTestSuite deletes lib_ after the last one.
class LumbraEncDll : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lib_ = new codec_test::C_LoadedLibrary("lumbraenc.so");
        ASSERT_TRUE(lib_->Loaded()) << lib_->Error();
        init_ = lib_->Symbol<LumbraEncodeInitFn>("LumbraCodec_Encode_Init");
        main_ = lib_->Symbol<LumbraEncodeMainFn>("LumbraCodec_Encode_Main");
        // The symbols are looked up before these checks, so a missing export fails the suite here
        // and no test runs with a null function pointer.
        ASSERT_NE(init_, nullptr);
        ASSERT_NE(main_, nullptr);
    }
    static void TearDownTestSuite() {
        delete lib_;
        lib_ = nullptr;
    }
    static inline codec_test::C_LoadedLibrary* lib_ = nullptr;
    static inline LumbraEncodeInitFn init_ = nullptr;
    static inline LumbraEncodeMainFn main_ = nullptr;
};

TEST_F(LumbraEncDll, FramesAreTheModelsAndTheInputStaysAsItWas) {
    const std::vector<int16_t> pcm = codec_test::ReadPcm("speech1_8k_cut");
    ASSERT_GE(pcm.size(), 160u * 20);
    // Each budget is in bits per 160-sample frame, so a frame fills bits / 8 bytes: 20, 30 or 40
    // bytes here.
    for (int bits : {160, 240, 320}) {
        SCOPED_TRACE(bits);
        const std::vector<uint8_t> expected = codec_test::ReadFrames("speech1_8k_cut", "part", bits);
        init_(bits);
        std::vector<uint8_t> got;
        // Only whole 160-sample frames are encoded; a trailing partial frame is dropped because at
        // + 160 must stay within the samples.
        for (size_t at = 0; at + 160 <= pcm.size(); at += 160) {
            const std::vector<int16_t> frame(pcm.begin() + at, pcm.begin() + at + 160);
            std::vector<int16_t> input = frame;
            // The buffer is 8 bytes longer than the frame and prefilled with 0xA5. For 240 bits
            // that is 30 frame bytes plus 8 guard bytes, checked below.
            std::vector<unsigned char> out(bits / 8 + 8, 0xA5);
            main_(input.data(), out.data());
            ASSERT_EQ(input, frame) << "the input is not changed";
            for (size_t i = bits / 8; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "past the frame";
            got.insert(got.end(), out.begin(), out.begin() + bits / 8);
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_F(LumbraEncDll, RefusedBudgetsAndNullPointersWriteNothing) {
    std::vector<int16_t> pcm(160, 1200);
    // For every budget in this list, main_ after init_ must leave all 80 bytes at 0xA5.
    for (int bits : {0, -16, 15, 168, 496}) {
        SCOPED_TRACE(bits);
        init_(bits);
        std::vector<unsigned char> out(80, 0xA5);
        main_(pcm.data(), out.data());
        EXPECT_EQ(out, std::vector<unsigned char>(80, 0xA5));
    }
    init_(320);
    std::vector<unsigned char> out(80, 0xA5);
    main_(nullptr, out.data());
    EXPECT_EQ(out, std::vector<unsigned char>(80, 0xA5));
    main_(pcm.data(), nullptr);
    // After the two null-pointer calls, the same 320-bit setup must still write, so those calls
    // left the encoder usable.
    main_(pcm.data(), out.data());
    EXPECT_NE(out, std::vector<unsigned char>(80, 0xA5));
}

TEST(LumbraEncExports, OnlyTheExportsAreDynamic) {
    if (!testing_support::HaveProgram("nm")) GTEST_SKIP() << "nm not installed";
    // The set of defined dynamic symbols must equal exactly these two names.
    EXPECT_EQ(codec_test::DynamicExports("lumbraenc.so"),
              (std::set<std::string>{"LumbraCodec_Encode_Init", "LumbraCodec_Encode_Main"}));
}

}  // namespace
