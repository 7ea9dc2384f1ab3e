// C_MdpcmCodecFreeFrameSize and C_WNMdpcmCodecFreeFrameSize: MDPCM with frames of any even length
// up to 64 samples, the step index repeated in every sample unit. The stream is a run of 2-byte
// units [step index 0-15][code as a signed byte]; a frame is a run of units with one index. The
// decoder adds step(index) x code to a running value (no clamping).
//
//   C_MdpcmCodecFreeFrameSize codec;
//   std::vector<uint8_t> units;
//   codec.Encode(n, samples, units, 2048, true, nullptr);     // fade out and return to 2048
//   std::vector<uint16_t> back(C_MdpcmCodecFreeFrameSize::GetUnitBound(n));
//   uint32_t got = codec.Decode(units.data(), units.size(), back.data(), back.size(), 2048, nullptr);
//
// Samples are unsigned 12-bit values (midpoint 2048). The plain coder picks each frame's step
// from its largest difference; the WN coder lets the WNMDPCM kernel choose steps and codes.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Saturate.h"

class I_ProgressCallback;

class C_MdpcmCodecFreeFrameSize {
public:
    static constexpr int kTableSize = 16;
    static constexpr int kMaxFrame = 64;
    static constexpr int kMidpoint = sample12::kMidpoint;

    C_MdpcmCodecFreeFrameSize();
    virtual ~C_MdpcmCodecFreeFrameSize() = default;

    // Appends the units of `count` samples to `out`, starting from `initial`; with `toMidpoint`
    // the last frame fades out and a tail brings the running value to 2048. Answers the bytes
    // appended.
    virtual uint32_t Encode(uint32_t count, const uint16_t* samples, std::vector<uint8_t>& out, int initial,
                            bool toMidpoint, I_ProgressCallback* progress);
    // Decodes units (up to an index outside the table) into at most `capacity` samples.
    uint32_t Decode(const uint8_t* units, uint32_t byteLength, uint16_t* out, uint32_t capacity, int initial,
                    I_ProgressCallback* progress) const;

    // 2n + 64 (+ 2 for an odd n): enough for every unit the coder writes.
    static uint32_t GetEncodedSize(uint32_t n) { return 2 * n + 64 + (n & 1 ? 2 : 0); }
    // n + 32 (+ 1 for an odd n): the units of GetEncodedSize.
    static uint32_t GetUnitBound(uint32_t n) { return n + 32 + (n & 1); }

    int Threshold(int index) const { return m_thresholds[index]; }
    int Step(int index) const { return m_steps[index]; }
    // The running value after the last Encode (the tail's end, or where it had to stop).
    int LastValue() const { return m_value; }

protected:
    // Writes one unit and moves the running value.
    void PutUnit(std::vector<uint8_t>& out, int index, int code);
    // Units from the running value to 2048: steps of 24 to a multiple of 16, steps of 16 to
    // 2048, zero units to a multiple of 4 units, then four more. A running value that is not a
    // multiple of 8 cannot reach 2048 in those steps: the tail then goes as near as they allow
    // (within 8) and stops there, and the running value says where.
    void WriteTail(std::vector<uint8_t>& out);

    int m_thresholds[kTableSize];
    int m_steps[kTableSize];
    int m_value = kMidpoint;
    uint32_t m_units = 0;  // units written by this Encode
};

class C_WNMdpcmCodecFreeFrameSize : public C_MdpcmCodecFreeFrameSize {
public:
    // As the plain coder, with the kernel choosing steps and codes; `toMidpoint` appends the tail
    // when the kernel ends away from 2048 (there is no fade-out).
    uint32_t Encode(uint32_t count, const uint16_t* samples, std::vector<uint8_t>& out, int initial, bool toMidpoint,
                    I_ProgressCallback* progress) override;
};
