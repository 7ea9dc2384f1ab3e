/*
 * Turns the 16-byte little-endian WAVE "fmt " record to and from S_WaveFormat, and keeps a sound's
 * format record, whose sample count and duration are derived from its data size, channels,
 * container width and rate.
 */
#include "audio/model/WavInfo.h"

#include "common/LeBytes.h"

void S_WaveFormat::ToBytes(uint8_t out[kSize]) const {
    le::Put16(out + 0, formatTag);
    le::Put16(out + 2, channels);
    le::Put32(out + 4, sampleRate);
    le::Put32(out + 8, bytesPerSecond);
    le::Put16(out + 12, blockAlign);
    le::Put16(out + 14, bitsPerSample);
}

S_WaveFormat S_WaveFormat::FromBytes(const uint8_t in[kSize]) {
    S_WaveFormat f;
    f.formatTag = le::Get16(in + 0);
    f.channels = le::Get16(in + 2);
    f.sampleRate = le::Get32(in + 4);
    f.bytesPerSecond = le::Get32(in + 8);
    f.blockAlign = le::Get16(in + 12);
    f.bitsPerSample = le::Get16(in + 14);
    return f;
}

// Sample frames = dataSize × 8 / containerBits / channels; e.g. 4000 bytes, 16-bit containers, 2
// channels gives 1000. A zero width or channel count answers 0.
uint32_t C_WavInfo::GetSampleCount() const {
    if (m_containerBits == 0 || m_channels == 0) return 0;
    // 64-bit so that sounds above 512 MB do not wrap in the x 8.
    return static_cast<uint32_t>(uint64_t{m_dataSize} * 8u / m_containerBits / m_channels);
}

// 1000 frames at 8000 Hz gives 125 ms; fractions are truncated, and a zero rate answers 0.
uint32_t C_WavInfo::GetDurationMs() const {
    if (m_sampleRate == 0) return 0;
    const long double ms = static_cast<long double>(GetSampleCount()) / m_sampleRate * 1000.0L;
    return static_cast<uint32_t>(ms);
}

// A null source leaves the record unchanged.
void C_WavInfo::CopyFrom(const I_WavInfo* other) {
    if (!other) return;
    Set(other->GetSampleRate(), other->GetDataSize(), other->GetChannels(), other->GetBitsPerSample(),
        other->GetContainerBits(), other->IsSigned());
}

void C_WavInfo::Set(uint32_t rate, uint32_t dataSize, uint16_t channels, uint16_t bits, uint16_t containerBits,
                    int isSigned) {
    m_sampleRate = rate;
    m_dataSize = dataSize;
    m_channels = channels;
    m_bits = bits;
    m_containerBits = containerBits;
    m_signed = isSigned;
}

// The tag is always 1 (PCM), whatever the sound was read from; bitsPerSample takes the sample
// bits, not the container width.
void C_WavInfo::ToWaveFormat(S_WaveFormat* out) const {
    if (!out) return;
    out->formatTag = 1;
    out->channels = m_channels;
    out->sampleRate = m_sampleRate;
    out->bytesPerSecond = GetBytesPerSecond();
    out->blockAlign = static_cast<uint16_t>(GetBlockAlign());
    out->bitsPerSample = m_bits;
}
