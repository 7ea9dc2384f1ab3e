#include "SoxrStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <soxr.h>

namespace {

// Samples (all channels together) a block holds on each side: small enough to stay in the caches,
// large enough that a call of the converter costs little beside its work.
constexpr uint32_t kBlockSamples = 32 * 1024;

// The full scale of a sample of `bits` significant bits (signed).
double FullScale(uint16_t bits) { return std::ldexp(1.0, std::clamp<int>(bits, 2, 32) - 1); }

// 16-bit signed samples, stored as the machine holds them: read and written without the codec.
bool IsPlain16(const S_SampleCodec& c) {
    return std::endian::native == std::endian::little && c.bits == 16 && c.containerBits == 16 && c.isSigned;
}

}  // namespace

uint32_t C_SoxrStream::BlockFrames(uint16_t channels) {
    return std::max<uint32_t>(1, kBlockSamples / std::max<uint16_t>(channels, 1));
}

C_SoxrStream::C_SoxrStream(uint32_t fromRate, uint32_t toRate, uint16_t channels, const S_SampleCodec& codec,
                           uint64_t maxFrames, const S_SampleCodec& resultCodec)
    : m_channels(channels),
      m_codec(codec),
      m_scale(FullScale(codec.bits)),
      m_resultCodec(resultCodec.bits ? resultCodec : codec),
      m_resultScale(FullScale(m_resultCodec.bits)),
      m_maxFrames(maxFrames) {
    if (fromRate == 0 || toRate == 0 || channels == 0) return;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    m_soxr = soxr_create(fromRate, toRate, channels, &error, &io, &quality, nullptr);
    if (error && m_soxr) {
        soxr_delete(m_soxr);
        m_soxr = nullptr;
    }
    if (!m_soxr) return;
    const size_t frames = BlockFrames(channels);
    m_in.resize(frames * channels);
    // Room for what a block yields at the new rate, and at least a block's worth for the tail.
    const double ratio = static_cast<double>(toRate) / fromRate;
    const size_t outFrames = std::max<size_t>(frames, static_cast<size_t>(std::ceil(frames * ratio)) + 64);
    m_out.resize(outFrames * channels);
    m_bytes.resize(m_out.size() * std::max<uint32_t>(1, (m_resultCodec.containerBits + 7u) / 8u));
}

C_SoxrStream::~C_SoxrStream() {
    if (m_soxr) soxr_delete(m_soxr);
}

bool C_SoxrStream::Put(const S_SampleView& block, const Sink& write) {
    if (!Ok()) return false;
    const uint32_t frameLimit = static_cast<uint32_t>(m_in.size() / m_channels);
    for (uint32_t first = 0; first < block.count; first += frameLimit) {
        const uint32_t n = std::min(frameLimit, block.count - first);
        const size_t samples = size_t{n} * m_channels;
        const uint8_t* from = block.At(first, 0);
        float* to = m_in.data();
        if (IsPlain16(m_codec)) {
            for (size_t i = 0; i < samples; ++i) {
                int16_t v;
                std::memcpy(&v, from + 2 * i, 2);
                to[i] = static_cast<float>(v) * (1.0f / 32768.0f);
            }
        } else {
            const double unit = 1.0 / m_scale;
            for (size_t i = 0; i < samples; ++i)
                to[i] = static_cast<float>(m_codec.Get(from + i * block.sampleBytes) * unit);
        }
        size_t used = 0;
        while (used < n) {
            size_t took = 0, made = 0;
            if (!Step(m_in.data() + used * m_channels, n - used, &took, write, &made)) return false;
            // A converter that neither takes nor gives would never end.
            if (took == 0 && made == 0) return m_ok = false;
            used += took;
        }
    }
    return true;
}

bool C_SoxrStream::Finish(const Sink& write) {
    if (!Ok()) return false;
    for (;;) {
        size_t made = 0;
        if (!Step(nullptr, 0, nullptr, write, &made)) return false;
        if (made == 0 || m_framesOut >= m_maxFrames) return true;
    }
}

bool C_SoxrStream::Step(const float* input, size_t frames, size_t* used, const Sink& write, size_t* made) {
    const size_t room = m_out.size() / m_channels;
    size_t done = 0;
    if (soxr_process(m_soxr, input, frames, used, m_out.data(), room, &done)) return m_ok = false;
    *made = done;
    return Deliver(done, write);
}

bool C_SoxrStream::Deliver(size_t frames, const Sink& write) {
    frames = static_cast<size_t>(std::min<uint64_t>(frames, m_maxFrames - m_framesOut));
    if (frames == 0) return true;
    const size_t samples = frames * m_channels;
    const float* from = m_out.data();
    uint8_t* to = m_bytes.data();
    const double low = -m_resultScale, high = m_resultScale - 1;
    if (IsPlain16(m_resultCodec)) {
        for (size_t i = 0; i < samples; ++i) {
            // Half away from zero (exact: a float's value at this scale keeps its bits in a double).
            const double v = static_cast<double>(from[i]) * 32768.0;
            const int16_t s = static_cast<int16_t>(std::clamp(v + (v < 0 ? -0.5 : 0.5), low, high));
            std::memcpy(to + 2 * i, &s, 2);
        }
    } else {
        const uint32_t step = std::max<uint32_t>(1, (m_resultCodec.containerBits + 7u) / 8u);
        for (size_t i = 0; i < samples; ++i) {
            const double v = static_cast<double>(from[i]) * m_resultScale;
            m_resultCodec.Put(to + i * step, static_cast<int32_t>(std::clamp(v + (v < 0 ? -0.5 : 0.5), low, high)));
        }
    }
    m_framesOut += frames;
    if (!write(m_bytes.data(), frames)) return m_ok = false;
    return true;
}
