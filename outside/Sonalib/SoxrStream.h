// The resampler's signal road: interleaved integer samples of one format to another rate through
// libsoxr, a block at a time. A sound of any length passes with memory for one block on each
// side and the converter's own state, and the result holds the same bytes one call over the
// whole sound gives: samples scaled to floats by their full scale (2^(bits-1)), converted at
// high quality (20 bits), scaled back by the result's full scale, rounded half away from zero and
// held in the result format's range.
//
//   C_SoxrStream stream(16000, 8000, 1, S_SampleCodec::For(16, 16, 1), 8000);
//   if (!stream.Ok()) return 0;
//   for (...) if (!stream.Put(block, write)) return 0;     // block: an S_SampleView of the source
//   if (!stream.Finish(write)) return 0;                   // write(bytes, frames) takes each result block
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "audio/model/SampleProcessing.h"

struct soxr;

class C_SoxrStream {
public:
    // Takes the bytes of result frames, in the result's format; false stops the stream.
    using Sink = std::function<bool(const uint8_t* bytes, size_t frames)>;

    // `maxFrames`: the result ends there, however much more the converter would give. The result
    // is in the source's format, or in `resultCodec` when one is given (`bits` 0: none).
    C_SoxrStream(uint32_t fromRate, uint32_t toRate, uint16_t channels, const S_SampleCodec& codec, uint64_t maxFrames,
                 const S_SampleCodec& resultCodec = {});
    ~C_SoxrStream();
    C_SoxrStream(const C_SoxrStream&) = delete;
    C_SoxrStream& operator=(const C_SoxrStream&) = delete;

    // False when the converter could not be made (a rate, a channel count or memory it refuses)
    // or a step failed.
    bool Ok() const { return m_soxr != nullptr && m_ok; }
    // Converts the frames of `block` (of the codec given above, `channels` wide) and hands what
    // they yield to `write`.
    bool Put(const S_SampleView& block, const Sink& write);
    // The frames still inside the converter, after the last block.
    bool Finish(const Sink& write);
    // Result frames handed out so far.
    uint64_t FramesOut() const { return m_framesOut; }

    // Frames a block of the source should hold for `channels` channels.
    static uint32_t BlockFrames(uint16_t channels);

private:
    // One call of the converter over `frames` input frames (null input: the end); the output
    // handed on. False on an error or a refused write.
    bool Step(const float* input, size_t frames, size_t* used, const Sink& write, size_t* made);
    bool Deliver(size_t frames, const Sink& write);

    soxr* m_soxr = nullptr;
    bool m_ok = true;
    uint16_t m_channels;
    S_SampleCodec m_codec;
    double m_scale;
    S_SampleCodec m_resultCodec;
    double m_resultScale;
    uint64_t m_maxFrames;
    uint64_t m_framesOut = 0;
    std::vector<float> m_in;
    std::vector<float> m_out;
    std::vector<uint8_t> m_bytes;
};
