#include "audio/formats/SrcFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/model/SampleProcessing.h"
#include "audio/model/WavData.h"

#include "common/LeBytes.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

namespace {

// The enhanced form maps each sample byte b to (kScrambleMul x b + kScrambleAdd) mod 256.
constexpr uint8_t kScrambleMul = 0x65;  // odd, so the map is invertible
constexpr uint8_t kScrambleAdd = 0x3B;

constexpr uint8_t InverseMod256(uint8_t odd) {
    uint8_t x = 1;
    for (int i = 0; i < 256; ++i, x += 2)
        if (static_cast<uint8_t>(x * odd) == 1) return x;
    return 0;
}
constexpr uint8_t kScrambleMulInverse = InverseMod256(kScrambleMul);
static_assert(static_cast<uint8_t>(kScrambleMul * kScrambleMulInverse) == 1);

// Bytes converted or scrambled at a time on their way to the file.
constexpr uint32_t kWriteBlockBytes = 256 * 1024;

constexpr uint8_t Scrambled(uint8_t b) { return static_cast<uint8_t>(kScrambleMul * b + kScrambleAdd); }

}  // namespace

uint8_t C_SrcFile::ScrambleByte(uint8_t b) { return Scrambled(b); }

uint8_t C_SrcFile::UnscrambleByte(uint8_t b) {
    return static_cast<uint8_t>(kScrambleMulInverse * static_cast<uint8_t>(b - kScrambleAdd));
}

uint16_t C_SrcFile::Bandwidth(uint32_t rate) { return static_cast<uint16_t>(static_cast<double>(rate / 2) * 0.85); }

std::vector<uint8_t> C_SrcFile::BuildHeader(uint16_t kind, uint16_t channels, uint16_t flags, uint32_t rate,
                                            uint32_t count) {
    LeWriter w;
    w.Tag("WPCM");
    w.U16(kind);
    w.U16(static_cast<uint16_t>(kHeaderSize));
    w.U16(channels);
    w.U16(12);
    w.U16(flags);
    w.U16(static_cast<uint16_t>(rate));
    w.U16(Bandwidth(rate));
    w.U32(count);
    return w.Buffer();
}

int C_SrcFile::Load(const char* path, int setFormat, void* info) {
    if (!path) return 0;
    uint8_t header[kHeaderSize];
    int64_t fileSize = 0;
    int64_t position = 0;
    if (!ReadHeaderBytes(path, header, kHeaderSize, &fileSize, &position)) return 0;

    LeReader r(header, sizeof header);
    std::string tag;
    uint16_t kind, headerSize, channels, bits, flags, rate, bandwidth;
    uint32_t count;
    r.Tag(tag);
    r.U16(kind);
    r.U16(headerSize);
    r.U16(channels);
    r.U16(bits);
    r.U16(flags);
    r.U16(rate);
    r.U16(bandwidth);
    r.U32(count);
    if (!r.Ok() || tag != "WPCM" || headerSize != kHeaderSize) return 0;
    if (fileSize != static_cast<int64_t>(kHeaderSize) + 2 * static_cast<int64_t>(count)) return 0;
    // A sound without channels or rate cannot be played or converted: not a source file.
    if (channels == 0 || rate == 0) return 0;
    if (2 * static_cast<uint64_t>(count) > 0xFFFFFFFFu) return 0;

    const bool enhanced = (flags & 0xFF) == kFlagsEnhanced;
    if (info) *static_cast<int*>(info) = enhanced ? 1 : 0;
    m_path = path;
    if (!setFormat) return 1;

    m_dataOffset = kHeaderSize;
    EnsureWavData();
    Sound()->SetFormat(rate, 2 * count, channels, 12, 16, 0);
    m_formatId = enhanced ? 13 : 1;
    return 1;
}

int C_SrcFile::LoadData(int) {
    I_WavData* sound = Sound();
    if (!sound) return 0;
    std::FILE* f = platform::OpenRegularFile(m_path);
    if (!f) return 0;
    const uint32_t size = sound->GetDataSize() & ~1u;
    uint8_t* bytes = nullptr;
    bool ok = std::fseek(f, static_cast<long>(m_dataOffset), SEEK_SET) == 0;
    if (ok && size) ok = (bytes = ReadSampleBlock(sound, f, size)) != nullptr;  // the file may have shrunk since Load
    else if (ok) ok = sound->AllocateData(0) != nullptr;
    std::fclose(f);
    if (!ok) return 0;
    if (m_formatId == 13)
        for (uint32_t i = 0; i < size; ++i) bytes[i] = UnscrambleByte(bytes[i]);
    return 1;
}

int C_SrcFile::Save(const char* path) {
    I_WavData* sound = Sound();
    if (!sound || !path) return 0;
    I_WavInfo* info = sound->GetWavInfo();
    const bool convert = info->GetBitsPerSample() != 12 || info->GetContainerBits() != 16 || info->IsSigned();
    // A sound of ours converts block by block on its way to the file; any other is converted
    // whole first.
    auto* held = dynamic_cast<C_WavData*>(sound);
    I_WavData* converted = nullptr;
    if (convert && !held) {
        converted = sound->ConvertFormat(12, 16, 0, nullptr);
        if (!converted) return 0;
    }
    struct S_Release {
        I_WavData* sound;
        ~S_Release() {
            if (sound) sound->Release();
        }
    } release{converted};
    I_WavData* source = converted ? converted : sound;
    const uint32_t rate = info->GetSampleRate();
    const uint16_t channels = info->GetChannels();
    // The header holds the rate in 16 bits: a faster sound cannot be described.
    if (rate == 0 || rate > 0xFFFF || channels == 0) return 0;
    S_SampleView view;
    std::shared_ptr<const C_SamplesOnFile> onFile;  // a sound left in its file is read from there
    uint32_t size = 0;
    if (convert && held) {
        // The size ConvertFormat would give the converted sound, and the positions it converts.
        const uint64_t whole = (uint64_t{info->GetSampleCount()} * 16 * channels + 1) / 8;
        if (whole > UINT32_MAX) return 0;
        onFile = held->SamplesOnFile();
        view = onFile ? onFile->Shape(channels, info->GetBitsPerSample(), info->GetContainerBits(), info->IsSigned())
                      : held->SampleView();
        if (!view.HasUsableContainer()) return 0;
        size = static_cast<uint32_t>(whole);
    } else {
        // Never more bytes than the sample block holds, whatever the format record claims.
        size = source->GetDataSize();
        if (auto* block = dynamic_cast<C_WavData*>(source)) size = std::min(size, block->UsableDataSize());
    }
    size &= ~1u;

    // Header and samples go straight to the file: no second copy of the sound is made.
    platform::SafeReplace out(path);
    const bool enhanced = IsEnhanced() != 0;
    bool ok = out.Write(BuildHeader(kKindSource, channels, enhanced ? kFlagsEnhanced : kFlagsPlain, rate, size / 2));
    const uint8_t* bytes = convert && held ? nullptr : source->GetSampleData();
    if (!enhanced && bytes) return ok && out.Write(bytes, size) && out.Commit() ? 1 : 0;
    // Whole frames a block: converted (when the sound is not in the file's format yet) and
    // scrambled (for the enhanced form) on the way.
    const uint32_t frameBytes = 2u * channels;
    const uint32_t blockFrames = std::max<uint32_t>(1, kWriteBlockBytes / frameBytes);
    std::vector<uint8_t> block(size_t{blockFrames} * frameBytes), raw;
    for (uint32_t at = 0; ok && at < size;) {
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(block.size()), size - at);
        if (bytes) {
            std::memcpy(block.data(), bytes + at, n);
        } else {
            // Positions past the sound's block (a format record claiming more) are silence.
            const uint32_t first = at / frameBytes, frames = (n + frameBytes - 1) / frameBytes;
            const S_SampleView part = onFile ? onFile->ReadFrames(view, first, frames, raw) : view.Slice(first, frames);
            const size_t done = size_t{part.count} * frameBytes;
            ConvertSampleFormat(part, block.data(), static_cast<uint32_t>(std::min<size_t>(done, n)), 12, 16, 0,
                                nullptr);
            if (done < n) std::memset(block.data() + done, 0, n - done);
        }
        if (enhanced) {
            uint8_t* b = block.data();
            for (uint32_t i = 0; i < n; ++i) b[i] = Scrambled(b[i]);  // vectorises, unlike a table look-up
        }
        ok = out.Write(block.data(), n);
        at += n;
    }
    return ok && out.Commit() ? 1 : 0;
}
