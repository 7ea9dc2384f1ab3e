// Builds WAVE files for the tests of every folder that reads them, and for the tools that make
// seed inputs: format records, sample data and cue/label metadata (tests write them to a scratch
// folder with wav_test::Write, test_support.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/LeBytes.h"
#include "testkit/RiffBuilder.h"

namespace wav_test {

using riff_test::Bytes;

// The 16-byte "fmt " record; block align and bytes per second follow from the rest unless given.
inline Bytes FmtRecord(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
    const uint16_t align =
        blockAlign >= 0 ? static_cast<uint16_t>(blockAlign) : static_cast<uint16_t>(channels * ((bits + 7) / 8));
    Bytes out;
    LeWriter w(out);
    w.U16(tag);
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * align);
    w.U16(align);
    w.U16(bits);
    return out;
}

// An IMA ADPCM "fmt " payload: the extended record and the samples per block.
inline Bytes ImaFmt(uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t samplesPerBlock) {
    Bytes out = FmtRecord(17, channels, rate, 4, blockAlign);
    LeWriter w(out);
    w.U16(2);
    w.U16(samplesPerBlock);
    return out;
}

// The seven published Microsoft ADPCM coefficient pairs.
inline const std::vector<std::pair<int16_t, int16_t>>& StandardMsCoefs() {
    static const std::vector<std::pair<int16_t, int16_t>> coefs = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                                   {240, 0}, {460, -208}, {392, -232}};
    return coefs;
}

inline Bytes MsFmt(uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t samplesPerBlock,
                   const std::vector<std::pair<int16_t, int16_t>>& coefs = StandardMsCoefs()) {
    Bytes out = FmtRecord(2, channels, rate, 4, blockAlign);
    LeWriter w(out);
    w.U16(static_cast<uint16_t>(4 + 4 * coefs.size()));
    w.U16(samplesPerBlock);
    w.U16(static_cast<uint16_t>(coefs.size()));
    for (auto [c1, c2] : coefs) {
        w.U16(static_cast<uint16_t>(c1));
        w.U16(static_cast<uint16_t>(c2));
    }
    return out;
}

inline Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes out;
    LeWriter w(out);
    for (int16_t s : samples) w.U16(static_cast<uint16_t>(s));
    return out;
}

inline std::vector<int16_t> Samples16(const uint8_t* bytes, size_t size) {
    std::vector<int16_t> out(size / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(le::Get16(bytes + 2 * i));
    return out;
}

// A mono 16-bit ramp of n samples.
inline std::vector<int16_t> Ramp(size_t n) {
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(i * 37 - 9000);
    return out;
}

}  // namespace wav_test
