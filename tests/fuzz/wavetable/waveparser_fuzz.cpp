// Arbitrary bytes as a WAV file for the preview's information reader: every read stays within
// the file and the answer is a result, never a crash or a hang.
#include "plugins/wavetable/WaveParser.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write("sample.wav", data, size);
    wavetable::WaveParser parser;
    int error = -1;
    const bool ok = parser.ReadWaveInfo(path, &error);
    if (ok != (error == 0)) std::abort();
    if (static_cast<size_t>(parser.DataSize()) > size) std::abort();
    return 0;
}
