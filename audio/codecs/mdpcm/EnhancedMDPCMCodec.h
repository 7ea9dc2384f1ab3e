// C_EnhancedMDPCMCodec: MDPCM with codes -15 ... 15 and a 32-entry table that starts with fine
// steps (2, 4, 8) and then grows by 4 per entry up to 124. Stream layout as C_MDPCMEncDec.
#pragma once

#include "audio/codecs/mdpcm/MDPCMEncDec.h"

class C_EnhancedMDPCMCodec : public C_MDPCMEncDec {
public:
    C_EnhancedMDPCMCodec(int guard = 0, int resolution = 8);
};
