/*
 * Decodes Microsoft ADPCM and IMA ADPCM WAV data into 16-bit little-endian PCM. C_WavFileCodecInfo
 * reads and keeps the raw format bytes, from which block size, samples per block and the Microsoft
 * coefficient table are read, and Validate checks that a block can hold its header and its
 * samples. DecodeAll walks the input one block-align stride at a time and hands each block, with
 * the output room it may fill, to Decode, which rebuilds per-channel predictor state from that
 * block's header. GetDecodedSampleCount predicts the byte size of that walk, a trailing partial
 * block included.
 */
#include "audio/model/AdpcmWavReaders.h"

#include <algorithm>
#include <array>

#include "audio/model/ImaAdpcm.h"
#include "common/CUString.h"
#include "common/Saturate.h"
#include "common/LeBytes.h"

namespace {

// The published Microsoft ADPCM delta adaptation, indexed by the 4-bit code.
constexpr std::array<int, 16> kMsAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                               768, 614, 512, 409, 307, 230, 230, 230};

// A Microsoft ADPCM delta never needs to grow past this: a larger one saturates every sample
// anyway, and the bound keeps the adaptation arithmetic inside its integer type.
constexpr int64_t kMsMaxDelta = 1 << 24;

// The IMA format bytes kept are this many; the Microsoft fixed part is the bytes before the
// coefficient table, whose count is read at offset 20.
constexpr uint32_t kImaExtensionSize = 20;
constexpr uint32_t kMsFixedSize = 22;

// A cursor over one block: whole bytes and words at byte boundaries, nibbles in either order.
class C_Buffer {
public:
    C_Buffer(const uint8_t* start, uint32_t size) : m_start(start), m_size(size) {}

    // A byte whose first nibble has been taken still counts as unread until its second nibble is
    // read.
    uint32_t Left() const { return m_size - m_pos; }
    // The next nibble, high half of the byte first (Microsoft order).
    bool NextNibbleHighFirst(int& nibble) { return NextNibble(nibble, true); }
    // The next nibble, low half first (IMA order).
    bool NextNibbleLowFirst(int& nibble) { return NextNibble(nibble, false); }
    // Whole-byte and word reads fail without moving when too few bytes remain, and reset nibble
    // parity so the next nibble starts a fresh byte.
    bool NextByte(uint8_t& v) {
        if (Left() < 1) return false;
        v = m_start[m_pos++];
        m_newByte = true;
        return true;
    }
    bool NextI16(int16_t& v) {
        if (Left() < 2) return false;
        v = static_cast<int16_t>(le::Get16(m_start + m_pos));
        m_pos += 2;
        m_newByte = true;
        return true;
    }

private:
    // The first nibble of a byte is taken without advancing; the second advances. Example 0xA3:
    // high-first gives 0xA then 0x3, low-first gives 0x3 then 0xA.
    bool NextNibble(int& nibble, bool highFirst) {
        if (m_newByte) {
            if (Left() < 1) return false;
            m_newByte = false;
            nibble = highFirst ? m_start[m_pos] >> 4 : m_start[m_pos] & 0x0F;
            return true;
        }
        nibble = highFirst ? m_start[m_pos] & 0x0F : m_start[m_pos] >> 4;
        ++m_pos;
        m_newByte = true;
        return true;
    }

    const uint8_t* m_start;
    uint32_t m_size;
    uint32_t m_pos = 0;
    bool m_newByte = true;
};

// Where decoded samples go: the caller's bytes, never more than the room given.
class C_PcmOut {
public:
    // Room is counted in whole samples, so an odd trailing byte is never written.
    C_PcmOut(uint8_t* out, uint32_t bytes) : m_out(out), m_count(bytes / 2) {}
    bool Full(uint32_t index) const { return index >= m_count; }
    // A Put past the room is dropped, which lets the decoders write without their own bounds
    // checks.
    void Put(uint32_t index, int16_t v) {
        if (index < m_count) le::Put16(m_out + 2 * index, static_cast<uint16_t>(v));
    }
    uint32_t Count() const { return m_count; }

private:
    uint8_t* m_out;
    uint32_t m_count;
};

}  // namespace

// ---- format extension ---------------------------------------------------------------------

uint16_t C_WavFileCodecInfo::Field16(size_t offset) const {
    // An offset past the stored bytes reads as 0.
    return offset + 2 <= m_bytes.size() ? le::Get16(m_bytes.data() + offset) : 0;
}

// The rate sits at offset 4 of the format bytes; fewer than 8 bytes answer 0.
uint32_t C_WavFileCodecInfo::GetSampleRate() const { return m_bytes.size() >= 8 ? le::Get32(m_bytes.data() + 4) : 0; }

uint16_t C_WavFileCodecInfo::GetCoefCount() const { return m_tag == kTagMsAdpcm ? Field16(20) : 0; }

// Coefficient pairs are 4 bytes each from offset 22: index 2 reads coef1 at 30 and coef2 at 32; an
// index past the table reads 0.
int16_t C_WavFileCodecInfo::GetCoef1(int index) const {
    return static_cast<int16_t>(Field16(kMsFixedSize + 4 * static_cast<size_t>(index)));
}

int16_t C_WavFileCodecInfo::GetCoef2(int index) const {
    return static_cast<int16_t>(Field16(kMsFixedSize + 4 * static_cast<size_t>(index) + 2));
}

// Per channel the Microsoft header is a predictor byte and three 16-bit words (7 bytes) and the
// IMA header a sample word, a step index and a reserved byte (4 bytes), as the Decode methods read
// them.
uint32_t C_WavFileCodecInfo::GetBlockHeaderSize() const { return (m_tag == kTagMsAdpcm ? 7u : 4u) * GetChannels(); }

// Any other tag answers 0 without touching the file.
int C_WavFileCodecInfo::ReadFormat(uint16_t formatTag, std::FILE* file, uint32_t fmtOffset) {
    if (formatTag == kTagMsAdpcm) return ReadMsAdpcmFormat(file, fmtOffset);
    if (formatTag == kTagImaAdpcm) return ReadImaAdpcmFormat(file, fmtOffset);
    return 0;
}

namespace {

// False on a null file, a failed seek or a short read.
bool ReadAt(std::FILE* file, uint64_t offset, uint8_t* out, size_t n) {
    if (!file || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, file) == n;
}

}  // namespace

// The count at offset 20 is read first to size the second read, so the table length comes from the
// file. Example: 7 coefficients need 22 + 28 = 50 bytes.
int C_WavFileCodecInfo::ReadMsAdpcmFormat(std::FILE* file, uint32_t fmtOffset) {
    uint8_t count[2];
    if (!ReadAt(file, static_cast<uint64_t>(fmtOffset) + 20, count, sizeof count)) return 0;
    std::vector<uint8_t> bytes(kMsFixedSize + 4 * static_cast<size_t>(le::Get16(count)));
    if (!ReadAt(file, fmtOffset, bytes.data(), bytes.size())) return 0;
    return SetFormatBytes(kTagMsAdpcm, bytes.data(), bytes.size());
}

int C_WavFileCodecInfo::ReadImaAdpcmFormat(std::FILE* file, uint32_t fmtOffset) {
    uint8_t bytes[kImaExtensionSize];
    if (!ReadAt(file, fmtOffset, bytes, sizeof bytes)) return 0;
    return SetFormatBytes(kTagImaAdpcm, bytes, sizeof bytes);
}

// The Microsoft size needs the count at offset 20, hence the 22-byte minimum; bytes beyond the
// needed size are dropped, and on failure the stored tag and bytes stay unchanged.
int C_WavFileCodecInfo::SetFormatBytes(uint16_t formatTag, const uint8_t* bytes, size_t size) {
    size_t need = 0;
    if (formatTag == kTagImaAdpcm) {
        need = kImaExtensionSize;
    } else if (formatTag == kTagMsAdpcm) {
        if (size < kMsFixedSize) return 0;
        need = kMsFixedSize + 4 * static_cast<size_t>(le::Get16(bytes + 20));
    } else {
        return 0;
    }
    if (!bytes || size < need) return 0;
    m_tag = formatTag;
    m_bytes.assign(bytes, bytes + need);
    return 1;
}

// Accepted tags answer an empty note; others get the tag in hex, its name when listed, and the
// accepted tags.
std::string C_WavFileCodecInfo::RefusedTagNote(uint16_t formatTag) {
    if (formatTag == kTagPcm || formatTag == kTagMsAdpcm || formatTag == kTagImaAdpcm) return "";
    struct S_TagName {
        uint16_t tag;
        const char* name;
    };
    static constexpr S_TagName kNames[] = {
        {kTagFloat, "WAVE_FORMAT_IEEE_FLOAT"},
        {6, "WAVE_FORMAT_ALAW"},
        {7, "WAVE_FORMAT_MULAW"},
        {0x55, "WAVE_FORMAT_MPEGLAYER3"},
        {kTagExtensible, "WAVE_FORMAT_EXTENSIBLE"},
    };
    std::string note = StringFormat("the format tag is 0x%04X", formatTag);
    for (const S_TagName& row : kNames)
        if (row.tag == formatTag) note += std::string(" (") + row.name + ")";
    return note + "; the tags read are 1 (PCM), 2 (Microsoft ADPCM) and 17 (IMA ADPCM): save it as 16-bit PCM";
}

// Checks run in order and the first failure's text goes to error when one is given.
bool C_WavFileCodecInfo::Validate(std::string* error) const {
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (m_tag != kTagMsAdpcm && m_tag != kTagImaAdpcm) return fail("No ADPCM format extension!");
    const uint32_t channels = GetChannels();
    const uint32_t align = GetBlockAlign();
    const uint32_t perBlock = GetSamplesPerBlock();
    if (channels == 0) return fail("ADPCM format with 0 channels!");
    if (align == 0) return fail("ADPCM format with block align 0!");
    if (perBlock == 0) return fail("ADPCM format with 0 samples per block!");
    if (m_tag == kTagMsAdpcm && GetCoefCount() == 0) return fail("MS ADPCM format without coefficients!");
    const uint32_t header = GetBlockHeaderSize();
    if (align < header)
        return fail(StringFormat("ADPCM block align %u cannot hold the block header of %u channels!", align, channels));
    // Header samples plus two samples per data byte, shared by the channels.
    const uint32_t capacity = (m_tag == kTagMsAdpcm ? 2u : 1u) + (align - header) * 2u / channels;
    // Example: Microsoft mono, align 256: header 7, capacity 2 + 249 * 2 = 500; IMA stereo, align
    // 512: header 8, capacity 1 + 504 * 2 / 2 = 505.
    if (perBlock > capacity)
        return fail(StringFormat("ADPCM format with %u samples per block in blocks of %u bytes!", perBlock, align));
    return true;
}

// ---- block walk ---------------------------------------------------------------------------

uint64_t C_MSADPCMEncDec::GetDecodedSampleCount(const C_WavFileCodecInfo& info, uint32_t inputLength) {
    // Invalid format data predicts no output.
    if (!info.Validate(nullptr)) return 0;
    const uint64_t align = info.GetBlockAlign();
    const uint64_t channels = info.GetChannels();
    const uint64_t perBlock = info.GetSamplesPerBlock();
    // Whole blocks each yield perBlock samples per channel; the remainder is handled below.
    const uint64_t full = inputLength / align;
    const uint64_t rest = inputLength % align;
    uint64_t samples = channels * perBlock * full;
    // A partial block yields the samples of its header and of its whole nibble groups; one too
    // short for its header yields nothing.
    if (rest >= info.GetBlockHeaderSize()) {
        if (info.GetTag() == C_WavFileCodecInfo::kTagImaAdpcm) {
            // IMA: the header sample, then 8 samples for every 4 bytes each channel has in full.
            const uint64_t groups = (rest - info.GetBlockHeaderSize()) / (4 * channels);
            // Example: IMA mono, align 256, 505 per block, 600 input bytes: 2 full blocks give
            // 1010; the 88-byte rest gives 1 + 8 * 21 = 169, 1179 in all.
            samples += channels * std::min<uint64_t>(perBlock, 1 + 8 * groups);
        } else if (2 * rest > 12 * channels) {
            // Microsoft: two header samples, then one per nibble, the channels taking turns.
            samples += 2 * rest - 12 * channels;
        }
    }
    // Two bytes per 16-bit sample.
    return samples * 2;
}

int C_MSADPCMEncDec::DecodeAll(const C_WavFileCodecInfo& info, const uint8_t* input, uint32_t inputLength,
                               uint8_t* output, uint32_t outputSize) {
    // Cleared first so a successful call leaves no stale error text.
    m_lastError.clear();
    if (!info.Validate(&m_lastError)) return 0;
    const uint32_t align = info.GetBlockAlign();
    const uint64_t blockOut = 2ull * info.GetSamplesPerBlock() * info.GetChannels();
    uint64_t outPos = 0;
    uint32_t inPos = 0;
    while (inPos < inputLength && outPos < outputSize) {
        // The last block may be shorter than align.
        const uint32_t length = std::min(align, inputLength - inPos);
        // A full block gets exactly one block's output, clipped to what is left; a short final
        // block gets all the remaining room. outPos advances by room whatever Decode wrote.
        const uint64_t room = std::min<uint64_t>(length == align ? blockOut : outputSize - outPos, outputSize - outPos);
        // A failing block stops the walk with 0; output of earlier blocks stays written.
        if (!Decode(info, input + inPos, output + outPos, length, static_cast<uint32_t>(room))) return 0;
        inPos += length;
        outPos += room;
    }
    return 1;
}

int C_MSADPCMEncDec::Decode(const C_WavFileCodecInfo& info, const uint8_t* input, uint8_t* output, uint32_t inputLength,
                            uint32_t outputLength) {
    const uint32_t channels = info.GetChannels();
    // Zero channels or a block too short for its header is skipped as success with nothing
    // written.
    if (channels == 0 || inputLength < info.GetBlockHeaderSize()) return 1;

    struct S_Channel {
        int coef1 = 0, coef2 = 0;
        int64_t delta = 0;
        int sample1 = 0, sample2 = 0;
    };
    // State is rebuilt from each block's header; nothing carries from one block to the next.
    std::vector<S_Channel> state(channels);
    C_Buffer in(input, inputLength);
    for (uint32_t c = 0; c < channels; ++c) {
        uint8_t predictor = 0;
        // The header holds every channel's predictor byte, then every delta, every sample1 and
        // every sample2; the header-size check above lets all these reads succeed.
        in.NextByte(predictor);
        if (predictor >= info.GetCoefCount()) {
            m_lastError =
                StringFormat("MS ADPCM predictor index %u beyond the %u coefficients!", predictor, info.GetCoefCount());
            return 0;
        }
        state[c].coef1 = info.GetCoef1(predictor);
        state[c].coef2 = info.GetCoef2(predictor);
    }
    int16_t v = 0;
    for (auto& s : state) s.delta = (in.NextI16(v), v);
    for (auto& s : state) s.sample1 = (in.NextI16(v), v);
    for (auto& s : state) s.sample2 = (in.NextI16(v), v);

    C_PcmOut out(output, outputLength);
    uint32_t index = 0;
    // sample2 is the older sample and is written first, then sample1, channels interleaved.
    for (auto& s : state) out.Put(index++, static_cast<int16_t>(s.sample2));
    for (auto& s : state) out.Put(index++, static_cast<int16_t>(s.sample1));

    int nibble = 0;
    // Channels take turns nibble by nibble, matching the interleaved output; the loop ends when
    // the output is full or the bytes run out.
    for (uint32_t c = 0; !out.Full(index) && in.NextNibbleHighFirst(nibble); c = (c + 1) % channels) {
        S_Channel& s = state[c];
        const int64_t prediction =
            (static_cast<int64_t>(s.sample1) * s.coef1 + static_cast<int64_t>(s.sample2) * s.coef2) >> 8;
        // The nibble is 4-bit two's complement: 15 becomes -1 and 8 becomes -8.
        const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        const int16_t sample = Saturate16(prediction + signedNibble * s.delta);
        // The step adapts after use and stays within 16..kMsMaxDelta. Example: delta 16 with
        // nibble 0 gives 16 * 230 >> 8 = 14, clamped back to 16.
        s.delta = std::clamp<int64_t>((s.delta * kMsAdaptation[nibble]) >> 8, 16, kMsMaxDelta);
        s.sample2 = s.sample1;
        s.sample1 = sample;
        out.Put(index++, sample);
    }
    return 1;
}

int C_DVIADPCMCodec::Decode(const C_WavFileCodecInfo& info, const uint8_t* input, uint8_t* output, uint32_t inputLength,
                            uint32_t outputLength) {
    const uint32_t channels = info.GetChannels();
    if (channels == 0 || inputLength < info.GetBlockHeaderSize()) return 1;

    std::vector<S_ImaAdpcmChannel> state(channels);
    C_Buffer in(input, inputLength);
    C_PcmOut out(output, outputLength);
    for (uint32_t c = 0; c < channels; ++c) {
        int16_t sample = 0;
        uint8_t stepIndex = 0, reserved = 0;
        // Each channel's 4 header bytes are read in order; the header-size check lets these reads
        // succeed.
        in.NextI16(sample);
        in.NextByte(stepIndex);
        in.NextByte(reserved);
        // A step index above kImaMaxStepIndex is refused rather than used.
        if (stepIndex > kImaMaxStepIndex) {
            m_lastError = StringFormat("IMA ADPCM step index %u above %d!", stepIndex, kImaMaxStepIndex);
            return 0;
        }
        state[c] = {sample, stepIndex};
        // The header sample is output frame 0 for channel c.
        out.Put(c, sample);
    }

    // After the header sample each channel gets 8 samples per group. Example: 505 per block gives
    // 504 / 8 = 63 groups.
    const uint32_t groups = (info.GetSamplesPerBlock() - 1u) / 8u;
    for (uint32_t g = 0; g < groups; ++g) {
        for (uint32_t c = 0; c < channels; ++c) {
            // Each channel's group takes 4 bytes, read low nibble first. A short group or full
            // output ends the block as success. Example: stereo, g = 0, c = 1, k = 0 writes index
            // 3.
            if (in.Left() < 4 || out.Full((1 + 8 * g) * channels + c)) return 1;
            for (uint32_t k = 0; k < 8; ++k) {
                int nibble = 0;
                in.NextNibbleLowFirst(nibble);
                out.Put((1 + 8 * g + k) * channels + c, ImaAdpcmDecodeSample(state[c], static_cast<uint8_t>(nibble)));
            }
        }
    }
    return 1;
}
