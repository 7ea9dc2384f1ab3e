// Any byte string as a coded MDPCM or NewADPCM stream: every decoder stays inside the given bytes
// and output budget, writes only 12-bit values, and never yields more samples than the stream's
// frame walk counts. The report names how the walk ended: at the end byte, or without it (the
// data ended, a frame ran past it or a header named no step, which look alike from outside);
// the NewADPCM decoder reads every byte.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/codecs/mdpcm/EnhancedMDPCMCodec.h"
#include "audio/codecs/md4/MD4EncDec.h"
#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/codecs/mdpcm/MDPCMEncDec6Bit.h"
#include "audio/codecs/adpcm/NewADPCMEncDec.h"
#include "audio/codecs/mdpcm/WNMDPCMEncDec.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int kind = data[0] % 6;
    const int longLength = 1 + data[1] % 80;
    const int shortLength = 1 + data[2] % 24;
    // An exact-size copy, so any read past the end is caught.
    std::vector<uint8_t> stream(data + 3, data + size);
    const uint32_t length = static_cast<uint32_t>(stream.size());

    if (kind == 5) {
        C_NewADPCMEncDec codec;
        std::vector<uint16_t> out(2 * stream.size() + 1);
        const uint32_t bytes =
            codec.Decode(stream.data(), length, out.data(), static_cast<uint32_t>(out.size() * 2), nullptr);
        if (bytes != 4 * length) std::abort();
        for (uint32_t i = 0; i < bytes / 2; ++i)
            if (out[i] > 4095) std::abort();
        fuzz_report::Report("NewADPCM: decoded every byte");
        return 0;
    }

    std::unique_ptr<C_MDPCMEncDec> codec;
    switch (kind) {
    case 0: codec = std::make_unique<C_MDPCMEncDec>(1, 9); break;
    case 1: codec = std::make_unique<C_MDPCMEncDec6Bit>(); break;
    case 2: codec = std::make_unique<C_EnhancedMDPCMCodec>(); break;
    case 3: codec = std::make_unique<C_WNMDPCMEncDec>(9); break;
    default: codec = std::make_unique<C_MD4EncDec>(8); break;
    }
    codec->SetEndByte(255);
    const uint32_t count = codec->CountSamples(longLength, shortLength, stream.data(), length);
    std::vector<uint16_t> out(count + 1);
    const uint32_t written = codec->Decode(longLength, shortLength, stream.data(), length, out.data(),
                                           static_cast<uint32_t>(out.size()), 2048, nullptr);
    if (written != count) std::abort();
    fuzz_report::Report(codec->LastStreamComplete() ? "decoded: up to the end byte" : "decoded: no end byte");
    for (uint32_t i = 0; i < written; ++i)
        if (out[i] > 4095) std::abort();
    return 0;
}
