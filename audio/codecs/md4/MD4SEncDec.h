// C_MD4SEncDec: the MD4S coder of the newer chips. Two-tap prediction in quarter steps, 31 step
// sizes, frames of 65 (long) and 17 (short) samples chosen per chunk, and a raw block for the
// samples no frame covers.
//
//   byte 0   bits 0-4 step index + 1; bit 5: a code nibble 0 means +8 (else -8); bit 6 long
//            frame; bit 7 event records follow (first frame only)
//   byte 1   low nibble tap A + 8, high nibble tap B + 8 (taps -7 ... 7 in quarters)
//   byte 2   the frame's first sample, companded to 8 bits
//   [event records as the event source writes them: u16 value; for a 204 value a length byte
//   and the pin data]
//   codes    nibble = code + 8, two per byte (earlier in the low nibble), 32 bytes in a long
//            frame and 8 in a short one (zero bytes fill a shorter frame)
//   raw      byte 32, the first remaining sample companded, remaining count - 1, then each
//            further sample companded
//
// Reconstruction: v = 64 (A s1 + B s2) + code x step, s1 and s2 the high bytes of the two
// previous outputs (a frame starts from its first sample; s2 is that sample's high byte in a
// long frame, the previous frame's last output's in a short one). Samples are unsigned 12-bit
// words outside, (sample - 2048) x 16 inside. Decode is the reader of such streams.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/codecs/mdpcm/MDPCMEncDec.h"

class C_BAM_Converter;

class C_MD4SEncDec : public C_MDPCMEncDec {
public:
    static constexpr uint8_t kRawBlock = 32;

    C_MD4SEncDec(int resolution = 8, C_BAM_Converter* eventSource = nullptr);

    // The event record the first frame carries when `on`: the value, written through the event
    // source with its record number.
    void SetEvent(uint16_t value, bool on, size_t recordNumber);

    // Codes the samples; 0 (nothing written) when capacity is below 3 x sampleCount or the lengths
    // are not the layout's 65 and 17.
    uint32_t Encode(int longLength, int shortLength, uint32_t sampleCount, const uint16_t* samples, uint8_t* out,
                    uint32_t capacity, int fillMode, int initialPredicted, I_ProgressCallback* progress) override;
    // Encode with the samples read a window at a time (the run need not be held whole). A long
    // run is coded in stretches side by side, the bytes those of one run: `read` is then called
    // from several threads at once.
    uint32_t EncodeFrom(int longLength, int shortLength, uint32_t sampleCount, const SampleReader& read, uint8_t* out,
                        uint32_t capacity, I_ProgressCallback* progress);
    // Reads an MD4S stream back into 12-bit words (at most outCapacity); stops at a byte that
    // starts no frame or block, or where the data ends inside one.
    uint32_t Decode(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength, uint16_t* out,
                    uint32_t outCapacity, int initialPredicted, I_ProgressCallback* progress) override;
    // Decode that also answers in `consumed` the bytes of the whole frames and blocks it read.
    uint32_t DecodeFrom(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength, uint16_t* out,
                        uint32_t outCapacity, uint32_t* consumed, I_ProgressCallback* progress);
    // Passes over the event records at `pos` as the event source writes them (the value, and for
    // a pin image its length byte and data); false when they run past `length`.
    static bool SkipEventRecords(const uint8_t* data, uint32_t length, uint32_t& pos);
    uint32_t GetEncodedSizeBound(int longLength, int shortLength, uint32_t sampleCount, int lastSample,
                                 int fillMode) override;
    uint32_t CountSamples(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength) override;

    uint32_t LongFramesWritten() const { return m_longWritten; }
    uint32_t ShortFramesWritten() const { return m_shortWritten; }

private:
    C_BAM_Converter* m_events;
    uint16_t m_eventValue = 0;
    bool m_eventOn = false;
    size_t m_eventRecord = 0;
    uint32_t m_longWritten = 0, m_shortWritten = 0;
};
