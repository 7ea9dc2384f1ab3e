/*
 * Reads and writes a sound file made of a fixed little-endian header tagged WPCM, followed by
 * 16-bit words of 12-bit unsigned samples. Load checks the header against the file's length. It
 * either only probes, reporting through info whether the file is the enhanced form, or sets the
 * sound's format. LoadData then reads the sample bytes and undoes the byte scramble of the
 * enhanced form. Save converts the sound to 12-bit unsigned in 16-bit containers when needed and
 * writes header and samples through a SafeReplace, committed only after every write succeeded.
 */
#include "audio/SrcFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/LeBytes.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

namespace {

// The enhanced form maps each sample byte b to (kScrambleMul x b + kScrambleAdd) mod 256.
constexpr uint8_t kScrambleMul = 0x65;  // odd, so the map is invertible
constexpr uint8_t kScrambleAdd = 0x3B;

// Tries every odd x from 1 upward, since only odd numbers have an inverse mod 256. It answers 0
// when none is found, which the static_assert below rules out for kScrambleMul.
constexpr uint8_t InverseMod256(uint8_t odd) {
    uint8_t x = 1;
    for (int i = 0; i < 256; ++i, x += 2)
        if (static_cast<uint8_t>(x * odd) == 1) return x;
    return 0;
}
constexpr uint8_t kScrambleMulInverse = InverseMod256(kScrambleMul);
static_assert(static_cast<uint8_t>(kScrambleMul * kScrambleMulInverse) == 1);

}  // namespace

uint8_t C_SrcFile::ScrambleByte(uint8_t b) { return static_cast<uint8_t>(kScrambleMul * b + kScrambleAdd); }

uint8_t C_SrcFile::UnscrambleByte(uint8_t b) {
    // Subtracts the offset first and then multiplies by the inverse, so
    // UnscrambleByte(ScrambleByte(b)) == b for every byte.
    return static_cast<uint8_t>(kScrambleMulInverse * static_cast<uint8_t>(b - kScrambleAdd));
}

uint16_t C_SrcFile::Bandwidth(uint32_t rate) {
    // Halves the rate with integer division before scaling and truncates: 44100 gives 22050 x 0.85
    // = 18742.5, stored as 18742.
    return static_cast<uint16_t>(static_cast<double>(rate / 2) * 0.85);
}

std::vector<uint8_t> C_SrcFile::BuildHeader(uint16_t kind, uint16_t channels, uint16_t flags, uint32_t rate,
                                            uint32_t count) {
    LeWriter w;
    w.Tag("WPCM");
    w.U16(kind);
    w.U16(static_cast<uint16_t>(kHeaderSize));
    w.U16(channels);
    w.U16(12);
    w.U16(flags);
    // Truncated to 16 bits; Save only calls this with rates up to 0xFFFF.
    w.U16(static_cast<uint16_t>(rate));
    w.U16(Bandwidth(rate));
    // count is in 16-bit words, not bytes.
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
    // The file must hold exactly the header and count words, kHeaderSize plus 2 x count bytes,
    // with no trailing data.
    if (fileSize != static_cast<int64_t>(kHeaderSize) + 2 * static_cast<int64_t>(count)) return 0;
    // A sound without channels or rate cannot be played or converted: not a source file.
    if (channels == 0 || rate == 0) return 0;
    // The data size handed to SetFormat is 2 x count bytes, which must fit 32 bits.
    if (2 * static_cast<uint64_t>(count) > 0xFFFFFFFFu) return 0;

    // Only the low byte of flags decides the form.
    const bool enhanced = (flags & 0xFF) == kFlagsEnhanced;
    if (info) *static_cast<int*>(info) = enhanced ? 1 : 0;
    m_path = path;
    // With setFormat 0 the call only probes: it records the path but leaves the sound untouched.
    if (!setFormat) return 1;

    m_dataOffset = kHeaderSize;
    EnsureWavData();
    // Data size in bytes, 12 bits in 16-bit containers, unsigned.
    Sound()->SetFormat(rate, 2 * count, channels, 12, 16, 0);
    m_formatId = enhanced ? 13 : 1;
    return 1;
}

int C_SrcFile::LoadData(int) {
    I_WavData* sound = Sound();
    if (!sound) return 0;
    std::FILE* f = platform::OpenRegularFile(m_path);
    if (!f) return 0;
    // Rounded down to a whole number of words.
    const uint32_t size = sound->GetDataSize() & ~1u;
    uint8_t* bytes = sound->AllocateData(size);
    bool ok = (bytes != nullptr || size == 0) && std::fseek(f, static_cast<long>(m_dataOffset), SEEK_SET) == 0;
    if (ok && size) ok = std::fread(bytes, 1, size, f) == size;  // the file may have shrunk since Load
    std::fclose(f);
    if (!ok) return 0;
    // m_formatId 13 is the value Load sets for the enhanced form.
    if (m_formatId == 13)
        for (uint32_t i = 0; i < size; ++i) bytes[i] = UnscrambleByte(bytes[i]);
    return 1;
}

int C_SrcFile::Save(const char* path) {
    I_WavData* sound = Sound();
    if (!sound || !path) return 0;
    I_WavInfo* info = sound->GetWavInfo();
    I_WavData* converted = nullptr;
    I_WavData* source = sound;
    // The data is written as it stands only when it already is 12-bit unsigned in 16-bit
    // containers. Otherwise a converted copy is made and released again on each later return.
    if (info->GetBitsPerSample() != 12 || info->GetContainerBits() != 16 || info->IsSigned()) {
        converted = sound->ConvertFormat(12, 16, 0, nullptr);
        if (!converted) return 0;
        source = converted;
    }
    I_WavInfo* format = source->GetWavInfo();
    const uint32_t rate = format->GetSampleRate();
    const uint16_t channels = format->GetChannels();
    // The header holds the rate in 16 bits: a faster sound cannot be described.
    const bool describable = rate > 0 && rate <= 0xFFFF && channels > 0;
    // Never more bytes than the sample block holds, whatever the format record claims.
    uint32_t size = source->GetDataSize();
    if (auto* held = dynamic_cast<C_WavData*>(source)) size = std::min(size, held->UsableDataSize());
    // Only whole words are written, and the header counts size / 2 of them.
    size &= ~1u;
    if (!describable) {
        if (converted) converted->Release();
        return 0;
    }
    // Header and samples go straight to the file: no second copy of the sound is made.
    platform::SafeReplace out(path);
    const bool enhanced = IsEnhanced() != 0;
    bool ok = out.Write(BuildHeader(kKindSource, channels, enhanced ? kFlagsEnhanced : kFlagsPlain, rate, size / 2));
    const uint8_t* bytes = source->GetSampleData();
    if (!enhanced) {
        ok = ok && out.Write(bytes, size);
    } else {
        uint8_t block[4096];
        // Scrambles through a fixed 4096-byte block so no scrambled copy of the whole data is
        // held; a failed write ends the loop.
        for (uint32_t at = 0; ok && at < size; at += sizeof block) {
            const uint32_t n = std::min<uint32_t>(sizeof block, size - at);
            for (uint32_t i = 0; i < n; ++i) block[i] = ScrambleByte(bytes[at + i]);
            ok = out.Write(block, n);
        }
    }
    if (converted) converted->Release();
    // Commit is only tried when every write succeeded.
    return ok && out.Commit() ? 1 : 0;
}
