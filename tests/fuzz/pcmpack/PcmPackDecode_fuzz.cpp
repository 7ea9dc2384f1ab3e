// Any byte string as an ADPCM container: the decoder either refuses it without writing, or writes
// exactly the samples its trailer announces, never reading outside the given bytes.
#include "codecs/pcmpack/PcmPackCodec.h"
#include "tests/fuzz/FuzzReport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class CountingSink : public I_ByteSink {
public:
    uint64_t bytes = 0;
    bool Write(const void*, uint32_t size) override {
        bytes += size;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the end is caught.
    std::vector<unsigned char> container(data, data + size);
    C_PcmPackCodec codec;
    CountingSink sink;
    const auto check = C_PcmPackCodec::CheckContainer(container.data(), container.size());
    static const char* const kChecks[] = {"ok",        "no data",      "too short", "bad tag", "bad block size",
                                          "truncated", "size mismatch"};
    fuzz_report::Report(std::string("container ") + kChecks[static_cast<int>(check)]);
    const int result = codec.Decode(container.data(), static_cast<int>(container.size()), &sink);
    if (check != C_PcmPackCodec::E_Check::Ok) {
        if (sink.bytes != 0) std::abort();
        if (check == C_PcmPackCodec::E_Check::NoData ? result != 1 : result != 0) std::abort();
        return 0;
    }
    const uint32_t dataBytes = container[4] | container[5] << 8 | container[6] << 16 | uint32_t(container[7]) << 24;
    const size_t at = 12 + size_t{dataBytes};
    const uint32_t samples =
        container[at] | container[at + 1] << 8 | container[at + 2] << 16 | uint32_t(container[at + 3]) << 24;
    if (sink.bytes != uint64_t{samples} * 2 || result != (container[2] | container[3] << 8)) std::abort();
    return 0;
}
