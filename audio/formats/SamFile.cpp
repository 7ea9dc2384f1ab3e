#include "audio/formats/SamFile.h"

#include <algorithm>
#include <span>
#include <vector>

#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/formats/StreamFileIO.h"
#include "audio/model/WavData.h"

namespace {

constexpr uint32_t kBlockPairs = 1024;
// Blocks of pairs coded, decoded back and written at a time.
constexpr uint32_t kBlocksPerPiece = 64;
constexpr int kNoEndSequence = 2;

// One channel of a run, coded and decoded back as its samples come: each sample's code, the
// step index after it and its decoded sample.
class C_ChannelCoder {
public:
    C_ChannelCoder() {
        m_encoder.Init(0, kNoEndSequence);
        m_decoder.Reset();
    }
    // Codes the next samples; false (nothing more coded) once a sample has no acceptable code.
    bool Code(const uint16_t* samples, uint32_t n, uint8_t* codes, uint8_t* steps, uint16_t* back) {
        for (uint32_t k = 0; k < n; ++k) {
            int code = 0;
            if (!m_encoder.SearchEncode(samples[k], code)) return false;
            codes[k] = static_cast<uint8_t>(code & 15);
            steps[k] = static_cast<uint8_t>(m_encoder.StepIndex());
            back[k] = static_cast<uint16_t>(m_decoder.DecodeSample(code & 15));
            ++m_coded;
        }
        return true;
    }
    uint32_t Coded() const { return m_coded; }

private:
    C_ADPCMEncDec m_encoder{12, 64};
    C_ADPCMEncDec m_decoder{12, 64};
    uint32_t m_coded = 0;
};

}  // namespace

C_SamFile::C_SamFile() : C_EamFile("WSAM", 41, 2) {}

bool C_SamFile::PrepareSource(I_WavData* sound) { return PrepareStereoSource(sound); }

void C_SamFile::EncodeRun(uint32_t first, uint32_t count, int event) {
    const uint32_t coded = event >= 0 ? count - 1 : count;
    if (coded > 0) {
        // Both channels go on from piece to piece; a piece is whole blocks but for the last.
        C_ChannelCoder coders[2];
        constexpr uint32_t kPiece = kBlocksPerPiece * kBlockPairs;
        const uint32_t room = std::min(coded, kPiece);
        std::vector<uint16_t> samples(room), read, back[2] = {std::vector<uint16_t>(room), std::vector<uint16_t>(room)};
        std::vector<uint8_t> codes[2] = {std::vector<uint8_t>(room), std::vector<uint8_t>(room)};
        std::vector<uint8_t> steps[2] = {std::vector<uint8_t>(room), std::vector<uint8_t>(room)};
        bool ok = true;
        for (uint32_t done = 0; done < coded && ok;) {
            const uint32_t n = std::min(kPiece, coded - done);
            uint32_t keep = done + n;  // pairs of the run both channels hold so far
            for (int c = 0; c < 2; ++c) {
                const uint16_t* words = samples.data();
                if (m_read) {
                    words = RunAt(first + done, n, read);
                } else {
                    for (uint32_t i = 0; i < n; ++i) samples[i] = m_work[2 * size_t{first + done + i} + c];
                }
                if (!coders[c].Code(words, n, codes[c].data(), steps[c].data(), back[c].data())) {
                    // A channel that stopped keeps the codes of the whole bytes before the last one
                    // it wrote, as its packed codes decode.
                    ok = false;
                    const uint32_t j = coders[c].Coded();
                    keep = std::min(keep, j >= 1 ? (j - 1) / 2 * 2 : 0);
                }
            }
            WritePairBlocks(codes, steps, back, keep > done ? keep - done : 0);
            done += n;
        }
    }
    if (event >= 0) {
        const uint32_t at = first + count - 1;
        WritePairHeader(event, StereoWordAt(at, 0), StereoWordAt(at, 1));
        m_decoded.push_back(StereoWordAt(at, 0));
        m_decoded.push_back(StereoWordAt(at, 1));
    }
    m_position = std::max(m_position, first + count);
}

void C_SamFile::WritePairBlocks(const std::vector<uint8_t> (&codes)[2], const std::vector<uint8_t> (&steps)[2],
                                const std::vector<uint16_t> (&back)[2], uint32_t m) {
    for (uint32_t b = 0; b < m; b += kBlockPairs) {
        const uint32_t n = std::min(kBlockPairs, m - b);
        const uint16_t l0 = back[0][b], r0 = back[1][b];
        if (n == kBlockPairs) {
            m_stream.push_back(static_cast<uint8_t>((steps[0][b] & 63) << 2 | 3));
            m_stream.push_back(static_cast<uint8_t>((steps[1][b] & 63) << 2));
        } else {
            m_stream.push_back(static_cast<uint8_t>((steps[0][b] & 63) << 2 | 1));
            m_stream.push_back(static_cast<uint8_t>((steps[1][b] & 63) << 2 | (((n - 1) >> 8) & 3)));
            m_stream.push_back(static_cast<uint8_t>(n - 1));
        }
        m_stream.push_back(static_cast<uint8_t>((l0 & 15) << 4 | (r0 & 15)));
        m_stream.push_back(static_cast<uint8_t>(l0 >> 4));
        m_stream.push_back(static_cast<uint8_t>(r0 >> 4));
        for (uint32_t k = b + 1; k < b + n; ++k)
            m_stream.push_back(static_cast<uint8_t>(codes[0][k] << 4 | codes[1][k]));
        for (uint32_t k = b; k < b + n; ++k) {
            m_decoded.push_back(back[0][k]);
            m_decoded.push_back(back[1][k]);
        }
    }
}

void C_SamFile::WriteBlockHeader(int event, uint16_t sample) {
    const auto value = static_cast<uint16_t>(sample >> 4);
    WritePairHeader(event, value, value);
}

void C_SamFile::WritePairHeader(int event, uint16_t left, uint16_t right) {
    const uint16_t value = EventValueOf(event);
    PutWord(static_cast<uint16_t>((value & 0xFFFE) | 2));
    m_stream.push_back(static_cast<uint8_t>((left & 15) << 4 | (right & 15)));
    m_stream.push_back(static_cast<uint8_t>(left >> 4));
    m_stream.push_back(static_cast<uint8_t>(right >> 4));
}
