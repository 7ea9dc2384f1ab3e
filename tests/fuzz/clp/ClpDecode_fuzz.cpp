// Arbitrary bytes as a CLP frame stream of each mode, decoded into a buffer of a size the
// fuzzer also picks; the decoder must stay inside it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/codecs/clp/ClpCodec.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t capacity = static_cast<size_t>(data[0] | (data[1] << 8)) % 4000;
    constexpr int16_t kGuard = 0x2A2A;
    for (int mode = 1; mode <= 3; ++mode) {
        std::vector<int16_t> out(capacity + 8, kGuard);
        size_t produced = 0;
        const int whole = ClpDecode(data + 2, size - 2, mode, out.data(), capacity, &produced);
        fuzz_report::Report(whole ? "decoded whole" : "refused: samples did not fit");
        if (produced > capacity) std::abort();
        for (size_t i = capacity; i < out.size(); ++i)
            if (out[i] != kGuard) std::abort();
    }
    return 0;
}
