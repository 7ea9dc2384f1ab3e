// Esbkit stand-in: the block coder of outside/KitCoding/KitCoding.h with frames of 128 samples,
// a 44-byte codec header and a ".fpt" file of a lead byte and one length byte per frame. The
// parameter and the flag change nothing in this coder.
#include <string>

#include "outside/KitCoding/KitCoding.h"
#include "interfaces/CodecKitExports.h"
#include "platform/Export.h"

namespace {
constexpr kitcoding::S_BlockLayout kLayout{"ESBK", 44, 128, true};
}  // namespace

PLATFORM_EXPORT int32_t ESB_Encode(const char* wavPath, const char* framePath, const char* lengthPath, int32_t bitRate,
                                   float, float) {
    if (!lengthPath) return -1;
    return kitcoding::BlockEncode(kLayout, wavPath, framePath, lengthPath, bitRate);
}

PLATFORM_EXPORT int32_t ESB_Decode(const char* framePath, const char* wavPath, int32_t) {
    return kitcoding::BlockDecode(kLayout, framePath, wavPath);
}
