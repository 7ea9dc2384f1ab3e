/*
 * Codes stereo sample runs into a byte stream, one channel at a time, and interleaves the results
 * in blocks of up to kBlockPairs pairs. Each channel is coded with C_ADPCMEncDec and decoded back
 * again. Every block opens with a header holding both channels' step indices and their first
 * decoded pair. EncodeRun appends to m_stream, records the decoded pairs in m_decoded so they
 * match what was written, and moves m_position forward. A run that ends on an event closes with a
 * pair header carrying that event and the run's last raw pair from m_work, which holds samples
 * interleaved left, right.
 */
#include "audio/SamFile.h"

#include <algorithm>

#include "audio/ADPCMEncDec.h"
#include "audio/StreamFileIO.h"
#include "audio/WavData.h"

namespace {

constexpr uint32_t kBlockPairs = 1024;

// One channel coded and decoded back: its codes (one per sample), the step index at the start of
// each block of pairs and its decoded samples.
struct S_Channel {
    std::vector<uint8_t> codes;
    std::vector<uint8_t> steps;
    std::vector<uint16_t> back;
};

S_Channel CodeChannel(const std::vector<uint16_t>& samples) {
    const auto n = static_cast<uint32_t>(samples.size());
    // Flag 2 makes Init turn off both lead-in and end sequence, so the encoded size is n / 2 + 4
    // bytes and code k belongs to sample k.
    constexpr int kNoEndSequence = 2;
    C_ADPCMEncDec codec(12, 64);
    std::vector<uint8_t> out(codec.GetEncodedSize(n, kNoEndSequence));
    const uint32_t bytes = codec.EncodeFrom(samples.data(), 0, 0, n, out.data(), static_cast<uint32_t>(out.size()),
                                            kNoEndSequence, nullptr);
    S_Channel c;
    const uint8_t* log = codec.GetCodeLog();
    C_ADPCMEncDec decoder(12, 64);
    std::vector<uint16_t> back(2 * size_t{bytes});
    // Decode gets room for two samples per coded byte and answers bytes, halved to a sample count.
    // The min with n drops the padding codes that round the stream up to a multiple of four: for n
    // = 5, eight codes decode and five stay.
    const uint32_t got = decoder.Decode(out.data(), bytes, back.data(), static_cast<uint32_t>(2 * back.size()), nullptr) / 2;
    const uint32_t m = std::min(got, n);
    back.resize(m);
    c.back = std::move(back);
    c.steps.assign((m + kBlockPairs - 1) / kBlockPairs, 0);
    // Without a code log every block's step stays 0.
    for (uint32_t k = 0; log && k < m; k += kBlockPairs) c.steps[k / kBlockPairs] = log[k];
    c.codes.resize(m);
    // Even codes sit in the high nibble and odd ones in the low, the order GetCode reads them in.
    for (uint32_t k = 0; k < m; ++k) c.codes[k] = static_cast<uint8_t>((out[k / 2] >> (k % 2 ? 0 : 4)) & 15);
    return c;
}

}  // namespace

C_SamFile::C_SamFile() : C_EamFile("WSAM", 41, 2) {}

bool C_SamFile::PrepareSource(I_WavData* sound) { return PrepareStereoSource(sound); }

void C_SamFile::EncodeRun(uint32_t first, uint32_t count, int event) {
    // When an event closes the run, its last pair is not coded but written raw in the pair header
    // below.
    const uint32_t coded = event >= 0 ? count - 1 : count;
    if (coded > 0) {
        // One channel's samples at a time.
        std::vector<uint16_t> samples(coded);
        auto code = [&](size_t channel) {
            // m_work is interleaved, so channel c of sample first + i sits at 2 * (first + i) + c.
            for (uint32_t i = 0; i < coded; ++i) samples[i] = m_work[2 * size_t{first + i} + channel];
            return CodeChannel(samples);
        };
        const S_Channel l = code(0), r = code(1);
        samples = {};
        // If either channel decoded short, only the pairs both channels have are written.
        const auto m = static_cast<uint32_t>(std::min(l.back.size(), r.back.size()));
        for (uint32_t b = 0; b < m; b += kBlockPairs) {
            const uint32_t n = std::min(kBlockPairs, m - b);
            const uint16_t l0 = l.back[b], r0 = r.back[b];
            // A full block has a two-byte header with low bits 3 on the left step byte. A shorter
            // one has low bits 1 and a third byte, with n - 1 split into two high bits in the
            // right step byte and eight low bits: for n = 300, 299 gives 1 and 43.
            if (n == kBlockPairs) {
                m_stream.push_back(static_cast<uint8_t>((l.steps[b / kBlockPairs] & 63) << 2 | 3));
                m_stream.push_back(static_cast<uint8_t>((r.steps[b / kBlockPairs] & 63) << 2));
            } else {
                m_stream.push_back(static_cast<uint8_t>((l.steps[b / kBlockPairs] & 63) << 2 | 1));
                m_stream.push_back(static_cast<uint8_t>((r.steps[b / kBlockPairs] & 63) << 2 | (((n - 1) >> 8) & 3)));
                m_stream.push_back(static_cast<uint8_t>(n - 1));
            }
            // The block's first pair is stored as decoded 12-bit values: the two low nibbles
            // together, then the high eight bits of each. That pair's codes are therefore not
            // written, and the codes start at b + 1.
            m_stream.push_back(static_cast<uint8_t>((l0 & 15) << 4 | (r0 & 15)));
            m_stream.push_back(static_cast<uint8_t>(l0 >> 4));
            m_stream.push_back(static_cast<uint8_t>(r0 >> 4));
            for (uint32_t k = b + 1; k < b + n; ++k) m_stream.push_back(static_cast<uint8_t>(l.codes[k] << 4 | r.codes[k]));
            for (uint32_t k = b; k < b + n; ++k) {
                m_decoded.push_back(l.back[k]);
                m_decoded.push_back(r.back[k]);
            }
        }
    }
    if (event >= 0) {
        // The event's pair is the run's last one, at first + count - 1.
        const size_t at = 2 * size_t{first + count - 1};
        WritePairHeader(event, m_work[at], m_work[at + 1]);
        m_decoded.push_back(m_work[at]);
        m_decoded.push_back(m_work[at + 1]);
    }
    // max keeps the position from ever moving back when a run starts before earlier output.
    m_position = std::max(m_position, first + count);
}

void C_SamFile::WriteBlockHeader(int event, uint16_t sample) {
    // Only the top 12 bits of the sample are kept, and the same value goes to both channels.
    const auto value = static_cast<uint16_t>(sample >> 4);
    WritePairHeader(event, value, value);
}

void C_SamFile::WritePairHeader(int event, uint16_t left, uint16_t right) {
    const uint16_t value = EventValueOf(event);
    // Bit 0 of the first byte is cleared and bit 1 set, whereas block headers set bit 0, so the
    // low bit of the event value is lost. The pair follows in the same three-byte packing as a
    // block's first pair.
    m_stream.push_back(static_cast<uint8_t>((value & 0xFE) | 2));
    m_stream.push_back(static_cast<uint8_t>(value >> 8));
    m_stream.push_back(static_cast<uint8_t>((left & 15) << 4 | (right & 15)));
    m_stream.push_back(static_cast<uint8_t>(left >> 4));
    m_stream.push_back(static_cast<uint8_t>(right >> 4));
}
