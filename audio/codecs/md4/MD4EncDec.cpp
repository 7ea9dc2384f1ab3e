/*
 * Codes and decodes the MD4 MDPCM stream. The base kernel class hands each chunk to CallKernel,
 * where this coder's own Md4Kernel picks the step index, taps and codes, and the frame bytes are
 * put out in order. Decode walks the frames with WalkFrames and rebuilds each sample from the step
 * table and two taps. The kernel is owned per coder: AppendStateMark exposes its state bytes, and
 * TakeStateOf swaps kernels with another MD4 coder.
 */
#include "audio/codecs/md4/MD4EncDec.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "audio/kernels/SpeechKernels.h"
#include "common/ProgressCallback.h"
#include "common/Saturate.h"

namespace {

// Sixteen {threshold, step} pairs, indexed by the header's step index; the constructor splits them
// into the two separate arrays the kernel reads.
constexpr MdpcmStepPair kMd4Pairs[16] = {{440, 64},     {882, 128},    {1765, 256},   {2648, 384},
                                         {3531, 512},   {4415, 640},   {5739, 832},   {7064, 1024},
                                         {8831, 1280},  {10597, 1536}, {12363, 1792}, {15013, 2176},
                                         {17663, 2560}, {20754, 3008}, {24287, 3520}, {30027, 4352}};

// Halves a tap product, rounding half away from zero, as the chip does.
int64_t HalfRounded(int64_t p) { return p >= 0 ? (p + 1) / 2 : (p - 1) / 2; }

// A damaged stream can drive the predictor past any int; the sum is taken in 64 bits and held
// at the int range, where the 12-bit output is clamped anyway.
int Saturated(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

C_MD4EncDec::C_MD4EncDec(int resolution) : C_MDPCMEncDecKernel(resolution), m_kernel(std::make_unique<Md4Kernel>()) {
    m_steps.assign(std::begin(kMd4Pairs), std::end(kMd4Pairs));
    for (const MdpcmStepPair& p : m_steps) {
        m_thresholds.push_back(p.threshold);
        m_stepValues.push_back(p.step);
    }
    // The code range of plus or minus 7 matches a three-bit magnitude with a separate sign bit.
    m_largestCode = 7;
    m_smallestCode = -7;
}

C_MD4EncDec::~C_MD4EncDec() = default;

void C_MD4EncDec::InitKernel() { m_kernel->Init(); }

void C_MD4EncDec::AppendStateMark(std::vector<uint8_t>& mark) const {
    const Md4Kernel::Mark m = m_kernel->StateMark();
    // The mark is the raw bytes of the kernel's Mark object, appended in memory order.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&m);
    mark.insert(mark.end(), bytes, bytes + sizeof m);
}

// After the swap, the other coder holds this coder's former kernel.
void C_MD4EncDec::TakeStateOf(C_MDPCMEncDec& other) {
    // The parts are made as this coder is: another kind has no kernel to give.
    if (auto* md4 = dynamic_cast<C_MD4EncDec*>(&other)) std::swap(m_kernel, md4->m_kernel);
}

int C_MD4EncDec::IndexOfHeader(uint8_t header) const {
    // Header bits 1 to 7 give the step index, so 0x0B gives 5; an index past the table gives -1,
    // which marks no frame.
    const int index = header >> 1;
    return index < m_tableSize ? index : -1;
}

int C_MD4EncDec::CallKernel(int chunkLength, const int32_t* chunk) {
    int stepIndex = 0, length = 0, tap1 = 0, tap2 = 0;
    int16_t codes[kMd4MaxChunk];
    const int flags = m_kernel->Analyse(&stepIndex, &length, codes, chunkLength, chunk, m_thresholds.data(),
                                        m_stepValues.data(), &tap1, &tap2);
    // Bytes are written only when the kernel reports a finished frame. They are the header, then
    // the tap byte with tap1 in the low nibble (tap1 5 and tap2 2 give 0x25), then length code
    // bytes, each cut to 8 bits. The flags go back to the caller either way.
    if (flags & kKernelFrame) {
        Put(KernelFrameHeader(stepIndex, length));
        Put(static_cast<uint8_t>((tap1 & 15) | ((tap2 & 15) << 4)));
        for (int i = 0; i < length; ++i) Put(static_cast<uint8_t>(codes[i]));
    }
    return flags;
}

uint32_t C_MD4EncDec::Decode(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength, uint16_t* out,
                             uint32_t outCapacity, int, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(dataLength);
    uint32_t written = 0;
    // A damaged stream can predict beyond the 12-bit range; the output stays inside it.
    auto emit = [&](int v) { out[written++] = static_cast<uint16_t>(v < 0 ? 0 : (v > 4095 ? 4095 : v)); };
    WalkFrames(
        longLength, shortLength, data, dataLength, [&] { return written >= outCapacity; },
        [&](const uint8_t* frame, int n, int index, uint32_t bytes) {
            const int step = m_steps[static_cast<size_t>(index)].step;
            const uint8_t taps = frame[1];
            const int c1 = Md4TapFromCode(taps & 15);
            const int c2 = Md4TapFromCode(taps >> 4);
            const uint8_t firstByte = frame[2];
            // Sign-and-magnitude: 0x85 gives -5, emitted as -5 x 16 + 2048 = 1968; 0x05 gives
            // 2128.
            int s1 = (firstByte & 0x80) ? -(firstByte - 128) : firstByte;
            // s2 starts at zero in every frame, since no history crosses a frame boundary.
            int s2 = 0;
            emit(s1 * 16 + 2048);
            for (int k = 1; k < n && written < outCapacity; ++k) {
                const uint8_t code = frame[2 + k];
                // Bit 0 is the sign and the bits above it the magnitude, so 0x07 gives -3.
                int t = code >> 1;
                if (code & 1) t = -t;
                const int u = Saturated(int64_t{t} * step + HalfRounded(int64_t{c2} * s2) * 256 +
                                        HalfRounded(int64_t{c1} * s1) * 256);
                emit(sample12::FromDomainDown(u));
                s2 = s1;
                // The next prediction uses the high byte of the domain value u, not of the emitted
                // 12-bit word.
                s1 = u >> 8;
            }
            // Progress counts the bytes of each frame as it is walked.
            agent.Step(bytes);
        });
    agent.Finish(0);
    return written;
}
