// Sbkit stand-in: the block coder of outside/KitCoding/KitCoding.h with frames of 1024 samples,
// a 20-byte codec header and a ".fpt" file of u16 frame lengths. The value 13 and the flag are
// kept in no frame: this coder has nothing they could choose.
#include <string>

#include "outside/KitCoding/KitCoding.h"
#include "interfaces/CodecKitExports.h"
#include "platform/Export.h"

namespace {
constexpr kitcoding::S_BlockLayout kLayout{"SBKT", 20, 1024, false};
}  // namespace

PLATFORM_EXPORT int32_t EncodeByBitRate(const char* wavPath, const char* framePath, int32_t bitRate, int32_t, int32_t) {
    if (!framePath) return -1;
    return kitcoding::BlockEncode(kLayout, wavPath, framePath, std::string(framePath) + ".fpt", bitRate & 0xFFFF);
}

PLATFORM_EXPORT int32_t Decode(const char* framePath, const char* wavPath, int32_t) {
    return kitcoding::BlockDecode(kLayout, framePath, wavPath);
}
