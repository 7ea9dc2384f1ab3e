/*
 * Writes the two-channel MDPCM container. Stereo sources feed `EncodeRun`, where one codec per
 * channel codes the same run, and each pair of matching frames is merged into one item. Uncoded
 * stretches go through `WriteRawRun` and `WriteRawSegment`, which split pairs into raw items with
 * `WriteStereoRaw`. Every decoded pair is appended to `m_decoded`, and `m_lastDecoded` and
 * `m_lastRight` carry the last pair into the next run's prediction. `WriteData` lets the base
 * class write all items, then puts the inner header in front of them.
 */
#include "audio/formats/SmmFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/formats/StreamFileIO.h"
#include "audio/model/WavData.h"

namespace {

constexpr uint8_t kRaw = 3, kRawEvent = 4;
// A raw item stores its pair count as n - 1 in one byte, so one item holds at most 256 pairs.
constexpr uint32_t kMaxRun = 256;
// The tag is 4 bytes, the seven u16 fields are 14 and the u32 count is 4: 4 + 14 + 4 = 22.
constexpr uint32_t kInnerHeaderSize = 22;
// Samples per channel coded, decoded back and written at a time (whole long frames).
constexpr uint32_t kPieceSamples = 16 * 1024;

}  // namespace

C_SmmFile::C_SmmFile() : C_MdmFile("WSMM", "WSMM") { m_channels = 2; }

bool C_SmmFile::PrepareSource(I_WavData* sound) { return PrepareStereoSource(sound); }

C_SmmFile::Pair C_SmmFile::PairAt(uint32_t index) const {
    // Indexes past the sound yield the fill value in both channels, so frames and runs reaching
    // beyond the end are padded.
    if (index >= m_count) return {m_fillValue, m_fillValue};
    return {StereoWordAt(index, 0), StereoWordAt(index, 1)};
}

void C_SmmFile::PutPair(uint16_t left, uint16_t right) {
    m_decoded.push_back(left);
    m_decoded.push_back(right);
    // The next run or pause starts predicting from this pair.
    m_lastDecoded = left;
    m_lastRight = right;
}

bool C_SmmFile::WriteData() {
    // The right channel's carried value starts each write from the fill value.
    m_lastRight = m_fillValue;
    if (!C_MdmFile::WriteData()) return false;
    std::vector<uint8_t> header;
    LeWriter w(header);
    std::string tag = "WSPC";
    w.Tag(tag);
    // The last field is the bandwidth. For example, rate 22050 gives trunc(11025 x 0.85) =
    // trunc(9371.25) = 9371.
    for (uint16_t v : {uint16_t{99}, uint16_t{kInnerHeaderSize}, uint16_t{2}, uint16_t{12}, uint16_t{4},
                       static_cast<uint16_t>(m_rate), static_cast<uint16_t>(std::trunc(m_rate / 2.0 * 0.85))})
        w.U16(v);
    w.U32(m_count);
    // This is inserted only after the base class has written every item, so the header precedes
    // them.
    m_stream.insert(m_stream.begin(), header.begin(), header.end());
    return true;
}

void C_SmmFile::BuildHeader(S_MpmHeader& h) {
    C_MdmFile::BuildHeader(h);
    h.channels = 2;
}

void C_SmmFile::EncodeRun(uint32_t first, uint32_t count, int event) {
    const int L = m_longLength, S = m_shortLength;
    // Both channels are coded a piece of whole long frames at a time (the last piece takes the
    // rest) into buffers of their own, then decoded back and written together.
    const uint32_t piece = std::max<uint32_t>(1, kPieceSamples / static_cast<uint32_t>(L)) * static_cast<uint32_t>(L);
    std::unique_ptr<C_MDPCMEncDec> coders[2] = {CreateCodec(), CreateCodec()};
    const uint32_t room = coders[0]->GetEncodedSizeBound(L, S, std::min(count, 2 * piece), 0, 0);
    std::vector<uint8_t> coded[2] = {std::vector<uint8_t>(room), std::vector<uint8_t>(room)};
    uint16_t previous[2] = {m_lastDecoded, m_lastRight};
    bool begun = true;
    for (int c = 0; c < 2; ++c)
        // Each piece moves the output to the start of its channel's buffer, which holds any piece.
        begun = coders[c]->BeginEncode(L, S, count, coded[c].data(), UINT32_MAX, 0, previous[c]) && begun;
    // This is the number of run samples covered by long frames. Past it the coder writes short
    // frames.
    const uint64_t longEnd = uint64_t{coders[0]->LongFrames()} * static_cast<uint32_t>(L);
    std::unique_ptr<C_MDPCMEncDec> decoder = CreateCodec();
    std::vector<uint16_t> words, decoded[2];
    uint32_t done = 0;  // pairs written
    bool stopped = !begun;
    for (uint32_t sent = 0; !stopped && sent < count;) {
        uint32_t n = std::min(piece, count - sent);
        // A piece that would cross into the short-frame tail takes the rest of the run, so the
        // tail is coded in one piece.
        if (sent + uint64_t{n} > longEnd) n = count - sent;
        uint32_t bytes[2] = {};
        words.resize(n);
        for (int c = 0; c < 2; ++c) {
            for (uint32_t i = 0; i < n; ++i) {
                const Pair p = PairAt(first + sent + i);
                words[i] = c == 0 ? p.first : p.second;
            }
            coders[c]->MoveOutput(coded[c].data());
            if (!coders[c]->EncodeMore(words.data(), n)) stopped = true;  // never: the pieces are whole frames
            bytes[c] = sent + n == count ? coders[c]->FinishEncode() : coders[c]->OutputBytes();
        }
        sent += n;
        if (stopped) break;
        // The piece's frames, each channel decoded from the value the piece before ended on.
        const uint32_t held = std::min(bytes[0], bytes[1]);
        uint32_t samples = 0;
        for (uint32_t end = 0; end < held;) {
            const uint32_t frame = (coded[0][end] & 1) ? static_cast<uint32_t>(L) : static_cast<uint32_t>(S);
            if (end + 1 + frame > held) break;
            samples += frame;
            end += 1 + frame;
        }
        const uint32_t want = std::min(samples, count - done);
        for (int c = 0; c < 2; ++c) {
            decoded[c].assign(want, 0);
            // Each channel decodes from the value its previous piece ended on.
            decoder->Decode(L, S, coded[c].data(), held, decoded[c].data(), want, previous[c], nullptr);
        }
        uint32_t at = 0, k = 0;
        while (done < count && at < held) {
            const uint8_t left = coded[0][at], right = coded[1][at];
            const int n = (left & 1) ? L : S;
            const uint32_t frameBytes = 1 + static_cast<uint32_t>(n);
            // The two channels must agree on frame length, and the frame must fit in both outputs.
            // Otherwise the run stops here.
            if ((right & 1) != (left & 1) || at + frameBytes > bytes[0] || at + frameBytes > bytes[1]) {
                stopped = true;
                break;
            }
            const bool firstFrame = done == 0, lastFrame = done + static_cast<uint32_t>(n) >= count;
            // The run's event rides on its last frame or its first, depending on
            // `m_eventOnLastFrame`.
            const bool carries = event >= 0 && (m_eventOnLastFrame ? lastFrame : firstFrame);
            const uint16_t l0 = decoded[0][k], r0 = decoded[1][k];
            // Bits 1-4 of the left frame's first byte are its step code, moved to bits 3-6 beside
            // the item code.
            m_stream.push_back(static_cast<uint8_t>(FrameCode(left & 1, carries) | ((left >> 1) & 15) << 3));
            m_stream.push_back(static_cast<uint8_t>(((l0 >> 3) & 1) << 7 | ((r0 >> 3) & 1) << 6 | ((right >> 1) & 15)));
            m_stream.push_back(static_cast<uint8_t>(l0 >> 4));
            m_stream.push_back(static_cast<uint8_t>(r0 >> 4));
            if (carries) WriteEventData(event);
            const uint8_t* codes[2] = {coded[0].data() + at + 1, coded[1].data() + at + 1};
            // Code 0 is skipped because the frame's first sample is written whole above. For
            // example, n = 16 gives groups from 1 (codes 1-8) and 9 (codes 9-15). The second
            // group's eighth magnitude byte stays 0, but all 8 bytes are written.
            for (int g = 1; g < n; g += 8) {
                uint8_t signs[2] = {}, magnitudes[8] = {};
                for (int i = 0; i < 8 && g + i < n; ++i) {
                    for (int c = 0; c < 2; ++c) {
                        const auto code = static_cast<int8_t>(codes[c][g + i]);
                        if (code < 0) signs[c] = static_cast<uint8_t>(signs[c] | 1 << i);
                        const int magnitude = (code < 0 ? -code : code) & 15;
                        magnitudes[i] = static_cast<uint8_t>(magnitudes[i] | (c == 0 ? magnitude << 4 : magnitude));
                    }
                }
                m_stream.insert(m_stream.end(), {signs[0], signs[1]});
                m_stream.insert(m_stream.end(), magnitudes, magnitudes + 8);
            }
            // Pairs past the run's count belong to padding and are not recorded as decoded.
            for (int i = 0; i < n && done < count; ++i, ++done, ++k) PutPair(decoded[0][k], decoded[1][k]);
            at += frameBytes;
        }
        // The next piece decodes from the last pair written.
        if (k > 0) previous[0] = decoded[0][k - 1], previous[1] = decoded[1][k - 1];
    }
    m_position = std::max(m_position, first + count);
}

void C_SmmFile::WriteStereoRaw(const std::vector<Pair>& pairs, int event) {
    for (size_t at = 0; at < pairs.size(); at += kMaxRun) {
        const size_t n = std::min<size_t>(kMaxRun, pairs.size() - at);
        // Only the final item carries the event. For example, 300 pairs become items of 256 and
        // 44, and the event goes in the second.
        const int carried = at + n == pairs.size() ? event : -1;
        m_stream.push_back(Code(carried >= 0 ? kRawEvent : kRaw));
        m_stream.push_back(static_cast<uint8_t>(pairs[at].first >> 4));
        m_stream.push_back(static_cast<uint8_t>(pairs[at].second >> 4));
        if (carried >= 0) WriteEventData(carried);
        m_stream.push_back(static_cast<uint8_t>(n - 1));
        for (size_t i = 1; i < n; ++i) {
            m_stream.push_back(static_cast<uint8_t>(pairs[at + i].first >> 4));
            m_stream.push_back(static_cast<uint8_t>(pairs[at + i].second >> 4));
        }
        // The file keeps only the top 8 bits of each 12-bit sample, so the decoded pair drops the
        // low 4.
        for (size_t i = 0; i < n; ++i)
            PutPair(static_cast<uint16_t>(pairs[at + i].first >> 4 << 4),
                    static_cast<uint16_t>(pairs[at + i].second >> 4 << 4));
    }
}

void C_SmmFile::WriteRawRun(uint32_t first, uint32_t count, int event) {
    std::vector<Pair> pairs;
    for (uint32_t i = 0; i < count; ++i) pairs.push_back(PairAt(first + i));
    WriteStereoRaw(pairs, event);
    m_position = std::max(m_position, first + count);
}

void C_SmmFile::WriteRawSegment(uint32_t first, uint32_t length, bool last) {
    const uint32_t end = first + length;
    uint32_t b = first;
    bool opening = true;
    // `pieces` consumes pairs from `b` up to `upTo` and writes them as raw items carrying `event`.
    auto pieces = [&](uint32_t upTo, int event, bool closing) {
        std::vector<Pair> pairs;
        for (; b < upTo; ++b) pairs.push_back(PairAt(b));
        // The segment's first run starts halfway between the pair before it and its own first.
        if (opening && !pairs.empty()) {
            pairs[0] = {static_cast<uint16_t>((m_lastDecoded + pairs[0].first) >> 1),
                        static_cast<uint16_t>((m_lastRight + pairs[0].second) >> 1)};
            opening = false;
        }
        // At the end of the sound the chip glides to the mid value.
        if (closing) {
            const Pair lastPair = pairs.empty() ? Pair{m_lastDecoded, m_lastRight} : pairs.back();
            pairs.push_back({static_cast<uint16_t>((lastPair.first + 2047) >> 1),
                             static_cast<uint16_t>((lastPair.second + 2047) >> 1)});
            pairs.push_back({2047, 2047});
        }
        // Taking one more pair advances `b` past the segment's end.
        if (pairs.size() == 1) pairs.push_back(PairAt(b++));  // a run holds two pairs at least
        if (!pairs.empty()) WriteStereoRaw(pairs, event);
    };
    for (int event : EventsIn(first, end)) {
        // Each event closes a piece that includes the event's own pair. An event before `b` is
        // moved to `b`.
        const uint32_t e = std::max(m_entries[static_cast<size_t>(event)].position, b);
        pieces(e + 1, event, false);
    }
    pieces(end, -1, last);
    m_position = std::max(m_position, b);
}

void C_SmmFile::WriteMarker(uint8_t type, uint16_t length, int event) {
    C_MdmFile::WriteMarker(type, length, event);
    // The family's pause holds the left value in both words: the right channel holds its own.
    for (size_t i = m_decoded.size() - 2 * size_t{length}; i < m_decoded.size(); i += 2) m_decoded[i + 1] = m_lastRight;
}
