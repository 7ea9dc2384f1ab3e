#include "audio/codecs/mdpcm/MDPCMEncDec6Bit.h"

C_MDPCMEncDec6Bit::C_MDPCMEncDec6Bit(int guard, int resolution) : C_MDPCMEncDec(guard, resolution) {
    m_tableSize = 32;
    m_largestCode = 31;
    m_smallestCode = -31;
    m_steps.resize(m_tableSize);
    for (int k = 0; k < m_tableSize; ++k)
        m_steps[static_cast<size_t>(k)] = {static_cast<int16_t>(62 * (k + 1) - 1), static_cast<int16_t>(2 * (k + 1))};
}

int C_MDPCMEncDec6Bit::ResidualSample(int sample) const {
    // The chip's 6-bit player cannot hold a value just beside the midpoint; snap it.
    return (sample >= 2041 && sample <= 2055) ? 2048 : sample;
}

int C_MDPCMEncDec6Bit::RoundFirstValue(int value) const { return (value - 2048) / 4 * 4 + 2048; }
