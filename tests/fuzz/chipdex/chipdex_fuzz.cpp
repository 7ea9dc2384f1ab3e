// Any text as "Chipdex.cfg", read by the chip-information stand-in: series, item lists and chips
// are walked and every chip's pin groups answered, without crashing or looping.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"
// The stand-in's classes live in its one source file; the target compiles it in, so each input
// gets a fresh service instead of the component's cache of one service per path.
#include "outside/Chipdex/Chipdex.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write("Chipdex.cfg", data, size);
    auto* service = new C_ChipService;
    // 0: no "Chip_Info" section, or a malformed pin group (the well-formed part is kept).
    fuzz_report::Report(service->LoadConfig(path.c_str()) ? "read: clean"
                                                          : "refused: no chip information or a malformed pin group");
    for (const char* name : {"KX2300", "A", "Chip"}) {
        I_ChipdexChip* chip = service->FindChip(name);
        if (!chip) continue;
        chip->GetName();
        if (I_ChipdexPinInfo* pins = chip->GetPinInfo(CHIPDEX_DESC_PINS)) {
            for (int item : {CHIPDEX_ITEM_TX_PINS, CHIPDEX_ITEM_RX_PINS, CHIPDEX_ITEM_WAKEUP_PINS}) {
                const int count = pins->GetGroupCount(item);
                for (int i = 0; i <= count; ++i) {
                    const char* port = nullptr;
                    uint8_t first = 0, last = 0;
                    pins->GetGroup(item, i, &port, &first, &last);
                }
            }
        }
    }
    service->Release();
    return 0;
}
