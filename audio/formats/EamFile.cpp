/*
 * Writes the enhanced ADPCM item stream. WriteData walks the segment records in order, sending
 * coded audio through EncodeAudioSegment and EncodeRun and silence through WriteSilenceSegment. A
 * single entry cursor hands each event to the item that sits on its position. EncodeRun codes each
 * run with a fresh codec and decodes it back with a second one, a piece at a time. WriteCodedPiece
 * repacks the coder's units into items, and Emit records every decoded-back word. m_lastDecoded,
 * m_before and m_lastStep carry the decoder's state from one item to the next, so runs must be
 * written in stream order.
 */
#include "audio/formats/EamFile.h"

#include <algorithm>

#include "audio/codecs/adpcm/EnhancedADPCMCodec.h"

namespace {

constexpr uint32_t kCodesPerFrame = 64;
// A silence word holds a 12-bit count, so longer silences are split into several words of at most
// this many samples.
constexpr uint32_t kMaxSilenceWord = 4095;
// Coder frames (4097 samples each) coded, decoded back and written at a time.
constexpr uint32_t kFramesPerPiece = 16;

}  // namespace

// The one tag serves as both container tags; the format id and codec kind 2 are what the container
// reports after loading.
C_EamFile::C_EamFile(const char* tag, int formatId, uint16_t channels) : C_MpmFile(tag, tag, 0) {
    m_formatIdAfterLoad = formatId;
    m_codecKindAfterLoad = 2;
    m_channels = channels;
}

C_EamFile::~C_EamFile() = default;

// Virtual so a subclass can swap the codec; EncodeRun creates two of them for every run, one to
// code and one to decode back.
std::unique_ptr<C_EnhancedADPCMCodec> C_EamFile::CreateEnhancedCodec() {
    return std::make_unique<C_EnhancedADPCMCodec>(12, 1, 1);
}

// Starts from the MPM header and overrides only the channels, both bit widths (taken from
// m_sampleBits) and the stream coding field.
void C_EamFile::BuildHeader(S_MpmHeader& h) {
    C_MpmFile::BuildHeader(h);
    h.channels = m_channels;
    h.codedBits = m_sampleBits;
    h.sourceBits = m_sampleBits;
    h.streamCoding = 3;
}

uint16_t C_EamFile::EventValueOf(int event) const {
    const S_McmdEntry& e = m_entries[static_cast<size_t>(event)];
    // Worked: first 0x12, second 0x05 gives (0x12 << 8) | 0x14 = 0x1214. The mask drops any sub
    // bits shifted past bit 7, and the low two bits are always 0, which leaves room for
    // WriteBlockHeader's kind bits.
    return static_cast<uint16_t>((e.first << 8) | ((e.second << 2) & 0xFF));
}

bool C_EamFile::WriteData() {
    // Every piece of writer state is reset, so repeated saves start from the same decoder state:
    // the fill value and step 0.
    m_stream.clear();
    m_decoded.clear();
    m_position = 0;
    m_entryCursor = 0;
    m_lastDecoded = m_before = m_fillValue;
    m_lastStep = 0;
    for (const S_SegmentRecord& r : m_records) {
        if (r.kind == kCodedAudio) EncodeAudioSegment(r.first, r.length);
        else if (r.kind == kSilence) WriteSilenceSegment(r.first, r.length);
        // Uncoded audio has no item in this stream.
    }
    // Events past the last sample still reach the chip, as silence events.
    while (m_entryCursor < m_entries.size()) WriteBlockHeader(static_cast<int>(m_entryCursor++), m_silenceSample);
    // The two zero bytes form the u16 0 that ends the stream.
    m_stream.push_back(0);
    m_stream.push_back(0);
    return true;
}

void C_EamFile::EncodeAudioSegment(uint32_t first, uint32_t length) {
    const uint32_t end = first + length;
    // Events before this segment (in skipped uncoded audio) ride on its start.
    uint32_t p = first;
    // Worked: segment [100, 200) with events at 50 and 150. The first event gets at = 100, so
    // EncodeRun(100, 1, e0) codes nothing and puts sample 100 in its block header, leaving p =
    // 101. The second event calls EncodeRun(101, 50, e1), which codes 101 ... 149 and carries 150,
    // leaving p = 151. The tail EncodeRun(151, 49, -1) follows.
    while (m_entryCursor < m_entries.size() && m_entries[m_entryCursor].position < end) {
        const uint32_t at = std::max(m_entries[m_entryCursor].position, p);
        const int event = static_cast<int>(m_entryCursor++);
        if (at < p || at >= end) continue;
        EncodeRun(p, at - p + 1, event);
        p = at + 1;
        if (p >= end) break;
    }
    // Further events on the segment's last sample were taken by the loop's last piece.
    while (m_entryCursor < m_entries.size() && m_entries[m_entryCursor].position < end)
        WriteBlockHeader(static_cast<int>(m_entryCursor++), m_silenceSample);
    if (p < end) EncodeRun(p, end - p, -1);
}

void C_EamFile::EncodeRun(uint32_t first, uint32_t count, int event) {
    // With an event, the block header carries the run's last sample, so one fewer sample is coded;
    // a one-sample run with an event codes nothing.
    const uint32_t coded = event >= 0 ? count - 1 : count;
    if (coded > 0) {
        // Both coders take the decoder's state before any word of the run is emitted.
        std::unique_ptr<C_EnhancedADPCMCodec> codec = CreateEnhancedCodec();
        BeforeRun(*codec);
        std::unique_ptr<C_EnhancedADPCMCodec> decoder = CreateEnhancedCodec();
        BeforeRun(*decoder);
        // The decoder takes the carried state first and is then Reset, before any piece is
        // decoded.
        decoder->Reset();
        // The coder is told the whole run's code count before its first piece.
        codec->BeginPieces(coded, 0);
        // The run is coded, decoded back and written a few frames at a time.
        std::vector<uint8_t> out(codec->PieceBytes(kFramesPerPiece));
        std::vector<uint8_t> steps(codec->PieceCodes(kFramesPerPiece));
        std::vector<uint16_t> back(steps.size());
        std::vector<uint16_t> read;
        for (uint32_t done = 0; done < coded;) {
            const uint32_t codes = codec->PieceCodes(kFramesPerPiece);
            const uint32_t pieceBytes = codec->PieceBytes(kFramesPerPiece);
            // RunAt returns the words where they lie, or reads them into `read`.
            const bool ok = codec->EncodePiece(RunAt(first + done, codes, read), kFramesPerPiece, out.data(),
                                               static_cast<uint32_t>(out.size()), steps.data());
            // On failure, only the bytes the codec managed to write are decoded back and written.
            const uint32_t bytes = ok ? pieceBytes : codec->PieceWritten();
            // Codes the decoder leaves unwritten read as the fill value.
            std::fill_n(back.begin(), codes, m_fillValue);
            // The decoded-back words, not the source samples, become each item's `previous` and
            // the emitted words, since they are what the stream plays.
            decoder->DecodePiece(out.data(), bytes, back.data(), codes);
            WriteCodedPiece(*codec, out.data(), bytes, steps.data(), back.data(), codes);
            if (!ok) break;  // never: every sample has a code and the piece buffer fits the piece
            done += codes;
        }
    }
    if (event >= 0) {
        const uint16_t sample = SampleAt(first + count - 1);
        // The header sample is left-aligned to 16 bits (0x7FF becomes 0x7FF0), while Emit records
        // it at 12 bits.
        WriteBlockHeader(event, static_cast<uint16_t>(m_sampleBits < 16 ? sample << (16 - m_sampleBits) : sample));
        Emit(sample);
    }
    // max keeps the position from moving back when a run ends earlier than one already written.
    m_position = std::max(m_position, first + count);
}

// Each coder unit is a 2-byte head followed by segments of header bytes and one code per byte. The
// unit's first code c stands for the sample whose decoded value is `previous` and whose step goes
// into the item header; the unit's own codes follow at c + 1 onward.
void C_EamFile::WriteCodedPiece(const C_EnhancedADPCMCodec& codec, const uint8_t* out, uint32_t bytes,
                                const uint8_t* steps, const uint16_t* back, uint32_t coded) {
    const int headerBytes = codec.SegmentHeaderBytes();
    uint32_t b = 0, c = 0;
    while (b < bytes && c < coded) {
        const uint8_t v = out[b];
        // Low bits 3 mark a group. Head byte 0x0F gives 0x0F / 4 + 1 = 4 frames, which is 256
        // codes; a non-group byte over 4 is the code count, so 0x51 gives 20.
        const bool group = (v & 3) == 3;
        const uint32_t frames = group ? v / 4u + 1 : 0;
        const uint32_t codes = group ? frames * kCodesPerFrame : v / 4u;
        const uint16_t previous = back[c];
        WriteItemHeader(group, group ? frames : codes, previous, steps[c]);
        Emit(previous);
        // Worked: a 2-frame group with a one-byte segment header takes 2 + 2 × (1 + 64) = 132
        // bytes.
        const uint32_t unitBytes = group ? 2 + frames * (headerBytes + kCodesPerFrame) : 2 + headerBytes + codes;
        if (b + unitBytes > bytes || c + 1 + codes > coded) break;  // never: the codec wrote whole units
        for (uint32_t f = 0; f < (group ? frames : 1); ++f) {
            const uint8_t* segment = out + b + 2 + f * (headerBytes + kCodesPerFrame);
            const uint32_t n = group ? kCodesPerFrame : codes;
            m_stream.insert(m_stream.end(), segment, segment + headerBytes);
            // Codes go two to a byte, high nibble first; an odd last code gets a zero low nibble.
            for (uint32_t i = 0; i < n; i += 2) {
                const uint8_t high = segment[headerBytes + i] & 15;
                const uint8_t low = i + 1 < n ? segment[headerBytes + i + 1] & 15 : 0;
                m_stream.push_back(static_cast<uint8_t>(high << 4 | low));
            }
        }
        for (uint32_t i = 1; i <= codes; ++i) Emit(back[c + i]);
        c += 1 + codes;
        b += unitBytes;
        // The step after the unit's last code is carried for the next item.
        m_lastStep = steps[c - 1];
    }
}

void C_EamFile::WriteItemHeader(bool group, uint32_t count, uint16_t previous, int stepIndex) {
    // The step index sits in bits 2-7, with the item kind in bits 0-1.
    m_stream.push_back(static_cast<uint8_t>((stepIndex & 63) << 2 | (group ? 3 : 1)));
    // Only the low 6 bits of the count are kept; for a group this is frames - 1. Worked: previous
    // 0x7AC puts (0x1EB & 3) = 3 in bits 6-7 and 0x7A in byte 2; its bits 0-1 are not stored.
    m_stream.push_back(static_cast<uint8_t>(((group ? count - 1 : count) & 63) | ((previous >> 2) & 3) << 6));
    m_stream.push_back(static_cast<uint8_t>(previous >> 4));
}

void C_EamFile::WriteBlockHeader(int event, uint16_t sample) {
    const uint16_t value = EventValueOf(event);
    // Clearing bit 0 and setting bit 1 marks the block-header kind, 2.
    PutWord(static_cast<uint16_t>((value & 0xFFFE) | 2));
    PutWord(sample);
}

// A silence is split at each event: the silent samples before it go out as silence words, then a
// block header whose m_silenceSample stands for the event's own sample.
void C_EamFile::WriteSilenceSegment(uint32_t first, uint32_t length) {
    const uint32_t end = first + length;
    uint32_t p = first;
    while (m_entryCursor < m_entries.size() && m_entries[m_entryCursor].position < end) {
        const uint32_t at = std::max(m_entries[m_entryCursor].position, p);
        // When the event falls on p, the length is 0 and nothing is written.
        WriteSilenceRun(at - p);
        WriteBlockHeader(static_cast<int>(m_entryCursor++), m_silenceSample);
        p = at;
        // The block header stands for the silent sample at the event (the chip plays its
        // sample); a second event on the silence's last sample has none left to take.
        if (p < end) {
            // The event's sample is emitted at the container's width: 0x8000 >> 4 = 0x800 for 12
            // bits.
            Emit(static_cast<uint16_t>(m_silenceSample >> (16 - m_sampleBits)));
            ++p;
        }
    }
    WriteSilenceRun(end - p);
    m_position = std::max(m_position, end);
}

void C_EamFile::WriteSilenceRun(uint32_t length) {
    // A zero-length run returns before the state reset, so the decoder's state survives an empty
    // silence.
    if (length == 0) return;
    for (uint32_t left = length; left > 0;) {
        // Worked: 5000 samples go out as words for 4095 and 905.
        const uint32_t piece = std::min(left, kMaxSilenceWord);
        const uint16_t word = SilenceWord(piece);
        PutWord(word);
        left -= piece;
    }
    for (uint32_t i = 0; i < length; ++i) PutDecoded(m_fillValue);
    m_lastDecoded = m_before = m_fillValue;
    m_lastStep = 0;
}

// The previous last sample moves into m_before, keeping two samples of history.
void C_EamFile::Emit(uint16_t word) {
    PutDecoded(word);
    m_before = m_lastDecoded;
    m_lastDecoded = word;
}
