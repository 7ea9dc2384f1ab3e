// The exports of quorixenc.so. The encoder is one process-wide object, as the hosts of this
// library expect: one stream at a time per process.
#include "TransformEncoder.h"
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
