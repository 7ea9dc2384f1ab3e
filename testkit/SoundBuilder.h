// Small builders for sounds in tests: from raw container bytes, or from signed sample values
// stored frame by frame. Values are encoded here independently of the buffer under test.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "audio/model/WavData.h"

namespace sound_builder {

struct Format {
    uint16_t bits = 16;
    uint16_t container = 16;
    int isSigned = 1;
    uint16_t channels = 1;
    uint32_t rate = 16000;
};

inline Format Mono16() { return {}; }
inline Format Stereo16() { return {16, 16, 1, 2, 16000}; }
inline Format Chip12() { return {12, 16, 0, 1, 16000}; }
inline Format Unsigned8(uint16_t channels = 1) { return {8, 8, 0, channels, 8000}; }

// Raw little-endian containers, one per sample, as they would lie in a file.
// The rows here are sized once and filled through pointers: the tests compile these builders
// unoptimised, where a row grown a byte at a time costs seconds on the long sounds.
inline std::vector<uint8_t> Containers(uint16_t container, const std::vector<uint32_t>& raw) {
    const size_t width = container / 8;
    std::vector<uint8_t> bytes(raw.size() * width);
    uint8_t* p = bytes.data();
    for (const uint32_t* r = raw.data(); r != raw.data() + raw.size(); ++r)
        for (size_t b = 0; b < width; ++b) *p++ = static_cast<uint8_t>(*r >> (8 * b));
    return bytes;
}

// The container contents of a signed value: two's complement in the low bits, or offset by the
// midpoint for unsigned data.
inline uint32_t Stored(const Format& f, int32_t value) {
    const uint32_t mask = f.bits >= 32 ? 0xFFFFFFFFu : ((1u << f.bits) - 1u);
    if (f.isSigned) return static_cast<uint32_t>(value) & mask;
    return static_cast<uint32_t>(value + (int64_t{1} << (f.bits - 1)));
}

// A heap sound (one implicit reference) holding the given raw containers.
inline C_WavData* FromRaw(const Format& f, const std::vector<uint32_t>& raw) {
    auto* sound = new C_WavData;
    const std::vector<uint8_t> bytes = Containers(f.container, raw);
    sound->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    sound->SetFormat(f.rate, static_cast<uint32_t>(bytes.size()), f.channels, f.bits, f.container, f.isSigned);
    return sound;
}

// A heap sound holding the given signed values, interleaved as given.
inline C_WavData* FromValues(const Format& f, const std::vector<int32_t>& values) {
    std::vector<uint32_t> raw(values.size());
    for (size_t i = 0; i < values.size(); ++i) raw[i] = Stored(f, values[i]);
    return FromRaw(f, raw);
}

// Every sample of the sound as a signed value, interleaved.
inline std::vector<int32_t> Values(I_WavData* sound) {
    std::vector<int32_t> out;
    I_WavInfo* info = sound->GetWavInfo();
    for (uint32_t p = 0; p < info->GetSampleCount(); ++p)
        for (uint16_t c = 0; c < info->GetChannels(); ++c) out.push_back(sound->GetBuffer()->GetSample(p, c));
    return out;
}

// The raw container contents of every sample.
inline std::vector<uint32_t> RawContainers(I_WavData* sound) {
    std::vector<uint32_t> out;
    const uint32_t width = sound->GetWavInfo()->GetContainerBits() / 8;
    const uint8_t* p = sound->GetSampleData();
    for (uint32_t i = 0; i + width <= sound->GetDataSize(); i += width) {
        uint32_t r = 0;
        for (uint32_t b = 0; b < width; ++b) r |= uint32_t{p[i + b]} << (8 * b);
        out.push_back(r);
    }
    return out;
}

// A heap sound of 12-bit unsigned mono words, as the chip formats hold them.
inline C_WavData* ChipSound(const std::vector<uint16_t>& samples, uint32_t rate = 8000) {
    Format f = Chip12();
    f.rate = rate;
    return FromRaw(f, std::vector<uint32_t>(samples.begin(), samples.end()));
}

// The 16-bit container words of every sample.
inline std::vector<uint16_t> Words(I_WavData* sound) {
    std::vector<uint16_t> out;
    for (uint32_t raw : RawContainers(sound)) out.push_back(static_cast<uint16_t>(raw));
    return out;
}

// Saves the sound at `path` through a file object of class File (which attaches it only for
// the save); true when Save succeeds.
template <class File>
bool SaveWith(I_WavData* sound, const std::string& path) {
    File file;
    file.AttachWavData(sound);
    const int ok = file.Save(path.c_str());
    file.DetachWavData();
    return ok == 1;
}

// Owns a heap sound for the length of a test.
struct SoundRef {
    explicit SoundRef(I_WavData* s) : sound(s) {}
    ~SoundRef() {
        if (sound) sound->Release();
    }
    SoundRef(const SoundRef&) = delete;
    SoundRef& operator=(const SoundRef&) = delete;
    I_WavData* operator->() const { return sound; }
    I_WavData* get() const { return sound; }
    I_WavData* sound;
};

// n signed 16-bit values like a long stretch of speech, in parts of 10,000 samples: two voiced
// (two harmonics, the pitch period moving between 20 and 110 samples), loud noise that repeats no
// period, silence; and again.
inline std::vector<int32_t> SpeechLike(uint32_t n) {
    std::vector<int32_t> v(n);
    uint32_t seed = 7;
    double phase = 0;
    for (uint32_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        phase += 2 * M_PI / (65 + 45 * std::sin(i / 17000.0));
        const uint32_t part = (i / 10000) % 4;
        v[i] = part == 3   ? 0
               : part == 2 ? static_cast<int32_t>((seed >> 16) % 30001) - 15000
                           : static_cast<int32_t>(std::lround(9000 * std::sin(phase) + 3000 * std::sin(2 * phase + 1)));
    }
    return v;
}

}  // namespace sound_builder
