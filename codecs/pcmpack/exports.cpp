// The two exports of pcmpack.so. The codec state is one process-wide object, as the hosts of this
// DLL expect: one stream at a time per process, every call starting the state afresh.
#include "PcmPackCodec.h"
#include "interfaces/PcmPackExports.h"

namespace {
C_PcmPackCodec g_codec;
}  // namespace

extern "C" __attribute__((visibility("default"))) void EncodeProcessDll(const int16_t* pcm, int byteLength,
                                                                        int parameter, I_ByteSink* out) {
    g_codec.Encode(pcm, byteLength, parameter, out);
}

extern "C" __attribute__((visibility("default"))) int DecodeProcessDll(const unsigned char* container,
                                                                       int containerLength, I_ByteSink* out) {
    return g_codec.Decode(container, containerLength, out);
}
