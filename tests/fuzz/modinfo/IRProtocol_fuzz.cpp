// Arbitrary bytes as the body of an ".ir" protocol file: the reading must neither crash nor hang,
// and the protocol must then normalise, adapt to and check an options record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CUIniFile.h"
#include "converter/IRProtocol.h"
#include "converter/QxIROptionsExInfoMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    C_CUIniFile ini("/nonexistent/fuzz/p.ir");
    ini.LoadText("[IRProtocol]\n" + std::string(reinterpret_cast<const char*>(data), size));
    C_IRProtocol protocol("/nonexistent/fuzz/");
    protocol.LoadFromIni(ini);

    S_IROptionsEx options;
    InitIROptions(options);
    for (int32_t clock : {0, 16384000, -1}) {
        options.transceiver = clock & 3;
        protocol.AdaptToOptions(clock, &options);
        protocol.NormalizeOptions(&options, 1);
        protocol.CheckOptions(clock, &options);
    }
    int32_t port = 0, pin = 0;
    for (int kind = 0; kind < 3; ++kind) protocol.GetDefaultPin(kind, &port, &pin, nullptr);
    return 0;
}
