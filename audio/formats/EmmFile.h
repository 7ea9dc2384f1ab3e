// C_EmmFile ("WEMM", id 19): enhanced MDPCM (codes -15 ... 15, EnhancedMDPCMCodec.h) in the items
// of the MDPCM family (MdpcmContainerFiles.h: "WMDM" item codes, pauses, uncoded runs of at most
// 256 samples, end byte 255). A frame:
//
//   byte 0   item code | scale index << 3
//   byte 1   the sample before the frame >> 4
//   [u16 event value]
//   the 5-byte code groups of the MPM container (sign byte, four bytes of magnitude nibbles)
//
// Reports format id 6 after Load, as every container does.
#pragma once

#include <memory>

#include "audio/formats/MdpcmContainerFiles.h"

class C_EmmFile : public C_MdmFile {
public:
    C_EmmFile() : C_MdmFile("WEMM", "WMdM") {}

    std::unique_ptr<C_MDPCMEncDec> CreateCodec() override;
    // The enhanced codec's frames are a header byte and one code byte per sample.
    int CodecFrameExtra() const override { return 0; }
    int UsesScaledCodec() const override { return 0; }
    void WriteFrame(const uint8_t* codecFrame, int samples, int event) override;
};
