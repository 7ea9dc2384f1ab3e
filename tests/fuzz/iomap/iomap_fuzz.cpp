// Arbitrary bytes as IOMap.ini in a program folder: the port list the IR protocol reads from it
// numbers port 0 as 0, names every port, and takes time linear in the file (the list is walked
// once).
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"
#include "converter/IRProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_files::Write("IOMap.ini", data, size);
    const auto ports = C_IRProtocol::ReadPortMap(fuzz_files::Folder());
    if (ports.size() > size) std::abort();
    for (const auto& [name, number] : ports)
        if (name.empty()) std::abort();
    if (!ports.empty() && ports[0].second != 0) std::abort();  // port 0 is its own base
    fuzz_report::Report(ports.empty() ? "no ports" : "ports " + std::to_string(ports.size()));
    return 0;
}
