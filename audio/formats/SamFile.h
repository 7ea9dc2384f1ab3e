// C_SamFile ("WSAM", id 41): two channels of 4-bit ADPCM (C_ADPCMEncDec, 12 bits, 64 steps) in the
// "WEAM" container (EamFile.h), the channels coded apart and interleaved code by code. Items:
//
//   full block     1024 pairs: [left step x 4 + 3][right step x 4][(L0 & 15) << 4 | (R0 & 15)]
//                  [L0 >> 4][R0 >> 4], then 1023 bytes (left code << 4 | right code) for
//                  the pairs 2 ... 1024
//   partial block  n pairs (1 ... 1023): [left step x 4 + 1][right step x 4 | (n - 1) >> 8]
//                  [(n - 1) & 255][(L0 & 15) << 4 | (R0 & 15)][L0 >> 4][R0 >> 4], n - 1 code bytes
//   block header   [(event & 0xFE) | 2][event >> 8][(L & 15) << 4 | (R & 15)][L >> 4][R >> 4]
//   silence words and the end word 0 as in "WEAM"
//
// L0 and R0 are the block's first decoded samples, the steps the codec's indexes after them. A
// mono sound is saved with its channel in both; the samples are 12-bit unsigned pairs.
#pragma once

#include <vector>

#include "audio/formats/EamFile.h"

class C_SamFile : public C_EamFile {
public:
    C_SamFile();

protected:
    bool PrepareSource(I_WavData* sound) override;
    void EncodeRun(uint32_t first, uint32_t count, int event) override;
    void WriteBlockHeader(int event, uint16_t sample) override;

private:
    void WritePairHeader(int event, uint16_t left, uint16_t right);
    // Writes the items of the next m pairs of a run, from each channel's codes, step indexes
    // and decoded words (whole blocks but for the run's last).
    void WritePairBlocks(const std::vector<uint8_t> (&codes)[2], const std::vector<uint8_t> (&steps)[2],
                         const std::vector<uint16_t> (&back)[2], uint32_t m);
};
