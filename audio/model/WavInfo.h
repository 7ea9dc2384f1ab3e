// C_WavInfo: the sample format of a sound in memory: signed flag, rate, data size, channels,
// bits per sample and container bits. 12-bit chip samples live in 16-bit containers, so the
// significant bits and the container size are kept apart; every derived figure uses both.
#pragma once

#include <cstdint>

// The 16-byte PCM "fmt " record of a WAVE file: u16 tag, u16 channels, u32 rate,
// u32 bytes per second, u16 block align, u16 bits per sample, all little-endian.
struct S_WaveFormat {
    static constexpr uint32_t kSize = 16;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;

    // Writes the record in file order into 16 bytes.
    void ToBytes(uint8_t out[kSize]) const;
    // Reads the record from 16 bytes in file order.
    static S_WaveFormat FromBytes(const uint8_t in[kSize]);
};

class I_WavInfo {
public:
    virtual uint32_t GetDurationMs() const = 0;
    virtual uint32_t GetDataSize() const = 0;
    virtual uint32_t GetSampleRate() const = 0;
    virtual uint32_t GetSampleCount() const = 0;
    virtual uint16_t GetBitsPerSample() const = 0;
    virtual uint16_t GetContainerBits() const = 0;
    virtual uint16_t GetChannels() const = 0;
    virtual uint32_t GetBytesPerSample() const = 0;
    virtual uint32_t GetBlockAlign() const = 0;
    virtual uint32_t GetBytesPerSecond() const = 0;
    virtual int IsSigned() const = 0;
    virtual void SetSampleRate(uint32_t rate) = 0;
    virtual void CopyFrom(const I_WavInfo* other) = 0;
    virtual void Set(uint32_t rate, uint32_t dataSize, uint16_t channels, uint16_t bits, uint16_t containerBits,
                     int isSigned) = 0;
    virtual void ToWaveFormat(S_WaveFormat* out) const = 0;
    virtual ~I_WavInfo() = default;
};

class C_WavInfo : public I_WavInfo {
public:
    C_WavInfo() = default;
    C_WavInfo(uint32_t rate, uint32_t dataSize, uint16_t channels, uint16_t bits, uint16_t containerBits,
              int isSigned) {
        Set(rate, dataSize, channels, bits, containerBits, isSigned);
    }

    // Sample count / rate x 1000, truncated; 0 without a rate.
    uint32_t GetDurationMs() const override;
    uint32_t GetDataSize() const override { return m_dataSize; }
    uint32_t GetSampleRate() const override { return m_sampleRate; }
    // Data size x 8 / container bits / channels; 0 when either is 0.
    uint32_t GetSampleCount() const override;
    uint16_t GetBitsPerSample() const override { return m_bits; }
    uint16_t GetContainerBits() const override { return m_containerBits; }
    uint16_t GetChannels() const override { return m_channels; }
    // Whole bytes one container takes.
    uint32_t GetBytesPerSample() const override { return (m_containerBits + 7u) / 8u; }
    uint32_t GetBlockAlign() const override { return GetBytesPerSample() * m_channels; }
    uint32_t GetBytesPerSecond() const override { return GetBlockAlign() * m_sampleRate; }
    int IsSigned() const override { return m_signed; }
    void SetSampleRate(uint32_t rate) override { m_sampleRate = rate; }
    // Takes the six fields of another record; a null record changes nothing.
    void CopyFrom(const I_WavInfo* other) override;
    void Set(uint32_t rate, uint32_t dataSize, uint16_t channels, uint16_t bits, uint16_t containerBits,
             int isSigned) override;
    // A PCM (tag 1) record; it carries the significant bits, not the container bits.
    void ToWaveFormat(S_WaveFormat* out) const override;

    void SetDataSize(uint32_t size) { m_dataSize = size; }

private:
    int m_signed = 1;
    uint32_t m_sampleRate = 0;
    uint32_t m_dataSize = 0;
    uint16_t m_channels = 0;
    uint16_t m_bits = 0;
    uint16_t m_containerBits = 0;
};
