// The exports of quorixenc.so. The encoder is one process-wide object, as the hosts of this
// library expect: one stream at a time per process.
#include "codecs/transform/TransformDecoder.h"
#include "codecs/transform/TransformEncoder.h"
#include "interfaces/TransformCodecExports.h"
#include "platform/Export.h"

#include <cstring>

namespace {

transform::C_TransformEncoder g_encoder(transform::Geometry320());

}  // namespace

PLATFORM_EXPORT int QuorixCodec_Encode_Init(int bitsPerFrame) {
    g_encoder.Init(bitsPerFrame);
    return 0;
}

PLATFORM_EXPORT int QuorixCodec_Encode_Main(int16_t* pcm, int16_t* out) {
    if (g_encoder.BitsPerFrame() == 0 || !pcm || !out) return 0;
    const int samples = g_encoder.Geometry().frameSize;
    transform::ScaleThreeQuarters(pcm, samples);
    uint16_t words[transform::kMaxFrameSize];
    g_encoder.EncodeFrame(pcm, words);
    std::memcpy(out, words, sizeof(uint16_t) * (g_encoder.BitsPerFrame() / 16));
    return g_encoder.BitsPerFrame() / 8;
}

// Decodes with a decoder of its own, started afresh on every call, so the encoder's stream is not
// disturbed. The host keeps decoding from `state` if it wants to.
PLATFORM_EXPORT void QuorixCodec_PreDecodeFrame0(int bitsPerFrame, const unsigned char* frame, int16_t* out,
                                                 int* state) {
    transform::C_TransformDecoder decoder;
    if (!frame || !out || !state || !decoder.Init(bitsPerFrame)) return;
    uint16_t words[transform::kMaxFrameSize];
    const int count = bitsPerFrame / 16;
    for (int i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(frame[2 * i] | (frame[2 * i + 1] << 8));
    decoder.DecodeFrame(words, out);
    int16_t after[transform::kOverlapSize + 4];
    std::memcpy(after, decoder.Overlap().data(), sizeof(int16_t) * transform::kOverlapSize);
    for (int i = 0; i < 4; ++i) after[transform::kOverlapSize + i] = decoder.Seeds().s[i];
    std::memcpy(state, after, sizeof(after));
}
