// The codec kit stand-ins as the library meets them: exactly the procedures it calls, frame files
// in the layouts it reads, the bit rate honoured, and each failure in its caller's form.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <string>
#include <vector>

#include "GoldenHash.h"
#include "outside/KitCoding/KitCoding.h"
#include "audio/codecs/clp/ClpCodec.h"
#include "audio/model/WavFile.h"
#include "common/LeBytes.h"
#include "interfaces/CodecKitExports.h"
#include "test_support.h"

using testing_support::DefinedDynamicSymbols;
using testing_support::Fnv1a;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

std::string Kit(const char* name) { return std::string(TEST_BUILD_DIR) + "/bin/" + name + ".so"; }

std::vector<int16_t> Voice(uint32_t count) {
    std::vector<int16_t> v(count);
    for (uint32_t i = 0; i < count; ++i)
        v[i] = static_cast<int16_t>(7000 * std::sin(i * 0.19) * std::sin(i * 0.003 + 0.5));
    return v;
}

// A kit loaded for one test.
struct Loaded {
    void* so;
    explicit Loaded(const char* name) : so(dlopen(Kit(name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Loaded() {
        if (so) dlclose(so);
    }
    template <class Fn>
    Fn Get(const char* name) {
        return reinterpret_cast<Fn>(dlsym(so, name));
    }
};

}  // namespace

TEST(CodecKits, ExportExactlyTheProceduresTheLibraryCalls) {
    const std::pair<const char*, const char*> kits[] = {
        {"Mcpkit", "MCP_Decode MCP_Encode MCP_GetFrameSize "},
        {"Mvpkit", "MVP_Decode MVP_Encode MVP_GetFrameSize "},
        {"Wlpckit", "Decode Encode GetFrameSize "},
        {"Sbkit", "Decode EncodeByBitRate "},
        {"Esbkit", "ESB_Decode ESB_Encode "},
    };
    for (const auto& [name, exports] : kits) EXPECT_EQ(DefinedDynamicSymbols(Kit(name)), exports) << name;
}

TEST(CodecKits, ClpKitsCodeFramesTheConverterReads) {
    TempDir dir;
    Loaded kit("Mvpkit");
    ASSERT_NE(kit.so, nullptr) << dlerror();
    int32_t reserved = 0, frameSize = 0;
    kit.Get<KitGetFrameSizeFn>("MVP_GetFrameSize")(1, &reserved, &frameSize);
    EXPECT_EQ(frameSize & 0xFFFF, 192);
    const std::vector<int16_t> voice = Voice(400);  // three frames, the last padded by the kit
    const std::string frames = dir.file("frames");
    ASSERT_EQ(kit.Get<KitEncodeFn>("MVP_Encode")(voice.data(), 400, 1, frames.c_str()), 1);
    const auto bytes = ReadFileBytes(frames);
    ASSERT_EQ(bytes.size(), 4 + 3 * 27u);  // codec mode 1: CLP mode 3 frames of 26 bytes and the 0x01
    EXPECT_EQ(le::Get16(bytes.data()), 27);
    EXPECT_EQ(le::Get16(bytes.data() + 2), 192);
    EXPECT_EQ(bytes[4], 0x01);
    std::vector<int16_t> back(576);
    auto decode = kit.Get<KitDecodeFn>("MVP_Decode");
    EXPECT_EQ(decode(frames.c_str(), 1, back.data(), 576), 1);
    EXPECT_EQ(decode(frames.c_str(), 1, back.data(), 500), 0);  // does not fit
    EXPECT_EQ(decode(frames.c_str(), 0, back.data(), 576), 0);  // frames of another mode
    EXPECT_EQ(decode(dir.file("none").c_str(), 1, back.data(), 576), 0);
}

// The kit codes and decodes a frame at a time: the frames and samples of the CLP coder run over
// the whole sound padded with zeros to whole frames, also for a frame file longer than the blocks
// the kit writes it in.
TEST(CodecKits, ClpKitFramesAreTheCoderRunWhole) {
    TempDir dir;
    Loaded kit("Mvpkit");
    ASSERT_NE(kit.so, nullptr) << dlerror();
    for (uint32_t count : {1000u, 2500u * 192 + 40}) {  // whole frames and 40 samples
        SCOPED_TRACE(count);
        const std::vector<int16_t> voice = Voice(count);
        const uint32_t frameCount = count / 192 + 1;
        std::vector<int16_t> padded = voice;
        padded.resize(size_t{frameCount} * 192, 0);
        std::vector<uint8_t> expected;
        ASSERT_TRUE(ClpEncode(padded.data(), padded.size(), 3, expected));
        const std::string frames = dir.file("frames");
        ASSERT_EQ(kit.Get<KitEncodeFn>("MVP_Encode")(voice.data(), static_cast<int32_t>(count), 1, frames.c_str()), 1);
        const auto bytes = ReadFileBytes(frames);
        ASSERT_EQ(bytes.size(), 4 + frameCount * 27u);
        std::vector<uint8_t> got;
        for (size_t at = 4; at < bytes.size(); at += 27)
            got.insert(got.end(), bytes.begin() + at + 1, bytes.begin() + at + 27);
        EXPECT_EQ(got, expected);
        std::vector<int16_t> whole(padded.size()), back(padded.size());
        ASSERT_EQ(ClpDecode(expected.data(), expected.size(), 3, whole.data(), whole.size(), nullptr), 1);
        const auto capacity = static_cast<int32_t>(padded.size());
        ASSERT_EQ(kit.Get<KitDecodeFn>("MVP_Decode")(frames.c_str(), 1, back.data(), capacity), 1);
        EXPECT_EQ(back, whole);
    }
}

TEST(CodecKits, WlpcQuietFramesAreShort) {
    TempDir dir;
    Loaded kit("Wlpckit");
    ASSERT_NE(kit.so, nullptr) << dlerror();
    std::vector<int16_t> run = Voice(576);
    std::fill(run.begin() + 192, run.begin() + 384, int16_t{0});
    const std::string frames = dir.file("frames");
    ASSERT_EQ(kit.Get<WlpcEncodeFn>("Encode")(run.data(), 576, 3, frames.c_str(), 0x101), 1);  // option byte 1
    const auto bytes = ReadFileBytes(frames);
    // Header {0, 8 + 14, 8, 192}; long, short (bit 3 of byte 4), long frames.
    ASSERT_EQ(bytes.size(), 7 + 22 + 8 + 22u);
    EXPECT_EQ(le::Get16(bytes.data() + 1), 22);
    EXPECT_EQ(le::Get16(bytes.data() + 3), 8);
    EXPECT_EQ(bytes[7 + 4] & 0x08, 0);
    EXPECT_EQ(bytes[7 + 22 + 4] & 0x08, 0x08);
    std::vector<int16_t> back(576, 1);
    ASSERT_EQ(kit.Get<WlpcDecodeFn>("Decode")(frames.c_str(), 3, back.data(), 576), 1);
    EXPECT_TRUE(std::all_of(back.begin() + 192, back.begin() + 384, [](int16_t s) { return s == 0; }));
    WriteFileBytes(frames, std::vector<uint8_t>(bytes.begin(), bytes.end() - 3));
    EXPECT_EQ(kit.Get<WlpcDecodeFn>("Decode")(frames.c_str(), 3, back.data(), 576), 0);
}

TEST(CodecKits, BlockCodersHonourTheBitRateAndWriteTheirLengthFiles) {
    TempDir dir;
    const std::string wav = dir.file("in.wav"), frames = dir.file("frames"), out = dir.file("out.wav");
    const std::vector<int16_t> voice = Voice(5120);
    std::vector<int16_t> copy = voice;
    ASSERT_TRUE(kitcoding::WriteWav(wav.c_str(), copy, 8000));
    struct Case {
        const char* kit;
        const char* encode;
        const char* decode;
        uint32_t header, frame;
        bool byteLengths;
    } cases[] = {{"Sbkit", "EncodeByBitRate", "Decode", 20, 1024, false},
                 {"Esbkit", "ESB_Encode", "ESB_Decode", 44, 128, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kit);
        Loaded kit(c.kit);
        ASSERT_NE(kit.so, nullptr) << dlerror();
        const std::string lengths = frames + ".fpt";
        const int32_t result =
            std::string(c.kit) == "Sbkit"
                ? kit.Get<SbEncodeFn>(c.encode)(wav.c_str(), frames.c_str(), 32000, 13, 0)
                : kit.Get<EsbEncodeFn>(c.encode)(wav.c_str(), frames.c_str(), lengths.c_str(), 32000, 0.0f, 0.0f);
        ASSERT_GE(result, 0);
        const auto bytes = ReadFileBytes(frames);
        const auto fpt = ReadFileBytes(lengths);
        // 32 kbit/s at 8 kHz: 4 bits a sample, and a 2-byte head a frame.
        const uint32_t count = (5120 + c.frame - 1) / c.frame;
        EXPECT_EQ(bytes.size(), c.header + 5120 / 2 + 2 * count);
        std::vector<uint32_t> entries;
        for (size_t at = c.byteLengths ? 1 : 0; at < fpt.size(); at += c.byteLengths ? 1 : 2)
            entries.push_back(c.byteLengths ? fpt[at] : le::Get16(fpt.data() + at));
        ASSERT_EQ(entries.size(), count);
        EXPECT_EQ(entries.front(), 1 + c.frame * 4 / 16);  // words of a whole frame
        EXPECT_EQ(entries.back(), 0u);                     // the last frame: the rest of the file

        ASSERT_GE(kit.Get<SbDecodeFn>(c.decode)(frames.c_str(), out.c_str(), 0), 0);
        C_WavFile back;
        ASSERT_TRUE(back.OpenWithData(out.c_str(), 0));
        ASSERT_EQ(back.GetWavInfo()->GetSampleCount(), 5120u);
        double signal = 0, error = 0;
        for (uint32_t i = 0; i < 5120; ++i) {
            const double d = voice[i] - back.GetWavData()->GetBuffer()->GetSample(i, 0);
            signal += double(voice[i]) * voice[i];
            error += d * d;
        }
        EXPECT_GT(10 * std::log10(signal / error), 15.0);

        EXPECT_LT(kit.Get<SbDecodeFn>(c.decode)(wav.c_str(), out.c_str(), 0), 0);  // not a frame file
        EXPECT_LT(kit.Get<SbDecodeFn>(c.decode)(dir.file("none").c_str(), out.c_str(), 0), 0);
    }
}

// A WAV longer than the slices the block coders read and write it in: the frame file, the
// frame-length file and the decoded WAV are the bytes the kits gave when they held whole sounds.
TEST(CodecKits, BlockCodersCodeWavsLongerThanASliceAsWhole) {
    TempDir dir;
    const std::string wav = dir.file("long.wav"), frames = dir.file("frames"), out = dir.file("out.wav");
    const uint32_t count = 150001;  // two slices of 64 Ki samples and a part, a partial frame last
    std::vector<int16_t> voice = Voice(count);
    ASSERT_TRUE(kitcoding::WriteWav(wav.c_str(), voice, 16000));
    struct Case {
        const char* kit;
        uint64_t frames, lengths, decoded;
    } cases[] = {{"Sbkit", 0x93292c2bd1cca58eull, 0xced43a81ace32621ull, 0xff2fe0bd049bfe4dull},
                 {"Esbkit", 0xb375c3e5057a1f2full, 0xa401d154902c28f0ull, 0x30e89d11b3f2e433ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kit);
        Loaded kit(c.kit);
        ASSERT_NE(kit.so, nullptr) << dlerror();
        const bool esb = std::string(c.kit) == "Esbkit";
        const std::string lengths = frames + ".fpt";
        const int32_t result =
            esb ? kit.Get<EsbEncodeFn>("ESB_Encode")(wav.c_str(), frames.c_str(), lengths.c_str(), 64000, 0.0f, 0.0f)
                : kit.Get<SbEncodeFn>("EncodeByBitRate")(wav.c_str(), frames.c_str(), 64000, 13, 0);
        ASSERT_GE(result, 0);
        ASSERT_GE(kit.Get<SbDecodeFn>(esb ? "ESB_Decode" : "Decode")(frames.c_str(), out.c_str(), 0), 0);
        EXPECT_EQ(Fnv1a(ReadFileBytes(frames)), c.frames);
        EXPECT_EQ(Fnv1a(ReadFileBytes(lengths)), c.lengths);
        EXPECT_EQ(Fnv1a(ReadFileBytes(out)), c.decoded);
    }
}
