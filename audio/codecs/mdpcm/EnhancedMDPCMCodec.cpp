/*
 * Fills 32 entries: steps 2, 4, 8, then threshold 62k and step 4k for entry k (k=31: 1922, 124).
 */
#include "audio/codecs/mdpcm/EnhancedMDPCMCodec.h"

C_EnhancedMDPCMCodec::C_EnhancedMDPCMCodec(int guard, int resolution) : C_MDPCMEncDec(guard, resolution) {
    m_tableSize = 32;
    m_steps = {{31, 2}, {62, 4}, {123, 8}};
    for (int k = 3; k < m_tableSize; ++k)
        m_steps.push_back({static_cast<int16_t>(62 * k), static_cast<int16_t>(4 * k)});
}
