/*
 * Whole-file reading and the sample words a save encodes. ReadWholeFile loads a file of at most
 * kMaxFileSize bytes into memory. SampleWords turns a sound's little-endian bytes into host-order
 * 16-bit words. Mono12Samples first brings a sound to 12-bit unsigned mono, converting straight
 * into the word buffer when it can.
 */
#include "audio/StreamFileIO.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "audio/SrcFile.h"
#include "audio/WavData.h"
#include "common/LeBytes.h"
#include "platform/RegularFile.h"

namespace stream_io {

namespace {

struct S_FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // The closer runs on every return, so no path leaves the file open.
    std::unique_ptr<std::FILE, S_FileCloser> file(platform::OpenRegularFile(path));
    if (!file) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileSize) return false;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    bytes.resize(static_cast<size_t>(size));
    // A short read leaves bytes empty, as every other failure does.
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

std::vector<uint16_t> SampleWords(I_WavData* sound) {
    uint32_t size = sound->GetDataSize();
    if (auto* held = dynamic_cast<C_WavData*>(sound)) size = std::min(size, held->UsableDataSize());
    // An odd trailing byte is dropped by the halving.
    std::vector<uint16_t> samples(size / 2);
    const uint8_t* bytes = sound->GetSampleData();
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = le::Get16(bytes + 2 * i);
    return samples;
}

bool Mono12Samples(I_WavData* sound, std::vector<uint16_t>& samples, uint32_t& rate) {
    I_WavInfo* info = sound->GetWavInfo();
    I_WavData* converted = nullptr;
    I_WavData* source = sound;
    const bool mono12 = info->GetBitsPerSample() == 12 && info->GetContainerBits() == 16 && !info->IsSigned();
    auto* held = dynamic_cast<C_WavData*>(sound);
    if (!mono12 && held && info->GetChannels() == 1) {
        // A mono sound converts straight into the words: no converted copy of the whole sound
        // sits beside them (the bytes are those ConvertFormat would give).
        const uint64_t words = info->GetSampleCount();
        // The byte count 2 x words is passed in 32 bits, so longer sounds are refused.
        if (words > UINT32_MAX / 2) return false;
        samples.resize(words);
        auto* bytes = reinterpret_cast<uint8_t*>(samples.data());
        if (!held->ConvertSampleFormat(12, 16, bytes, static_cast<uint32_t>(2 * words), 0, nullptr)) return false;
        // Each word's two bytes are read before the same two bytes are written back, so the byte
        // order is turned in place.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = le::Get16(bytes + 2 * i);  // file order to host
        rate = info->GetSampleRate();
        return true;
    }
    // A sound already 12-bit unsigned mono is read directly, with no copy.
    if (!mono12 || info->GetChannels() != 1) {
        converted = sound->ConvertFormat(12, 16, 0, nullptr);
        if (!converted) return false;
        converted->MixToMono();
        source = converted;
    }
    rate = source->GetWavInfo()->GetSampleRate();
    samples = SampleWords(source);
    if (converted) converted->Release();
    return true;
}

}  // namespace stream_io
