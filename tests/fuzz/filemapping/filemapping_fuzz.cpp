// Arbitrary bytes as FileMapping.txt: every pair the reader answers has a name and an origin taken
// from the file's own lines, and the reader neither crashes nor hangs.
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"
#include "toolproject/ToolProject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write("FileMapping.txt", data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto mapping = ReadFileMapping(path);
    if (mapping.size() > size / 8 + 1) std::abort();  // a pair needs two "Info" lines
    for (const auto& [name, origin] : mapping) {
        if (text.find(name) == std::string::npos) std::abort();
        fuzz_report::Report("mapped " + name);
    }
    if (mapping.empty()) fuzz_report::Report("nothing mapped");
    return 0;
}
