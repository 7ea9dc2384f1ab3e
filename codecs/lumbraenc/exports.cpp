// The exports of lumbraenc.so. The encoder is one process-wide object, as the hosts of this
// library expect: one stream at a time per process.
#include "codecs/transform/TransformEncoder.h"
#include "interfaces/TransformCodecExports.h"
#include "platform/Export.h"

namespace {

transform::C_TransformEncoder g_encoder(transform::Geometry160());

}  // namespace

PLATFORM_EXPORT void LumbraCodec_Encode_Init(int bitsPerFrame) { g_encoder.Init(bitsPerFrame); }

PLATFORM_EXPORT void LumbraCodec_Encode_Main(const int16_t* pcm, unsigned char* out) {
    uint16_t words[transform::kMaxFrameSize];
    if (!out || !g_encoder.EncodeFrame(pcm, words)) return;
    // The frame's words in little-endian order, whatever the processor's.
    for (int i = 0; i < g_encoder.BitsPerFrame() / 16; ++i) {
        out[2 * i] = static_cast<unsigned char>(words[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
    }
}
