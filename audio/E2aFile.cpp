/*
 * Prepares a sound for the WE2A coder as biased 16-bit mono words, then supplies that coder's
 * ADPCM2 codec, seeds the codec's history before each run and writes each item's three-byte
 * header.
 */
#include "audio/E2aFile.h"

#include "audio/EnhancedADPCMCodec.h"
#include "audio/StreamFileIO.h"
#include "audio/WavData.h"

C_E2aFile::C_E2aFile() : C_EamFile("WE2A", 20, 1) {
    m_sampleBits = 16;
    m_fillValue = 0x8000;
}

bool C_E2aFile::PrepareSource(I_WavData* sound) {
    I_WavData* converted = sound->ConvertFormat(16, 16, 0, nullptr);
    if (!converted) return false;
    converted->MixToMono();
    converted->RemoveDcOffset();
    m_rate = converted->GetWavInfo()->GetSampleRate();
    m_work = stream_io::SampleWords(converted);
    // Released only after the sample rate and words have been read from it.
    converted->Release();
    m_count = static_cast<uint32_t>(m_work.size());
    m_channels = 1;
    return true;
}

std::unique_ptr<C_EnhancedADPCMCodec> C_E2aFile::CreateEnhancedCodec() {
    return std::make_unique<C_EnhancedADPCM2Codec>(16, 1, 1, 1);
}

void C_E2aFile::BeforeRun(C_EnhancedADPCMCodec& codec) {
    // Removes the 0x8000 bias from the stored values, so 0x9000 becomes 4096.
    static_cast<C_EnhancedADPCM2Codec&>(codec).SetHistory(static_cast<int16_t>(m_lastDecoded - 0x8000),
                                                          static_cast<int16_t>(m_before - 0x8000),
                                                          static_cast<uint16_t>(m_lastStep));
}

void C_E2aFile::WriteItemHeader(bool group, uint32_t count, uint16_t previous, int stepIndex) {
    // Group items store count*4-1 and others count*4+1, so a count of 3 gives 11 or 13.
    m_stream.push_back(static_cast<uint8_t>(group ? count * 4 - 1 : count * 4 + 1));
    // Bits 0-5 hold the step index, and bits 6-7 carry bits 6-7 of the previous value.
    m_stream.push_back(static_cast<uint8_t>((stepIndex & 63) | (previous & 0xC0)));
    m_stream.push_back(static_cast<uint8_t>(previous >> 8));
}
