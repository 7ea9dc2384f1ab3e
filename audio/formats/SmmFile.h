// C_SmmFile ("WSMM", id 42): two channels of MDPCM (C_MDPCMEncDec, resolution 9, end byte 255) in
// the items of the MDPCM family (MdpcmContainerFiles.h), left and right coded apart and written
// frame by frame together. The stream opens with a 22-byte inner header:
//
//   "WSPC", u16 99, u16 22, u16 2 (channels), u16 12 (bits), u16 4, u16 rate,
//   u16 trunc(rate / 2 x 0.85), u32 sample pairs
//
// A coded frame (the item codes of "WMDM"):
//
//   byte 0  item code | left step code << 3
//   byte 1  bit 7: bit 3 of L0, bit 6: bit 3 of R0, bits 0-5: right step code
//   byte 2  L0 >> 4            byte 3  R0 >> 4         [u16 event value]
//   per 8 codes after the first pair: [left sign bits][right sign bits] and 8 bytes
//   (|left code| << 4) | |right code|
//
// L0 and R0 are the frame's first decoded samples. Uncoded runs: [item code][L0 >> 4][R0 >> 4],
// [u16 event value], [pairs - 1], then [L >> 4][R >> 4] per further pair, at most 256 pairs.
// Pauses and the end byte 255 are those of "WMDM". A mono sound is saved in both channels.
#pragma once

#include <utility>
#include <vector>

#include "audio/formats/MdpcmContainerFiles.h"

class C_SmmFile : public C_MdmFile {
public:
    C_SmmFile();

    int UsesScaledCodec() const override { return 0; }

protected:
    bool PrepareSource(I_WavData* sound) override;
    bool WriteData() override;
    void BuildHeader(S_MpmHeader& h) override;
    void EncodeRun(uint32_t first, uint32_t count, int event) override;
    void WriteRawRun(uint32_t first, uint32_t count, int event) override;
    void WriteRawSegment(uint32_t first, uint32_t length, bool last) override;
    void WriteMarker(uint8_t type, uint16_t length, int event) override;

private:
    using Pair = std::pair<uint16_t, uint16_t>;
    Pair PairAt(uint32_t index) const;
    void WriteStereoRaw(const std::vector<Pair>& pairs, int event);
    void PutPair(uint16_t left, uint16_t right);

    uint16_t m_lastRight = 2047;
};
