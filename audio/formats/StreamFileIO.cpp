/*
 * Reads whole files into byte vectors under a size limit, and produces the 12-bit unsigned mono
 * sample words that the stream file savers encode. ReadWholeFile clears the vector and hands over
 * to AppendWholeFile, which measures the file by seeking to its end and then reads it in one call.
 * Mono12Samples builds the whole word vector: a mono C_WavData is converted straight into it, and
 * any other sound becomes a converted copy mixed to mono. C_Mono12Blocks hands out the same words:
 * for a mono C_WavData it keeps one block buffer and reads or converts on demand, and for any
 * other sound it holds Mono12Samples' whole vector. Next moves a shared position, while Read is
 * const and keeps one conversion buffer per thread.
 */
#include "audio/formats/StreamFileIO.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/formats/SrcFile.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"
#include "platform/RegularFile.h"

namespace stream_io {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    return AppendWholeFile(path, bytes);
}

bool AppendWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    const size_t before = bytes.size();
    platform::FilePtr file(platform::OpenRegularFile(path));
    if (!file) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    // ftell returns -1 on failure. A file over kMaxFileSize is refused before anything is resized.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileSize) return false;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    const auto n = static_cast<size_t>(size);
    bytes.resize(before + n);
    if (n > 0 && std::fread(bytes.data() + before, 1, n, file.get()) != n) {
        // On a short read the vector is cut back to its old length, so a caller gathering several
        // files keeps what it already had.
        bytes.resize(before);
        return false;
    }
    return true;
}

std::vector<uint16_t> SampleWords(I_WavData* sound) {
    uint32_t size = sound->GetDataSize();
    // For a C_WavData the byte count is capped at UsableDataSize, so a data size larger than the
    // held block is not read past.
    if (auto* held = dynamic_cast<C_WavData*>(sound)) size = std::min(size, held->UsableDataSize());
    // An odd byte count drops its last byte: 5 bytes give 2 words.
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
        // The byte count 2 x words must fit the 32-bit size that ConvertSampleFormat takes.
        if (words > UINT32_MAX / 2) return false;
        samples.resize(words);
        auto* bytes = reinterpret_cast<uint8_t*>(samples.data());
        if (!held->ConvertSampleFormat(12, 16, bytes, static_cast<uint32_t>(2 * words), 0, nullptr)) return false;
        // This decodes in place: each word's two bytes are read before that word is overwritten.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = le::Get16(bytes + 2 * i);  // file order to host
        rate = info->GetSampleRate();
        return true;
    }
    // Reached for a 12-bit unsigned mono sound, which is read as it is, and for any sound with
    // more than one channel or one that is not a C_WavData, which is converted and mixed.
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

C_Mono12Blocks::C_Mono12Blocks(I_WavData* sound) {
    if (!sound) return;
    I_WavInfo* info = sound->GetWavInfo();
    auto* held = dynamic_cast<C_WavData*>(sound);
    if (held && info->GetChannels() == 1) {
        // The words Mono12Samples gives: a 12-bit unsigned sound's words as they are, any
        // other sound's converted.
        m_convert = !(info->GetBitsPerSample() == 12 && info->GetContainerBits() == 16 && !info->IsSigned());
        // A sound left in its file is read from there, block by block.
        m_onFile = held->SamplesOnFile();
        const S_SampleView view =
            m_onFile ? m_onFile->Shape(1, info->GetBitsPerSample(), info->GetContainerBits(), info->IsSigned())
                     : held->SampleView();
        // Without a usable container, or with a byte count that overflows 32 bits, m_ok stays
        // false and Next hands out nothing.
        if (m_convert && (!view.HasUsableContainer() || info->GetSampleCount() > UINT32_MAX / 2)) return;
        // A format record claiming more samples than the block holds gets silence (0) after them.
        m_count = m_convert ? info->GetSampleCount() : std::min(info->GetDataSize(), view.size) / 2;
        m_sound = held;
        m_shape = view;
        m_rate = info->GetSampleRate();
        // The buffer starts uninitialised. Every Read fills the first n words it returns.
        m_block = std::make_unique_for_overwrite<uint16_t[]>(kBlockWords);
        m_ok = true;
        return;
    }
    m_ok = Mono12Samples(sound, m_whole, m_rate);
    m_count = static_cast<uint32_t>(m_whole.size());
}

C_Mono12Blocks::~C_Mono12Blocks() = default;

std::span<const uint16_t> C_Mono12Blocks::Next(uint32_t most) {
    if (!m_ok || m_position >= m_count) return {};
    const std::span<const uint16_t> words =
        Read(m_position, std::min(most, m_sound ? kBlockWords : m_count), m_block.get());
    m_position += static_cast<uint32_t>(words.size());
    return words;
}

std::span<const uint16_t> C_Mono12Blocks::Read(uint32_t first, uint32_t n, uint16_t* words) const {
    if (!m_ok || first >= m_count) return {};
    // The request is clamped to the words left: first 100 and n 50 with a count of 120 give 20.
    n = std::min(n, m_count - first);
    if (!m_sound) return {m_whole.data() + first, n};
    auto* bytes = reinterpret_cast<uint8_t*>(words);
    if (m_onFile && !m_convert) {
        m_onFile->Read(2 * uint64_t{first}, 2 * size_t{n}, bytes);
    } else if (m_convert) {
        // Reads come from several threads at once, each a piece after another: one buffer a thread.
        thread_local std::vector<uint8_t> raw;
        const S_SampleView part =
            m_onFile ? m_onFile->ReadFrames(m_shape, first, n, raw) : m_sound->SampleView().Slice(first, n);
        // part.count can be smaller than n when fewer frames are held. The tail from there to n is
        // zeroed next.
        ConvertSampleFormat(part, bytes, 2 * part.count, 12, 16, 0, nullptr);
        std::fill(words + part.count, words + n, uint16_t{0});
    } else {
        // Unconverted words held in memory are copied as bytes and reordered below only on a
        // big-endian host.
        std::memcpy(bytes, m_sound->SampleView().bytes + 2 * size_t{first}, 2 * size_t{n});
    }
    // The blocks hold the file's little-endian words; the coders want them in host order.
    if constexpr (std::endian::native != std::endian::little)
        for (uint32_t i = 0; i < n; ++i) words[i] = le::Get16(bytes + 2 * i);
    return {words, n};
}

}  // namespace stream_io
