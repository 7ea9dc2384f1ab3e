// C_E2aFile ("WE2A", id 20): the "WEAM" stream (EamFile.h) of 16-bit unsigned samples coded with
// C_EnhancedADPCM2Codec, whose two-value prediction runs on from item to item. Differences:
//
//   frame group    [frames x 4 - 1][step index | prev bits 6-7][prev >> 8], then per frame the
//                  2 segment header bytes and 32 code bytes (34 bytes)
//   single frame   [codes x 4 + 1][step index | prev bits 6-7][prev >> 8], 2 segment header
//                  bytes and (codes + 1) / 2 code bytes
//   block header   the sample is the 16-bit sample itself
//
// Before each run the codec takes the decoder's state: the last two samples (relative to
// 0x8000) and the step index; a silence resets them to zero. The sound is saved as 16-bit
// unsigned mono with its DC offset removed; header offsets 36 and 46 hold 16.
#pragma once

#include "audio/formats/EamFile.h"

class C_E2aFile : public C_EamFile {
public:
    C_E2aFile();

protected:
    bool PrepareSource(I_WavData* sound) override;
    std::unique_ptr<C_EnhancedADPCMCodec> CreateEnhancedCodec() override;
    void BeforeRun(C_EnhancedADPCMCodec& codec) override;
    void WriteItemHeader(bool group, uint32_t count, uint16_t previous, int stepIndex) override;

private:
    // Takes the mean off the words m_read hands out, as RemoveDcOffset does on a whole copy;
    // false when the sound cannot be read through.
    bool RemoveOffsetAsRead();
};
