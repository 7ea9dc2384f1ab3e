/*
 * Codes 12-bit samples as 2-byte units (step index, signed code), with frames of up to 64 samples
 * sharing one index, and decodes them by summing code times step. The plain Encode picks each
 * frame's step from its largest difference and aims every code from a running value that PutUnit
 * moves as Decode will. The WN Encode lets the WNMDPCM kernel choose in its scaled domain and
 * copies out its units. Either may end with WriteTail, which works from m_value and m_units as
 * Encode left them.
 */
#include "audio/codecs/mdpcm/FreeFrameMdpcm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/kernels/SpeechKernels.h"
#include "common/ProgressCallback.h"

namespace {

constexpr int kLargestCode = 15;
constexpr int kTailIndex = 1;  // step 24
constexpr int kFineIndex = 0;  // step 16
using sample12::kFullScale;
constexpr int kFlushCalls = 16;

// (target - from +- step / 2) / step, truncated, within the code range.
int CodeToward(int from, int target, int step) {
    // Rounds half away from zero: from 2048 toward 2070 in steps of 16, d=22 gives (22+8)/16 = 1,
    // and d=-22 gives -30/16 = -1 by truncation.
    const int d = target - from;
    const int code = (d >= 0 ? d + step / 2 : d - step / 2) / step;
    return std::clamp(code, -kLargestCode, kLargestCode);
}

}  // namespace

// Entry k below 15 has step 8(k+2) and threshold 124(k+2)-1, so 16/247, 24/371, ... 128/1983; the
// last entry is 256/3967.
C_MdpcmCodecFreeFrameSize::C_MdpcmCodecFreeFrameSize() {
    for (int k = 0; k < kTableSize - 1; ++k) {
        m_thresholds[k] = 124 * (k + 2) - 1;
        m_steps[k] = 8 * (k + 2);
    }
    m_thresholds[kTableSize - 1] = 3967;
    m_steps[kTableSize - 1] = 256;
}

void C_MdpcmCodecFreeFrameSize::PutUnit(std::vector<uint8_t>& out, int index, int code) {
    out.push_back(static_cast<uint8_t>(index));
    out.push_back(static_cast<uint8_t>(static_cast<int8_t>(code)));
    m_value += code * m_steps[index];
    ++m_units;
}

void C_MdpcmCodecFreeFrameSize::WriteTail(std::vector<uint8_t>& out) {
    // Steps of 24 until the value is a multiple of 16 (or no step gets nearer).
    for (int guard = 0; m_value % 16 != 0 && guard < 64; ++guard) {
        // From 2056 or 2040 a step of 24 toward 2048 rounds to code 0 (d=-8: -20/24 = 0), so those
        // aim at 2032 or 2064, both multiples of 16; from 2072 code -1 lands on 2048 at once.
        const int target = m_value == 2056 ? 2032 : m_value == 2040 ? 2064 : kMidpoint;
        const int code = CodeToward(m_value, target, m_steps[kTailIndex]);
        if (code == 0) break;
        PutUnit(out, kTailIndex, code);
    }
    // Brings the unit count to even before the step-16 units start, so the step-24 run closes on
    // an even count.
    if (m_units % 2) PutUnit(out, kTailIndex, 0);
    // From a multiple of 16 every step-16 code stays on one and reaches 2048 exactly: from 2400,
    // -22 clamps to -15 giving 2160, then -7 gives 2048.
    for (int guard = 0; m_value != kMidpoint && guard < 64; ++guard) {
        const int code = CodeToward(m_value, kMidpoint, m_steps[kFineIndex]);
        if (code == 0) break;
        PutUnit(out, kFineIndex, code);
    }
    while (m_units % 4) PutUnit(out, kFineIndex, 0);
    for (int i = 0; i < 4; ++i) PutUnit(out, kFineIndex, 0);
}

uint32_t C_MdpcmCodecFreeFrameSize::Encode(uint32_t count, const uint16_t* samples, std::vector<uint8_t>& out,
                                           int initial, bool toMidpoint, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(count);
    const size_t start = out.size();
    m_value = initial;
    m_units = 0;
    bool faded = false;
    for (uint32_t at = 0; at < count;) {
        const uint32_t n = std::min<uint32_t>(kMaxFrame, count - at);
        const uint32_t length = n + (n & 1);  // an odd frame gets a 2048 sample
        const bool last = at + n == count;
        std::vector<int> values(length, kMidpoint);
        for (uint32_t i = 0; i < n; ++i) values[i] = std::min<int>(samples[at + i], kFullScale);
        // Only the stream's last frame fades: gain runs from 1 at i=0 to 0 at i=length-1, so its
        // last value is exactly 2048; length is even and at least 2, so length-1 is never 0.
        if (toMidpoint && last) {
            for (uint32_t i = 0; i < length; ++i) {
                const double gain = 1.0 - static_cast<double>(i) / (length - 1);
                values[i] = static_cast<int>(std::trunc((values[i] - kMidpoint) * gain)) + kMidpoint;
            }
            faded = true;
        }
        int largest = 0, previous = m_value;
        for (int v : values) {
            largest = std::max(largest, std::abs(v - previous));
            previous = v;
        }
        // First entry whose threshold covers the difference, else the largest step: a largest
        // difference of 300 passes 247 and takes 371, step 24.
        int index = kTableSize - 1;
        for (int k = 0; k < kTableSize; ++k)
            if (m_thresholds[k] >= largest) {
                index = k;
                break;
            }
        const int step = m_steps[index];
        for (int v : values) {
            // Each code is aimed from the decoded running value rather than the previous sample,
            // so rounding errors do not pile up; the two loops then keep that value within 0 ...
            // kFullScale.
            int code = CodeToward(m_value, v, step);
            while (m_value + code * step > kFullScale) --code;
            while (m_value + code * step < 0) ++code;
            PutUnit(out, index, code);
        }
        at += n;
        agent.Step(n);
    }
    // Only after a fade, and only when the quantized last frame missed 2048; with count 0 no frame
    // runs and no tail is written.
    if (faded && m_value != kMidpoint) WriteTail(out);
    agent.Finish(0);
    return static_cast<uint32_t>(out.size() - start);
}

// The same sum PutUnit makes, unit by unit; a trailing odd byte is ignored and an index of 16 or
// more ends the decode.
uint32_t C_MdpcmCodecFreeFrameSize::Decode(const uint8_t* units, uint32_t byteLength, uint16_t* out, uint32_t capacity,
                                           int initial, I_ProgressCallback* progress) const {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(byteLength);
    int value = initial;
    uint32_t written = 0;
    for (uint32_t at = 0; at + 2 <= byteLength && written < capacity; at += 2) {
        const int index = units[at];
        if (index >= kTableSize) break;  // no such step: not a unit stream from here on
        value += static_cast<int8_t>(units[at + 1]) * m_steps[index];
        out[written++] = static_cast<uint16_t>(value);
        agent.Step(2);
    }
    agent.Finish(0);
    return written;
}

// The table is scaled into the kernel's domain, so `running` moves by exactly the steps the kernel
// chose.
uint32_t C_WNMdpcmCodecFreeFrameSize::Encode(uint32_t count, const uint16_t* samples, std::vector<uint8_t>& out,
                                             int initial, bool toMidpoint, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(count);
    const size_t start = out.size();
    int32_t thresholds[kTableSize], steps[kTableSize];
    for (int k = 0; k < kTableSize; ++k) {
        thresholds[k] = m_thresholds[k] * sample12::kDomainScale;
        steps[k] = m_steps[k] * sample12::kDomainScale;
    }
    WnmdpcmInit();
    int running = sample12::ToDomain(initial);
    WnmdpcmSetLastValue(running);
    m_units = 0;

    int16_t codes[kWnmdpcmMaxChunk];
    auto call = [&](int length, const int32_t* chunk) {
        int index = 0, got = 0;
        const int flags = WnmdpcmProcess(&index, &got, codes, length, chunk, thresholds, steps, 0, 16);
        if (flags & kKernelFrame)
            for (int i = 0; i < got; ++i) {
                // Kernel codes are sign and magnitude, bit 4 the sign and bits 0-3 the size: 19
                // (16 | 3) is -3.
                const int magnitude = codes[i] & 15;
                const int code = (codes[i] & 16) ? -magnitude : magnitude;
                out.push_back(static_cast<uint8_t>(index));
                out.push_back(static_cast<uint8_t>(static_cast<int8_t>(code)));
                running += code * steps[index];
                ++m_units;
            }
        return flags;
    };
    for (uint32_t at = 0; at < count;) {
        const uint32_t n = std::min<uint32_t>(kMaxFrame, count - at);
        const uint32_t length = n + (n & 1);  // an odd frame repeats its last sample
        int32_t chunk[kMaxFrame];
        for (uint32_t i = 0; i < length; ++i)
            chunk[i] = sample12::ToDomain(std::min<int>(samples[at + std::min(i, n - 1)], kFullScale));
        // A full buffer codes its oldest chunk first; the new one goes in on a later call.
        for (int tries = 0; tries < kFlushCalls; ++tries)
            if (call(static_cast<int>(length), chunk) & kKernelAccepted) break;
        at += n;
        agent.Step(n);
    }
    // Flush: calls without a chunk while the kernel still gives out frames.
    while (call(0, nullptr) & kKernelFrame) {}
    m_value = sample12::FromDomain(running);
    if (toMidpoint && running != 0) WriteTail(out);
    agent.Finish(0);
    return static_cast<uint32_t>(out.size() - start);
}
