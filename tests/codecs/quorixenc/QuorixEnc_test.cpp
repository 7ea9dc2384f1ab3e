// quorixenc.so as a host uses it: loaded with dlopen, driven through its exports.
#include "TransformEncoder.h"
#include "interfaces/TransformCodecExports.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using testing_support::BinDir;

namespace {

std::vector<int16_t> Speech() {
    const std::vector<unsigned char> bytes =
        testing_support::ReadFileBytes(testing_support::SourceDir() + "/tests/codecs/transform/data/speech1_cut.pcm");
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return pcm;
}

class QuorixEncDll : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string path = BinDir() + "/quorixenc.so";
        lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
        init_ = reinterpret_cast<QuorixEncodeInitFn>(dlsym(lib_, "QuorixCodec_Encode_Init"));
        main_ = reinterpret_cast<QuorixEncodeMainFn>(dlsym(lib_, "QuorixCodec_Encode_Main"));
        ASSERT_NE(init_, nullptr);
        ASSERT_NE(main_, nullptr);
    }
    static void TearDownTestSuite() {
        if (lib_) dlclose(lib_);
        lib_ = nullptr;
    }
    static inline void* lib_ = nullptr;
    static inline QuorixEncodeInitFn init_ = nullptr;
    static inline QuorixEncodeMainFn main_ = nullptr;
};

TEST_F(QuorixEncDll, FramesAreTheLibrarysOnScaledInput) {
    const std::vector<int16_t> speech = Speech();
    ASSERT_GE(speech.size(), 320u * 10);
    for (int bits : {480, 640}) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(init_(bits), 0);
        transform::C_TransformEncoder reference(transform::Geometry320());
        ASSERT_TRUE(reference.Init(bits));
        for (int f = 0; f < 10; ++f) {
            std::vector<int16_t> pcm(speech.begin() + 320 * f, speech.begin() + 320 * (f + 1));
            std::vector<int16_t> scaled = pcm;
            transform::ScaleThreeQuarters(scaled.data(), 320);
            std::vector<int16_t> out(60, 0x5A5A);
            ASSERT_EQ(main_(pcm.data(), out.data()), bits / 8);
            EXPECT_EQ(pcm, scaled) << "the caller's input is scaled in place";
            uint16_t words[60];
            reference.EncodeFrame(scaled.data(), words);
            for (int w = 0; w < bits / 16; ++w) ASSERT_EQ(static_cast<uint16_t>(out[w]), words[w]) << f << ":" << w;
            for (int w = bits / 16; w < 60; ++w) ASSERT_EQ(out[w], 0x5A5A) << "past the frame";
        }
    }
}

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

TEST_F(QuorixEncDll, RefusedBudgetsAndNullPointersChangeNothing) {
    for (int bits : {0, -16, 15, 961, 976}) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(init_(bits), 0);
        std::vector<int16_t> pcm(320, 1000), out(70, 0x5A5A);
        EXPECT_EQ(main_(pcm.data(), out.data()), 0);
        EXPECT_EQ(pcm, std::vector<int16_t>(320, 1000));
        EXPECT_EQ(out, std::vector<int16_t>(70, 0x5A5A));
    }
    ASSERT_EQ(init_(640), 0);
    std::vector<int16_t> pcm(320, 1000), out(40);
    EXPECT_EQ(main_(nullptr, out.data()), 0);
    EXPECT_EQ(main_(pcm.data(), nullptr), 0);
    EXPECT_EQ(pcm, std::vector<int16_t>(320, 1000));
}

TEST(QuorixEncExports, OnlyTheExportsAreDynamic) {
    if (!testing_support::HaveProgram("nm")) GTEST_SKIP() << "nm not installed";
    const auto run = testing_support::RunProgram("nm", {"-D", "--defined-only", BinDir() + "/quorixenc.so"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::set<std::string> names;
    std::istringstream lines(run.output);
    std::string address, type, name;
    while (lines >> address >> type >> name) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"QuorixCodec_Encode_Init", "QuorixCodec_Encode_Main"}));
}

}  // namespace
