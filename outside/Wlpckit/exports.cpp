// Wlpckit stand-in: CLP frames of 192 samples in the mode the option byte names (1..3, else 3),
// quiet frames short (outside/KitCoding/KitCoding.h).
#include "outside/KitCoding/KitCoding.h"
#include "interfaces/CodecKitExports.h"
#include "platform/Export.h"

PLATFORM_EXPORT int32_t GetFrameSize(int32_t, int32_t*, int32_t*, int32_t* frameSize) {
    if (frameSize) *frameSize = kitcoding::kClpFrameSamples;
    return 1;
}

PLATFORM_EXPORT int32_t Encode(const int16_t* samples, int32_t count, int32_t, const char* framePath, int32_t option) {
    return kitcoding::WlpcEncode(samples, count, framePath, option);
}

PLATFORM_EXPORT int32_t Decode(const char* framePath, int32_t, int16_t* samples, int32_t count) {
    return kitcoding::WlpcDecode(framePath, samples, count);
}
