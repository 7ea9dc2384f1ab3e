/*
 * Writes the plain-sample packings of the MPM container. PrepareSource keeps either a sound that
 * can be read in pieces or a 16-bit copy, and AdjustTo (through AdjustChannels) brings it to one
 * or two channels as m_work. For the byte and 16-bit forms, WriteData keeps only the end mark;
 * StreamBytes, WriteStream, DecodedWords and WriteDecoded then code each source piece as it is
 * written, through the virtual WriteSample and DecodedWord, so the sizes and bytes come from the
 * same words. WP10 builds its whole stream and decoded words in WriteData and leaves m_fromSource
 * false, so the container's own writers send them.
 */
#include "audio/formats/PcmContainerFiles.h"

#include <algorithm>
#include <utility>

#include "audio/formats/StreamFileIO.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"
#include "platform/SafeReplace.h"

namespace {
// 0x80 opens the end mark and every WP10 event mark, so Pc8Byte never yields it and PackGroup
// never puts it in a group's first byte.
constexpr uint8_t kEndMark[3] = {0x80, 0x00, 0x00};
constexpr uint8_t kMarkByte = 0x80;
}  // namespace

C_Pc8File::C_Pc8File(int formatId, const char* tag) : C_MpmFile(tag, tag, 1) {
    m_formatIdAfterLoad = formatId;
    m_codecKindAfterLoad = 0;
    m_codingCode = 8;
}

C_Pc8File::~C_Pc8File() {
    if (m_copy) m_copy->Release();
}

bool C_Pc8File::PrepareSource(I_WavData* sound) {
    // A copy from an earlier preparation is released before deciding again, so repeated calls hold
    // at most one copy.
    if (m_copy) m_copy->Release();
    m_copy = nullptr;
    // A sound that may be read in pieces is not copied (AdjustTo reads it).
    m_source = CanReadInPieces(sound) ? sound : nullptr;
    return m_source || CopySource(sound);
}

bool C_Pc8File::CopySource(I_WavData* sound) {
    m_copy = sound->ConvertFormat(16, 16, 1, nullptr);
    if (!m_copy) return false;
    m_rate = m_copy->GetWavInfo()->GetSampleRate();
    return true;
}

bool C_Pc8File::AdjustTo(uint16_t channels) {
    // std::exchange clears m_source, so a later AdjustTo works from m_copy alone; if reading in
    // pieces fails, the sound is copied after all and handled like any other.
    if (I_WavData* source = std::exchange(m_source, nullptr)) {
        // A mono sound: two channels carry each sample twice.
        if (ReadConvertedInPieces(source, 16, 1)) {
            m_channels = channels;
            return true;
        }
        if (!CopySource(source)) return false;
    }
    // Two channels keep a stereo sound's own left and right (the first two of more); only the
    // mono forms mix down.
    if (!m_copy || (channels == 1 && !m_copy->MixToMono()) || (channels == 2 && !m_copy->MonoToStereo())) return false;
    m_channels = channels;
    // m_count counts frames, interleaved words over channels: 1000 stereo words give 500. The copy
    // is released once its words are in m_work.
    m_work = stream_io::SampleWords(m_copy);
    m_count = static_cast<uint32_t>(m_work.size() / channels);
    m_copy->Release();
    m_copy = nullptr;
    return true;
}

void C_Pc8File::BuildHeader(S_MpmHeader& h) {
    C_MpmFile::BuildHeader(h);
    h.coding = 8;
    h.codedBits = 16;
    h.sourceBits = 16;
    h.streamCoding = 5;
}

void C_P16File::BuildHeader(S_MpmHeader& h) {
    C_Pc8File::BuildHeader(h);
    h.coding = 16;
}

uint8_t C_Pc8File::Pc8Byte(int16_t sample) {
    // Division truncates toward zero: 383 gives 1 and -383 gives -1 (0xFF). -32768 gives -128,
    // which is 0x80, so it is written as 0x81 (-127) and a sample byte never starts an end mark.
    const auto b = static_cast<uint8_t>(static_cast<int8_t>(sample / 256));
    return b == 0x80 ? 0x81 : b;
}

int16_t C_Pc8File::Pc8Decoded(uint8_t byte) { return static_cast<int16_t>(static_cast<int8_t>(byte) * 256); }

void C_Pc8File::WriteSample(int16_t sample, std::vector<uint8_t>& out) const { out.push_back(Pc8Byte(sample)); }

void C_P16File::WriteSample(int16_t sample, std::vector<uint8_t>& out) const { LeWriter(out).I16(sample); }

uint8_t C_Lp8File::Lp8Byte(int16_t sample) {
    // INT16_MIN's magnitude is taken as 32767. i is the magnitude over 16, rounded up by bit 3, so
    // 0-2048; four linear pieces with steps of 4, 8, 16 and 32 map it to 0-126, and anything above
    // 2010 becomes 127. Take 1000: 1000 >> 4 = 62, bit 3 is set, so i = 63 and b = 65 / 4 = 16;
    // Lp8Decoded(16) = 16 × 64 = 1024. Since b is at most 127, a negative sample's byte is 0 or
    // 0x81 and above, never 0x80.
    const int m = sample == INT16_MIN ? 32767 : (sample < 0 ? -sample : sample);
    const int i = (m >> 4) + ((m & 8) ? 1 : 0);
    int b;
    if (i > 2010) b = 127;
    else if (i >= 1020) b = (i - 1019) / 32 + 96;
    else if (i >= 253) b = (i - 252) / 16 + 48;
    else if (i < 126) b = (i + 2) / 4;
    else b = (i - 125) / 8 + 32;
    return static_cast<uint8_t>(sample < 0 ? -b : b);
}

int16_t C_Lp8File::Lp8Decoded(uint8_t byte) {
    const auto signedByte = static_cast<int8_t>(byte);
    const int b = signedByte < 0 ? -signedByte : signedByte;
    // Each piece inverts the matching piece of Lp8Byte on the same scale: b = 127 gives 8 × 127 -
    // 509 = 507, which decodes to 507 × 64 = 32448.
    const int c = b >= 96 ? b * 8 - 509 : b >= 48 ? b * 4 - 127 : b < 32 ? b : b * 2 - 32;
    return static_cast<int16_t>(signedByte < 0 ? -c * 64 : c * 64);
}

void C_Lp8File::WriteSample(int16_t sample, std::vector<uint8_t>& out) const { out.push_back(Lp8Byte(sample)); }

void C_Pc8File::PutEndMark() { m_stream.insert(m_stream.end(), kEndMark, kEndMark + 3); }

void C_Pc8File::WriteEndMark() { PutEndMark(); }

bool C_Pc8File::WriteData() {
    // Only the end mark is held: the samples' bytes and decoded-back words are made from the
    // source words as the file is written.
    m_stream.clear();
    m_decoded.clear();
    // m_fromSource switches the four stream methods from the held buffers to coding the source
    // words while the file is written.
    m_fromSource = true;
    WriteEndMark();
    return true;
}

size_t C_Pc8File::StreamBytes() const {
    // The held end mark follows the samples. For WP16, 1000 words make 2000 bytes, and the end
    // mark adds nothing because it is empty there.
    return m_fromSource ? SourceWords() * SampleBytes() + m_stream.size() : C_MpmFile::StreamBytes();
}

bool C_Pc8File::WriteStream(platform::SafeReplace& out) {
    if (!m_fromSource) return C_MpmFile::WriteStream(out);
    std::vector<uint8_t> bytes;
    // The buffer is refilled for each piece and written at once; the end mark is written only
    // after SourcePieces returns true.
    return SourcePieces([&](const uint16_t* words, size_t n) {
               bytes.clear();
               for (size_t i = 0; i < n; ++i) WriteSample(static_cast<int16_t>(words[i]), bytes);
               return out.Write(bytes);
           }) &&
           out.Write(m_stream);
}

size_t C_Pc8File::DecodedWords() const { return m_fromSource ? SourceWords() : C_MpmFile::DecodedWords(); }

bool C_Pc8File::WriteDecoded(platform::SafeReplace& out) {
    if (!m_fromSource) return C_MpmFile::WriteDecoded(out);
    std::vector<uint16_t> decoded;
    return SourcePieces([&](const uint16_t* words, size_t n) {
        decoded.resize(n);
        // The decoded words are what the coded bytes read back as: in WPC8, sample 383 gives 256.
        for (size_t i = 0; i < n; ++i) decoded[i] = DecodedWord(static_cast<int16_t>(words[i]));
        return WriteLeWords(out, decoded.data(), n);
    });
}

void C_P10File::PackGroup(const int16_t values[4], uint8_t out[5]) {
    uint8_t low = 0;
    for (int k = 0; k < 4; ++k) {
        // Division truncates toward zero: -100 gives -1, which decodes to -64. The two low bits of
        // v go into byte 0, sample 0 in bits 7-6, and the rest of v gets its own byte.
        const int v = values[k] / 64;
        low = static_cast<uint8_t>(low | ((v & 3) << (6 - 2 * k)));
        out[1 + k] = static_cast<uint8_t>(v >> 2);
    }
    // A first byte of 0x80 would read as an event mark, so 0xC0 is written instead.
    out[0] = low == kMarkByte ? 0xC0 : low;
}

bool C_P10File::WriteData() {
    m_stream.clear();
    m_decoded.clear();
    // Whole groups of four: five bytes and four words each, the marks and end mark beside.
    const size_t groups = (size_t{m_count} + 3) / 4;
    m_stream.reserve(5 * groups + 3 * m_entries.size() + sizeof kEndMark);
    size_t next = 0;  // next entry to mark
    auto marksUpTo = [&](uint32_t boundary) {
        for (; next < m_entries.size(); ++next) {
            const uint32_t p = m_entries[next].position, r = p % 4;
            // Each event moves to the nearest group boundary: remainders 0 and 1 round down, 2 and
            // 3 round up, so position 5 goes to 4 and position 6 to 8.
            const uint32_t at = r <= 1 ? p - r : p - r + 4;  // the group boundary the event moves to
            // Entries are taken in stored order. The first one whose boundary lies past `boundary`
            // stops the walk and waits, with every entry after it, for a later group.
            if (at > boundary) break;
            m_stream.push_back(kMarkByte);
            m_stream.push_back(static_cast<uint8_t>(kMarkByte | (m_entries[next].second & 0x3F)));
            m_stream.push_back(static_cast<uint8_t>(m_entries[next].first & 0x7F));
        }
    };
    for (uint32_t start = 0; start < m_count; start += 4) {
        marksUpTo(start);
        int16_t values[4];
        for (uint32_t k = 0; k < 4; ++k)
            values[k] = static_cast<int16_t>(SampleAt(std::min(start + k, m_count - 1)));  // the last value repeats
        uint8_t group[5];
        PackGroup(values, group);
        m_stream.insert(m_stream.end(), group, group + 5);
        for (int16_t v : values) m_decoded.push_back(static_cast<uint16_t>((v / 64) * 64));
    }
    // Events whose boundary lies past the last group's start go after the final group, before the
    // end mark.
    marksUpTo(UINT32_MAX);
    WriteEndMark();
    return true;
}
