#include "audio/formats/E2aFile.h"

#include <algorithm>
#include <span>
#include <vector>

#include "audio/codecs/adpcm/EnhancedADPCMCodec.h"
#include "audio/model/SampleProcessing.h"
#include "audio/formats/StreamFileIO.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"

C_E2aFile::C_E2aFile() : C_EamFile("WE2A", 20, 1) {
    m_sampleBits = 16;
    m_fillValue = 0x8000;
}

namespace {

constexpr uint32_t kOffsetPieceWords = 16 * 1024;

// A word through the 16-bit unsigned format's own steps, as the held sound's bytes take them.
int32_t ValueOf(const S_SampleCodec& codec, uint16_t word) {
    uint8_t bytes[2];
    le::Put16(bytes, word);
    return codec.Get(bytes);
}

}  // namespace

bool C_E2aFile::PrepareSource(I_WavData* sound) {
    // A held mono sound is converted piece by piece as it is coded and written, its offset taken
    // off each word read: the words the whole copy below gives.
    if (CanReadInPieces(sound) && ReadConvertedInPieces(sound, 16, 0)) return RemoveOffsetAsRead();
    I_WavData* converted = sound->ConvertFormat(16, 16, 0, nullptr);
    if (!converted) return false;
    converted->MixToMono();
    converted->RemoveDcOffset();
    m_rate = converted->GetWavInfo()->GetSampleRate();
    m_work = stream_io::SampleWords(converted);
    converted->Release();
    m_count = static_cast<uint32_t>(m_work.size());
    m_channels = 1;
    return true;
}

std::unique_ptr<C_EnhancedADPCMCodec> C_E2aFile::CreateEnhancedCodec() {
    return std::make_unique<C_EnhancedADPCM2Codec>(16, 1, 1, 1);
}

void C_E2aFile::BeforeRun(C_EnhancedADPCMCodec& codec) {
    static_cast<C_EnhancedADPCM2Codec&>(codec).SetHistory(static_cast<int16_t>(m_lastDecoded - 0x8000),
                                                          static_cast<int16_t>(m_before - 0x8000),
                                                          static_cast<uint16_t>(m_lastStep));
}

void C_E2aFile::WriteItemHeader(bool group, uint32_t count, uint16_t previous, int stepIndex) {
    m_stream.push_back(static_cast<uint8_t>(group ? count * 4 - 1 : count * 4 + 1));
    PutWord(static_cast<uint16_t>((previous & 0xFFC0) | (stepIndex & 63)));
}

bool C_E2aFile::RemoveOffsetAsRead() {
    // The mean RemoveDcOffset takes: the sum of every value over the count, toward zero.
    const S_SampleCodec codec = S_SampleCodec::For(16, 16, 0);
    std::vector<uint16_t> buffer(kOffsetPieceWords);
    int64_t sum = 0;
    for (uint32_t first = 0; first < m_count;) {
        const std::span<const uint16_t> got =
            m_read(first, std::min(kOffsetPieceWords, m_count - first), buffer.data());
        if (got.empty()) return false;
        for (uint16_t word : got) sum += ValueOf(codec, word);
        first += static_cast<uint32_t>(got.size());
    }
    const auto offset = static_cast<int32_t>(sum / m_count);
    if (offset == 0) return true;
    m_read = [read = std::move(m_read), codec, offset](uint32_t first, uint32_t n, uint16_t* words) {
        const std::span<const uint16_t> got = read(first, n, words);
        for (size_t i = 0; i < got.size(); ++i) {
            uint8_t bytes[2] = {};
            codec.Put(bytes, codec.Clamp(int64_t{ValueOf(codec, got[i])} - offset));
            words[i] = le::Get16(bytes);
        }
        return std::span<const uint16_t>(words, got.size());
    };
    return true;
}
