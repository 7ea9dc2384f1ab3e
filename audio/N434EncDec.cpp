/*
 * Codes 12-bit samples into 10-bit chip words for the N434 MD4 chip. Each frame from the analysis
 * kernel becomes two header words followed by pairs of words, each pair packing five 4-bit codes.
 * EncodeWithAnalysis feeds the kernel chunk by chunk and checks each frame against the chip's
 * prediction range. It records where every frame starts in the word stream and copies the words
 * out only when no frame failed. Decode only reports progress and answers 0, and the NM4 variant
 * differs by one bit in the second header word.
 */
#include "audio/N434EncDec.h"

#include <algorithm>
#include <vector>

#include "audio/SpeechKernels.h"
#include "common/ProgressCallback.h"

namespace {
// Five codes fill one pair of words.
constexpr int kGroup = 5;
constexpr uint16_t kWordMask = 0x3FF;
}  // namespace

C_N434MD4EncDec::C_N434MD4EncDec(int resolution) : C_MDPCMEncDec(0, resolution) {}

uint32_t C_N434MD4EncDec::Decode(int, int, const uint8_t*, uint32_t, uint16_t*, uint32_t, int,
                                 I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(1);
    agent.Finish(0);
    return 0;
}

// Four words per sample is the bound that EncodeWithAnalysis checks the capacity against.
uint32_t C_N434MD4EncDec::GetEncodedSizeBound(int, int, uint32_t sampleCount, int, int) { return 4 * sampleCount; }

int C_N434MD4EncDec::MakeFrameHeaderWords(uint16_t* out, int stepIndex, int tap1, int tap2) {
    // Bit 0x200 marks a header word, and the step index is stored plus one in five bits, so step
    // 31 wraps to 0.
    out[0] = static_cast<uint16_t>(0x200 | ((stepIndex + 1) & 31));
    // tap1's low four bits go to bits 6-9 and tap2's low four bits to bits 2-5: tap1 3 and tap2 2
    // give 0xC8.
    out[1] = static_cast<uint16_t>(((tap1 << 6) & kWordMask) | ((tap2 * 4) & 0x3F));
    return 2;
}

int C_N434NM4EncDec::MakeFrameHeaderWords(uint16_t* out, int stepIndex, int tap1, int tap2) {
    C_N434MD4EncDec::MakeFrameHeaderWords(out, stepIndex, tap1, tap2);
    // Same as the MD4 word but with bit 0 set: tap1 3 and tap2 2 give 0xC9.
    out[1] = static_cast<uint16_t>(((tap1 << 6) & kWordMask) | ((tap2 * 4 + 1) & 0x3F));
    return 2;
}

uint32_t C_N434MD4EncDec::EncodeWithAnalysis(int longLength, int shortLength, uint32_t n, const uint16_t* samples,
                                             uint16_t* out, uint32_t capacity, int, int, I_ProgressCallback* progress) {
    m_lastError.clear();
    m_frames = 0;
    m_frameStarts.clear();
    // The capacity is compared in 64 bits, so a large n cannot wrap the product; with n 0, null
    // samples are allowed.
    if (!out || (n && !samples) || capacity < uint64_t{4} * n) return 0;
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(n);
    // The coder's own values of the samples from `at`, made a frame's reach at a time (the kernel
    // copies each chunk it takes).
    std::vector<int32_t> inside(static_cast<size_t>(std::max(65, shortLength)));
    auto insideAt = [&](uint32_t at) {
        const uint32_t k = std::min<uint32_t>(n - at, static_cast<uint32_t>(inside.size()));
        // Clamped to 4095, centred on 2048 and scaled by 16: 4095 becomes 32752 and 0 becomes
        // -32768.
        for (uint32_t i = 0; i < k; ++i) inside[i] = (std::min<int>(samples[at + i], 4095) - 2048) * 16;
        return inside.data();
    };

    std::vector<uint16_t> words;
    int previousHigh = 0;
    bool failed = false;
    int16_t codes[kWnmdpcmMaxChunk];
    auto call = [&](int length, const int32_t* chunk) {
        int step = 0, got = 0, tap1 = 0, tap2 = 0;
        const int flags = N434Md4AnalyseFrame(&step, &got, codes, length, chunk, kN434Thresholds, kN434Steps, &tap1, &tap2);
        // After a failure the kernel is still driven, so both loops end, but no more words are
        // added.
        if (!(flags & kKernelFrame) || failed) return flags;
        // A long frame predicts its second sample from its own first one, a short frame from the
        // previous frame's last output.
        const int s2 = got > shortLength ? Expand8(static_cast<uint8_t>(codes[0])) >> 8 : previousHigh;
        // The check also leaves this frame's last output in previousHigh for the next short frame.
        if (!N434CheckFrame(codes, got, tap1, tap2, kN434Steps[step], s2, &previousHigh)) {
            failed = true;
            // m_frames still counts only the frames that passed, so it is the failing frame's
            // index.
            m_lastError = "frame " + std::to_string(m_frames) + " leaves the chip's prediction range";
            return flags;
        }
        uint16_t header[2];
        MakeFrameHeaderWords(header, step, tap1, tap2);
        // Taken before the header goes in, so each start indexes the frame's first header word.
        m_frameStarts.push_back(static_cast<uint32_t>(words.size()));
        words.insert(words.end(), header, header + 2);
        // c0 and c2 take bits 6-9, c1 and c3 take bits 2-5, and c4 is split into its high two bits
        // in the first word and its low two in the second. A short last group is padded with zero
        // codes. Codes 1,2,3,4,5 give 0x49 and 0xD1.
        for (int g = 0; g < got; g += kGroup) {
            int c[kGroup] = {};
            for (int k = 0; k < kGroup && g + k < got; ++k) c[k] = codes[g + k] & 15;
            words.push_back(static_cast<uint16_t>(((c[0] << 6) | (c[1] << 2) | (c[4] >> 2)) & kWordMask));
            words.push_back(static_cast<uint16_t>(((c[2] << 6) | (c[3] << 2) | (c[4] & 3)) & kWordMask));
        }
        ++m_frames;
        agent.Step(static_cast<uint64_t>(got));
        return flags;
    };

    N434Md4InitAnalysis();
    for (uint32_t handed = 0; handed < n && !failed;) {
        const uint32_t left = n - handed;
        const int32_t* chunk = insideAt(handed);
        // While a long frame's worth remains, the kernel picks the length from up to 65 samples;
        // otherwise the rest, capped at shortLength, forms one frame.
        int length = left >= static_cast<uint32_t>(longLength)
                         ? N434ChooseFrameLength(chunk, static_cast<int>(std::min<uint32_t>(left, 65)))
                         : static_cast<int>(std::min<uint32_t>(left, static_cast<uint32_t>(shortLength)));
        // A full buffer codes its oldest chunk first; the chunk goes in on a later call.
        while (!(call(length, chunk) & kKernelAccepted)) {
        }
        handed += static_cast<uint32_t>(length);
    }
    // Drain the kernel, however many frames it still holds.
    while (call(0, nullptr) & kKernelFrame) {
    }
    agent.Finish(failed ? 1 : 0);
    // On failure `out` is left untouched and the reason is in m_lastError.
    if (failed) return 0;
    std::copy(words.begin(), words.end(), out);
    // Answers the number of words, headers included.
    return static_cast<uint32_t>(words.size());
}
