// The IMA ADPCM DLL as a host uses it: loaded with dlopen, driven through its two exports.
#include "codecs/pcmpack/ImaRunEncoder.h"
#include "codecs/pcmpack/PcmPackCodec.h"
#include "interfaces/PcmPackExports.h"
#include "GoldenHash.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using testing_support::BinDir;

namespace {

// Keeps every write as one entry; can refuse or throw on a chosen write (0-based).
class RecordingSink : public I_ByteSink {
public:
    // kNever is -1. Call indexes start at 0 and only count up, so the defaults never refuse and
    // never throw.
    static constexpr int kNever = -1;
    int refuseAt = kNever;
    int throwAt = kNever;
    std::vector<Bytes> writes;

    bool Write(const void* data, uint32_t size) override {
        // Every call takes an index, including refused and throwing ones. refuseAt = 2 therefore
        // hits the third write.
        const int index = calls_++;
        // Throwing is checked before refusing, and neither records the bytes, so writes holds only
        // accepted writes.
        if (index == throwAt) throw std::runtime_error("disk full");
        if (index == refuseAt) return false;
        const auto* p = static_cast<const uint8_t*>(data);
        writes.emplace_back(p, p + size);
        return true;
    }
    Bytes All() const {
        Bytes all;
        for (const Bytes& w : writes) all.insert(all.end(), w.begin(), w.end());
        return all;
    }
    // Per-write lengths let a test check how a stream was split into writes, and not only the
    // bytes.
    std::vector<size_t> Sizes() const {
        std::vector<size_t> sizes;
        for (const Bytes& w : writes) sizes.push_back(w.size());
        return sizes;
    }

private:
    int calls_ = 0;
};

class PcmPackDll : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string path = BinDir() + "/pcmpack.so";
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather
        // than inside a test. RTLD_LOCAL keeps the library's symbols out of the global scope.
        lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
        encode_ = reinterpret_cast<PcmPackEncodeFn>(dlsym(lib_, "EncodeProcessDll"));
        decode_ = reinterpret_cast<PcmPackDecodeFn>(dlsym(lib_, "DecodeProcessDll"));
        ASSERT_NE(encode_, nullptr);
        ASSERT_NE(decode_, nullptr);
    }
    static void TearDownTestSuite() {
        if (lib_) dlclose(lib_);
        lib_ = nullptr;
    }

    // byteLength -1 means the whole vector, two bytes per sample. Any other value is passed as is,
    // so tests can hand over odd or shortened lengths.
    static Bytes Encode(const std::vector<int16_t>& pcm, int parameter, int byteLength = -1) {
        RecordingSink sink;
        encode_(pcm.data(), byteLength < 0 ? static_cast<int>(pcm.size() * 2) : byteLength, parameter, &sink);
        return sink.All();
    }
    // Decoded samples; `result` gets the export's answer.
    static std::vector<int16_t> Decode(const Bytes& container, int& result) {
        RecordingSink sink;
        result = decode_(container.data(), static_cast<int>(container.size()), &sink);
        Bytes raw = sink.All();
        std::vector<int16_t> pcm(raw.size() / 2);
        // Samples are rebuilt little-endian from byte pairs. An odd trailing byte is dropped by
        // raw.size() / 2.
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
        return pcm;
    }

    static inline void* lib_ = nullptr;
    static inline PcmPackEncodeFn encode_ = nullptr;
    static inline PcmPackDecodeFn decode_ = nullptr;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A decoder written from the published IMA ADPCM tables alone: it walks every nibble of the data
// in order, knowing nothing of blocks.
std::vector<int16_t> ReferenceDecode(const Bytes& container) {
    // The step table has 89 entries, so index is clamped to 0..88 below.
    static const int kSteps[89] = {
        7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
        31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
        130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
        544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
        2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
        9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static const int kIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    // container.at throws on a too-short container instead of reading past it.
    auto u32 = [&](size_t at) {
        return uint32_t(container.at(at)) | uint32_t(container.at(at + 1)) << 8 | uint32_t(container.at(at + 2)) << 16 |
               uint32_t(container.at(at + 3)) << 24;
    };
    // The layout read here has the data byte count as a 32-bit value at offset 4 and the nibbles
    // from offset 12. The 32-bit sample count follows directly after the data.
    const uint32_t dataBytes = u32(4);
    const uint32_t count = u32(12 + dataBytes);
    std::vector<int16_t> out;
    int predictor = 0, index = 0;
    for (uint32_t n = 0; n < count; ++n) {
        // Nibble n sits in byte n / 2: the low nibble for even n, the high one for odd n.
        const uint8_t byte = container.at(12 + n / 2);
        const int code = (n % 2) ? byte >> 4 : byte & 15;
        const int step = kSteps[index];
        // The magnitude is step / 8, plus step for bit 4, step / 2 for bit 2 and step / 4 for bit
        // 1. Bit 8 makes it negative. At index 0 (step 7), code 7 gives 0 + 7 + 3 + 1 = 11.
        int diff = step >> 3;
        if (code & 4) diff += step;
        if (code & 2) diff += step >> 1;
        if (code & 1) diff += step >> 2;
        predictor += (code & 8) ? -diff : diff;
        if (predictor > 32767) predictor = 32767;
        if (predictor < -32768) predictor = -32768;
        // Magnitudes 0..3 lower the index by one. Magnitudes 4..7 raise it by 2, 4, 6 or 8.
        index += kIndexShift[code & 7];
        if (index < 0) index = 0;
        if (index > 88) index = 88;
        out.push_back(static_cast<int16_t>(predictor));
    }
    return out;
}

// Returns the energy ratio of ref to the difference, in dB, from sample `from` on. Noise is
// floored at 1, so identical signals give a finite value. test must be at least as long as ref.
double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& test, size_t from) {
    double signal = 0, noise = 0;
    for (size_t i = from; i < ref.size(); ++i) {
        signal += double(ref[i]) * ref[i];
        const double e = double(ref[i]) - test[i];
        noise += e * e;
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

std::vector<int16_t> Sine(size_t count, double amplitude, double hz, double rate, double phase = 0) {
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate + phase)));
    return s;
}

// The samples of a mono 16-bit PCM WAV (walks the chunks to "data").
std::vector<int16_t> WavSamples(const std::string& path) {
    const Bytes file = testing_support::ReadFileBytes(path);
    // Chunks start after the 12-byte RIFF header. Each has a 4-byte id and a 4-byte little-endian
    // size, and its body is padded to an even length.
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | uint32_t(file[at + 7]) << 24;
        if (std::memcmp(&file[at], "data", 4) == 0) {
            // The sample count is limited to the bytes actually present after the chunk header. A
            // file without a data chunk gives an empty vector.
            std::vector<int16_t> pcm(std::min<size_t>(size, file.size() - at - 8) / 2);
            std::memcpy(pcm.data(), &file[at + 8], pcm.size() * 2);
            return pcm;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

}  // namespace

TEST_F(PcmPackDll, OneSampleGivesTheHandCheckedContainer) {
    // Tag E0 00, parameter 0x1234 little-endian at offset 2, one data byte at offset 4, and 0x20
    // (32) samples per block at offset 8. Then data 0x07 and sample count 1.
    const Bytes golden = {0xE0, 0x00, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00, 0x20,
                          0x00, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00};
    RecordingSink sink;
    const int16_t one = 1000;
    encode_(&one, 2, 0x1234, &sink);
    EXPECT_EQ(sink.All(), golden);
    // The header, the one-sample block and the sample count each arrive as a separate write.
    EXPECT_EQ(sink.Sizes(), (std::vector<size_t>{12, 1, 4}));

    int result = 0;
    EXPECT_EQ(Decode(golden, result), std::vector<int16_t>{11});  // predictor 0 plus 7 + 3 + 1
    // The decoder returns the parameter stored in the header.
    EXPECT_EQ(result, 0x1234);
}

TEST_F(PcmPackDll, BlocksRunOnWithoutHeaders) {
    const std::vector<int16_t> pcm(33, 1000);
    // 33 samples make 17 data bytes (0x11): one 16-byte block of 32 samples, then a block holding
    // the 33rd sample alone, and count 0x21.
    const Bytes golden = Concat({
        {0xE0, 0x00, 0xCD, 0xAB, 0x11, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00},
        {0x77, 0x77, 0x57, 0x80, 0x08, 0x80, 0x80, 0x08, 0x08, 0x80, 0x08, 0x80, 0x80, 0x08, 0x80, 0x08},
        {0x00},
        {0x21, 0x00, 0x00, 0x00},
    });
    RecordingSink encoded;
    encode_(pcm.data(), 66, 0xABCD, &encoded);
    EXPECT_EQ(encoded.All(), golden);
    EXPECT_EQ(encoded.Sizes(), (std::vector<size_t>{12, 16, 1, 4}));

    RecordingSink decoded;
    EXPECT_EQ(decode_(golden.data(), static_cast<int>(golden.size()), &decoded), 0xABCD);
    // Decoding also writes one entry per block: 32 samples as 64 bytes, then the single sample as
    // 2.
    EXPECT_EQ(decoded.Sizes(), (std::vector<size_t>{64, 2}));
    int result = 0;
    const std::vector<int16_t> samples = Decode(golden, result);
    // The 33rd sample continues from the state the first block left: no restart at the block edge.
    EXPECT_EQ(samples.front(), 11);
    EXPECT_EQ(samples[31], 1000);
    EXPECT_EQ(samples[32], 1005);
}

TEST_F(PcmPackDll, HeaderFieldsFollowTheInputLength) {
    struct Case {
        int byteLength;
        int parameter;
        Bytes golden;
    };
    const std::vector<int16_t> pcm = {1000, -1000};
    // A byte length is turned into whole samples, and the data takes one byte per two samples.
    const Case cases[] = {
        // No samples: header, no data, count 0.
        {0, 7, {0xE0, 0, 7, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0}},
        // An odd last byte is ignored.
        {3, 0x1234, {0xE0, 0, 0x34, 0x12, 1, 0, 0, 0, 0x20, 0, 0, 0, 0x07, 1, 0, 0, 0}},
        // Two samples share one byte, the later one in the high nibble; only the low 16 bits of
        // the parameter are kept.
        {4, 0x12345678, {0xE0, 0, 0x78, 0x56, 1, 0, 0, 0, 0x20, 0, 0, 0, 0xF7, 2, 0, 0, 0}},
        {4, -1, {0xE0, 0, 0xFF, 0xFF, 1, 0, 0, 0, 0x20, 0, 0, 0, 0xF7, 2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byteLength);
        EXPECT_EQ(Encode(pcm, c.parameter, c.byteLength), c.golden);
    }
}

TEST_F(PcmPackDll, EncodedSpeechIsGolden) {
    // A minute's worth of changing tones and noise bursts: the encoder may get faster, the bytes
    // stay. The hash was taken before any speed work.
    std::vector<int16_t> pcm(16000);
    uint32_t noise = 99;
    for (size_t i = 0; i < pcm.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / 16000.0;
        const double tone = 12000.0 * std::sin(2 * std::numbers::pi * (200.0 + 300.0 * t) * t);
        // The burst is the generator's word shifted right by 18 as signed, so it lies in
        // -8192..8191. It is on only in every other 2000-sample stretch.
        const double burst = (i / 2000) % 2 ? static_cast<double>(static_cast<int32_t>(noise) >> 18) : 0.0;
        pcm[i] = static_cast<int16_t>(tone + burst);
    }
    // Any change to any byte of the container changes the hash. The failure message prints the new
    // value in hex.
    const uint64_t hash = testing_support::Fnv1a(Encode(pcm, 0x55AA));
    EXPECT_EQ(hash, 0x16c3d635e13ee517u) << std::hex << "0x" << hash;
}

// A long sound is coded in long runs (in parts, on several threads where the machine has them):
// the same codes as sample by sample, still one write per block.
TEST_F(PcmPackDll, LongSoundKeepsTheCodesAndTheWrites) {
    const size_t count = C_PcmPackCodec::kLongRunSamplesPerThread * kMaxEncodeThreads + 33;
    std::vector<int16_t> pcm(count);
    uint32_t noise = 5;
    for (size_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / 16000.0;
        pcm[i] = static_cast<int16_t>(9000.0 * std::sin(2 * std::numbers::pi * 150.0 * t) * std::sin(0.7 * t) +
                                      static_cast<double>(static_cast<int32_t>(noise) >> 20));
    }
    RecordingSink sink;
    encode_(pcm.data(), static_cast<int>(count * 2), 0x77, &sink);
    const std::vector<size_t> sizes = sink.Sizes();
    // The expected writes are the header, count / 32 full blocks, one last 1-byte block and the
    // 4-byte count.
    ASSERT_EQ(sizes.size(), 1 + count / 32 + 1 + 1);
    EXPECT_EQ(sizes.front(), 12u);
    EXPECT_EQ(sizes[1], 16u);
    EXPECT_EQ(sizes[sizes.size() - 3], 16u);
    EXPECT_EQ(sizes[sizes.size() - 2], 1u);  // the 33rd-last sample alone
    EXPECT_EQ(sizes.back(), 4u);

    Bytes want((count + 1) / 2);
    S_ImaAdpcmChannel ch;
    for (size_t i = 0; i < count; ++i)
        want[i / 2] |= static_cast<uint8_t>(ImaAdpcmEncodeSample(ch, pcm[i]) << (i % 2 * 4));
    const Bytes all = sink.All();
    // EXPECT_TRUE on == avoids printing megabyte-sized vectors on failure. The comparison skips
    // the 12-byte header and the 4-byte trailer.
    EXPECT_TRUE(Bytes(all.begin() + 12, all.end() - 4) == want);
}

// A sound handed over in pieces of whole blocks (a long piece among them) gives Encode's bytes;
// a piece that ends inside a block, runs past the sound or leaves samples out is refused, and
// nothing more is written after it.
TEST(PcmPackPieces, PiecesGiveTheWholeSoundsBytes) {
    // The pieces below add up to count: 96 + 0 + kLongSoundSamples + 1191 = kLongSoundSamples +
    // 1280 + 7.
    const size_t count = C_PcmPackCodec::kLongSoundSamples + 32 * 40 + 7;
    std::vector<int16_t> pcm(count);
    for (size_t i = 0; i < count; ++i)
        pcm[i] = static_cast<int16_t>(12000.0 * std::sin(static_cast<double>(i) * 0.031) *
                                      std::sin(static_cast<double>(i) * 0.0007));
    RecordingSink whole;
    C_PcmPackCodec().Encode(pcm.data(), static_cast<int>(count * 2), 0x3E80, &whole);

    C_PcmPackCodec codec;
    RecordingSink pieces;
    ASSERT_TRUE(codec.BeginEncode(static_cast<uint32_t>(count), 0x3E80, &pieces));
    size_t at = 0;
    // Every piece but the last is whole blocks. The empty piece must be accepted, and only the
    // last piece may end inside a block.
    for (const size_t n : {size_t{32 * 3}, size_t{0}, size_t{C_PcmPackCodec::kLongSoundSamples}, size_t{32 * 37 + 7}}) {
        ASSERT_TRUE(codec.EncodeMore(pcm.data() + at, static_cast<uint32_t>(n)));
        at += n;
    }
    ASSERT_TRUE(codec.FinishEncode());
    EXPECT_TRUE(pieces.All() == whole.All());

    struct Bad {
        const char* name;
        std::vector<uint32_t> pieces;
    };
    // All three cases use 100 samples. 40 ends inside a block, 96 + 32 runs past 100, and 64
    // leaves 36 samples unsent at FinishEncode.
    for (const Bad& bad : {Bad{"inside a block", {40, 60}}, Bad{"past the end", {96, 32}}, Bad{"samples left", {64}}}) {
        SCOPED_TRACE(bad.name);
        RecordingSink sink;
        // The codec from the successful run is reused, so BeginEncode must start a new stream over
        // the finished one.
        ASSERT_TRUE(codec.BeginEncode(100, 1, &sink));
        bool ok = true;
        uint32_t sent = 0;
        for (const uint32_t n : bad.pieces) {
            // ok is placed after the call so that every piece is still sent after a refusal.
            ok = codec.EncodeMore(pcm.data() + sent, n) && ok;
            sent += n;
        }
        EXPECT_FALSE(ok && codec.FinishEncode());
        const size_t written = sink.All().size();
        EXPECT_FALSE(codec.EncodeMore(pcm.data(), 4));
        EXPECT_FALSE(codec.FinishEncode());
        EXPECT_EQ(sink.All().size(), written);
        // 12 header bytes plus at most 50 data bytes, since 100 samples take two per byte.
        EXPECT_LE(written, 12u + 50u);  // never the trailer
    }
}

TEST_F(PcmPackDll, DecoderAnswers) {
    RecordingSink sink;
    const Bytes empty = {0xE0, 0, 7, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0};
    // With no samples, decoding writes nothing and still returns the parameter, here 7.
    EXPECT_EQ(decode_(empty.data(), static_cast<int>(empty.size()), &sink), 7);
    const Bytes maxParameter = {0xE0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(decode_(maxParameter.data(), static_cast<int>(maxParameter.size()), &sink), 0xFFFF);
    // A data-byte field of -1 marks a stream without data: 1, whatever the parameter.
    const Bytes noData = {0xE0, 0, 7, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0, 0, 0};
    EXPECT_EQ(decode_(noData.data(), static_cast<int>(noData.size()), &sink), 1);
    EXPECT_TRUE(sink.writes.empty());
    // A container inside a larger buffer decodes: bytes after the sample count are not read.
    Bytes padded = Encode({1000}, 0x1234);
    // Eight extra bytes follow the sample count. The decode must give the same sample and
    // parameter as without them.
    padded.resize(padded.size() + 8, 0xEE);
    int result = 0;
    EXPECT_EQ(Decode(padded, result), std::vector<int16_t>{11});
    EXPECT_EQ(result, 0x1234);
}

// Every container below is refused before any of its data is read: 0 and nothing written.
TEST_F(PcmPackDll, BadContainersWriteNothing) {
    using E = C_PcmPackCodec::E_Check;
    // with() copies the good container and overwrites bytes at an offset: 0 for the tag, 4 for the
    // data byte count, 8 for the block size and size() - 4 for the sample count.
    const Bytes good = Encode(std::vector<int16_t>(40, 500), 0x4321);  // D 20, S 40
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    struct Case {
        const char* what;
        Bytes container;
        E reason;
    };
    // 20 data bytes hold 39 or 40 samples. A count of 41 needs 21 bytes and 38 needs 19, so both
    // disagree with the data size.
    const Case cases[] = {
        {"shorter than the header", Bytes(good.begin(), good.begin() + 11), E::TooShort},
        {"other tag", with(0, {0xE1, 0x00}), E::BadTag},
        {"tag bytes swapped", with(0, {0x00, 0xE0}), E::BadTag},
        {"block of 0 samples", with(8, {0, 0}), E::BadBlockSize},
        {"block of 33 samples", with(8, {33, 0}), E::BadBlockSize},
        {"sample count cut off", Bytes(good.begin(), good.end() - 1), E::Truncated},
        {"data bytes past the end", with(4, {0xFF, 0xFF, 0xFF, 0x7F}), E::Truncated},
        {"data bytes -2", with(4, {0xFE, 0xFF, 0xFF, 0xFF}), E::Truncated},
        {"more samples than data", with(good.size() - 4, {41, 0, 0, 0}), E::SizeMismatch},
        {"huge sample count", with(good.size() - 4, {0xFF, 0xFF, 0xFF, 0xFF}), E::SizeMismatch},
        {"fewer samples than data", with(good.size() - 4, {38, 0, 0, 0}), E::SizeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // CheckContainer names the reason, while the export only answers 0 for every case.
        EXPECT_EQ(C_PcmPackCodec::CheckContainer(c.container.data(), c.container.size()), c.reason);
        RecordingSink sink;
        EXPECT_EQ(decode_(c.container.data(), static_cast<int>(c.container.size()), &sink), 0);
        EXPECT_TRUE(sink.writes.empty());
    }
    RecordingSink sink;
    // A negative length and a null buffer are each refused with 0.
    EXPECT_EQ(decode_(good.data(), -1, &sink), 0);
    EXPECT_EQ(decode_(nullptr, 100, &sink), 0);
    EXPECT_TRUE(sink.writes.empty());
    // Smaller blocks within the decoder's buffer still decode: the walk only needs the sizes to agree.
    Bytes sixteen = with(8, {16, 0});
    int result = 0;
    EXPECT_EQ(Decode(sixteen, result).size(), 40u);
    EXPECT_EQ(result, 0x4321);
}

TEST_F(PcmPackDll, UnusableEncoderInputWritesNothing) {
    RecordingSink sink;
    // A null buffer with a nonzero length, a negative length and a null sink are each refused
    // without a write.
    encode_(nullptr, 64, 1, &sink);
    const int16_t pcm[2] = {1, 2};
    encode_(pcm, -4, 1, &sink);
    encode_(pcm, 4, 1, nullptr);
    EXPECT_TRUE(sink.writes.empty());
    // No samples need no buffer: a null one is fine then.
    encode_(nullptr, 0, 1, &sink);
    // Even with no samples, the stream is the 12-byte header and the 4-byte sample count.
    EXPECT_EQ(sink.Sizes(), (std::vector<size_t>{12, 4}));
}

TEST_F(PcmPackDll, SinkFailuresStopTheStream) {
    const std::vector<int16_t> pcm = Sine(100, 8000, 440, 8000);
    {
        RecordingSink sink;
        // Write 0 is the header, so index 2 is the second 16-byte block. After the refusal nothing
        // follows, not even the trailer.
        sink.refuseAt = 2;  // the second block
        encode_(pcm.data(), 200, 0, &sink);
        EXPECT_EQ(sink.Sizes(), (std::vector<size_t>{12, 16}));
    }
    const Bytes container = Encode(pcm, 9);
    {
        RecordingSink sink;
        // The first 64-byte block is kept, the second is refused, and decoding answers 0 instead
        // of the parameter.
        sink.refuseAt = 1;
        EXPECT_EQ(decode_(container.data(), static_cast<int>(container.size()), &sink), 0);
        EXPECT_EQ(sink.Sizes(), (std::vector<size_t>{64}));
    }
    // A sink that throws, as a file object does, gets its exception back; nothing leaks.
    {
        RecordingSink sink;
        sink.throwAt = 1;
        EXPECT_THROW(encode_(pcm.data(), 200, 0, &sink), std::runtime_error);
        RecordingSink decoded;
        // throwAt 0 makes the very first decoded block throw.
        decoded.throwAt = 0;
        EXPECT_THROW(decode_(container.data(), static_cast<int>(container.size()), &decoded), std::runtime_error);
    }
    // The next call starts afresh.
    EXPECT_EQ(Encode(pcm, 9), container);
}

TEST_F(PcmPackDll, IndependentDecoderReadsTheOutput) {
    // The counts sit on both sides of the 32-sample block edge and of one and two blocks.
    for (size_t count : {1u, 31u, 32u, 33u, 64u, 1000u}) {
        SCOPED_TRACE(count);
        const std::vector<int16_t> pcm = Sine(count, 20000, 300, 8000, 0.3);
        const Bytes container = Encode(pcm, 0x55);
        int result = 0;
        const std::vector<int16_t> ours = Decode(container, result);
        EXPECT_EQ(result, 0x55);
        // ReferenceDecode ignores blocks, so agreement shows that the state carries across block
        // edges.
        EXPECT_EQ(ReferenceDecode(container), ours);
        ASSERT_EQ(ours.size(), count);
    }
}

TEST_F(PcmPackDll, RoundTripsKeepTheSignal) {
    struct Case {
        const char* what;
        std::vector<int16_t> pcm;
        double floorDb;
    };
    // Each signal has its own lowest accepted SNR in dB.
    const Case cases[] = {
        {"full-scale cosine", Sine(8000, 32767, 440, 8000, std::numbers::pi / 2), 28},
        {"quiet sine", Sine(8000, 300, 1000, 8000), 19},
        {"speech", WavSamples(testing_support::SourceDir() + "/tests/codecs/pcmpack/data/speech2_8k.wav"), 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.pcm.size(), 1000u);
        int result = 0;
        const std::vector<int16_t> back = Decode(Encode(c.pcm, 3), result);
        ASSERT_EQ(back.size(), c.pcm.size());
        // The first samples climb from predictor 0 and step 7; judge the signal once it caught up.
        EXPECT_GT(SnrDb(c.pcm, back, 64), c.floorDb);
    }
    // A full-scale cosine starts at 32767: the first decoded sample is 0 + 7 + 3 + 1.
    int result = 0;
    EXPECT_EQ(Decode(Encode(Sine(10, 32767, 440, 8000, std::numbers::pi / 2), 0), result).front(), 11);
}

TEST(PcmPackExports, OnlyTheTwoExportsAreDynamic) {
    if (!testing_support::HaveProgram("nm")) GTEST_SKIP() << "nm not installed";
    // nm -D --defined-only lists the defined dynamic symbols, one per line as address, type and
    // name.
    const auto run = testing_support::RunProgram("nm", {"-D", "--defined-only", BinDir() + "/pcmpack.so"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::set<std::string> names;
    std::istringstream lines(run.output);
    std::string address, type, name;
    while (lines >> address >> type >> name) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"DecodeProcessDll", "EncodeProcessDll"}));
}
