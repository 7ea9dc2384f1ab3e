// C_PamFile ("WPAM", id 24): 4-bit ADPCM (C_ADPCMEncDec, 12 bits, 63 steps) of the whole sound in
// the "WEAM" container (EamFile.h), written pitch period by pitch period so that a player can
// repeat or drop periods. The decoded sound is cut into periods (PitchShift.h) and a period
// generator runs at ten ratios (0.5, 0.6, 0.7, 0.8, 0.9 as levels 0-4; 1.2, 1.4, 1.6, 1.8, 2.0
// as levels 5-9); each leaves a copy count per period, stored as a 2-bit mark (a count of 0 or
// less, or a dropped period, is 0; more than 3 is 3). Items:
//
//   period  [2 | event | step << 2][marks 3,2,1,0][marks 7,6,5,4][mark 8 | mark 9 << 2 |
//           (first & 15) << 4], unless silent [first >> 4], [sub][main] with an event,
//           [length - 1], unless silent length / 2 code bytes
//   plain   [event | 4 | (first & 15) << 4][first >> 4][step], [sub][main] with an event,
//           [length - 1], length / 2 code bytes
//   end     the byte 0
//
// `first` is the item's first decoded sample and `step` the codec's step index after it (63
// for a period whose decoded samples are all 2048: a silent period); the codes are those of the
// item's further samples, two to a byte, the first in the high nibble. Level 0's mark is in bits
// 0-1. Items hold at most 256 samples: a longer period fails the save. An event rides on the
// first item that reaches its position.
#pragma once

#include <functional>

#include "audio/formats/EamFile.h"
#include "audio/dsp/PitchShift.h"

class C_PamFile : public C_EamFile {
public:
    C_PamFile();

    // The 2-bit field a period's mark byte (a generator's copy count) is stored as.
    static uint8_t MarkField(uint8_t mark);

    // Saves as every container does, then lets go of the codes and periods the save kept.
    int Save(const char* path) override;

protected:
    // Codes the sound and finds its periods; the items and the decoded words are made from the
    // packed codes as the file is written (decoded again front to back), so neither is held.
    bool WriteData() override;
    size_t StreamBytes() const override { return m_streamBytes; }
    bool WriteStream(platform::SafeReplace& out) override;
    size_t DecodedWords() const override { return m_count; }
    bool WriteDecoded(platform::SafeReplace& out) override;

private:
    class C_CodeWalk;
    // Makes the items in order, handing each one's bytes to `take` (false: stop); false, with
    // m_lastError for a period that is too long, when it stops.
    bool MakeItems(const std::function<bool(const std::vector<uint8_t>& item)>& take);
    void MakeItem(C_CodeWalk& walk, std::vector<uint8_t>& item, bool period, uint32_t first, uint32_t length,
                  const uint8_t* marks);

    std::vector<uint8_t> m_codes;      // the codec's packed codes, two to a byte
    C_PitchShiftPeriodList m_periods;  // the periods found, with their marks
    size_t m_streamBytes = 0;          // the items and the end byte
};
