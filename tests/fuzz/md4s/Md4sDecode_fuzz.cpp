// Arbitrary bytes as an MD4S stream and as free-frame MDPCM units, decoded into a buffer of a
// size the fuzzer also picks; the decoders must stay inside it. The report names where each
// decoder stopped: at the end of the bytes, with the buffer full, or before the end (MD4S: a byte
// that starts no frame or block, or one cut short, which look alike from outside; free-frame: a
// step index outside the table).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/codecs/mdpcm/FreeFrameMdpcm.h"
#include "audio/codecs/md4/MD4SEncDec.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t capacity = static_cast<uint32_t>(data[0] | (data[1] << 8)) % 5000;
    const uint8_t* stream = data + 2;
    const auto length = static_cast<uint32_t>(size - 2);
    constexpr uint16_t kGuard = 0xA5A5;
    std::vector<uint16_t> out(capacity + 4, kGuard);
    C_MD4SEncDec md4s;
    uint32_t consumed = 0;
    const uint32_t written = md4s.DecodeFrom(65, 17, stream, length, out.data(), capacity, &consumed, nullptr);
    if (written > capacity || consumed > length) std::abort();
    fuzz_report::Report(consumed == length    ? "md4s: decoded to the end"
                        : written == capacity ? "md4s: stopped with the output full"
                                              : "md4s: stopped before the end");
    C_MdpcmCodecFreeFrameSize freeFrame;
    const uint32_t units = freeFrame.Decode(stream, length, out.data(), capacity, 2048, nullptr);
    if (units > capacity) std::abort();
    fuzz_report::Report(units == length / 2 ? "free-frame: decoded every unit"
                        : units == capacity ? "free-frame: stopped with the output full"
                                            : "free-frame: stopped at a step index outside the table");
    for (uint32_t i = capacity; i < out.size(); ++i)
        if (out[i] != kGuard) std::abort();
    return 0;
}
