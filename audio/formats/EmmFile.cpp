/*
 * Repacks the enhanced MDPCM codec's frames as "WEMM" items: a two-byte head built from the
 * codec's header byte and the previous decoded sample, optional event data, then the container's
 * shared code groups.
 */
#include "audio/formats/EmmFile.h"

#include "audio/codecs/mdpcm/EnhancedMDPCMCodec.h"

std::unique_ptr<C_MDPCMEncDec> C_EmmFile::CreateCodec() {
    auto codec = std::make_unique<C_EnhancedMDPCMCodec>(0, 8);
    codec->SetEndByte(255);
    return codec;
}

void C_EmmFile::WriteFrame(const uint8_t* codecFrame, int samples, int event) {
    const uint8_t header = codecFrame[0];
    m_stream.push_back(static_cast<uint8_t>(FrameCode(header & 1, event >= 0) | ((header >> 1) & 15) << 3));
    m_stream.push_back(static_cast<uint8_t>(GetPreviousSample() >> 4));
    if (event >= 0) WriteEventData(event);
    WriteCodeGroups(codecFrame + 1, samples);
}
