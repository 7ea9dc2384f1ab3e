// Arbitrary bytes as an MD4S stream and as free-frame MDPCM units, decoded into a buffer of a
// size the fuzzer also picks; the decoders must stay inside it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/FreeFrameMdpcm.h"
#include "audio/MD4SEncDec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t capacity = static_cast<uint32_t>(data[0] | (data[1] << 8)) % 5000;
    const uint8_t* stream = data + 2;
    const auto length = static_cast<uint32_t>(size - 2);
    constexpr uint16_t kGuard = 0xA5A5;
    std::vector<uint16_t> out(capacity + 4, kGuard);
    C_MD4SEncDec md4s;
    if (md4s.Decode(65, 17, stream, length, out.data(), capacity, 2048, nullptr) > capacity) std::abort();
    C_MdpcmCodecFreeFrameSize freeFrame;
    if (freeFrame.Decode(stream, length, out.data(), capacity, 2048, nullptr) > capacity) std::abort();
    for (uint32_t i = capacity; i < out.size(); ++i)
        if (out[i] != kGuard) std::abort();
    return 0;
}
