// Mcpkit stand-in: the MCLP codec kit: codec mode 0 codes CLP mode 1 frames, mode 1 CLP mode 2,
// 192 samples a frame (outside/KitCoding/KitCoding.h).
#include "outside/KitCoding/KitCoding.h"
#include "interfaces/CodecKitExports.h"
#include "platform/Export.h"

namespace {
int ClpMode(int32_t codecMode) { return codecMode == 1 ? 2 : 1; }
}  // namespace

PLATFORM_EXPORT int32_t MCP_GetFrameSize(int32_t, int32_t*, int32_t* frameSize) {
    if (frameSize) *frameSize = kitcoding::kClpFrameSamples;
    return 1;
}

PLATFORM_EXPORT int32_t MCP_Encode(const int16_t* samples, int32_t count, int32_t codecMode, const char* framePath) {
    return kitcoding::ClpKitEncode(samples, count, ClpMode(codecMode), framePath);
}

PLATFORM_EXPORT int32_t MCP_Decode(const char* framePath, int32_t codecMode, int16_t* samples, int32_t capacity) {
    return kitcoding::ClpKitDecode(framePath, ClpMode(codecMode), samples, capacity);
}
