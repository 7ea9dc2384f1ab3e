// Arbitrary bytes as a text file of the editor: detection, conversion to UTF-8, writing back in
// the detected encoding and the UTF-8/UTF-16 conversions.
#include "plugins/wavetable/TextEncoding.h"
#include "tests/fuzz/FuzzReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace wavetable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextEncodingReader reader;
    const std::string_view utf8 = reader.ConvertToUtf8(data, size);
    fuzz_report::Report("kind " + std::to_string(reader.Kind()));
    std::FILE* sink = std::fopen("/dev/null", "wb");
    if (sink != nullptr) {
        // The converted text is written back in whatever encoding the reader detected, into
        // /dev/null, so only the writer's conversion runs.
        TextEncodingWriter writer(sink, reader.Kind());
        writer.WriteInEncoding(utf8.data(), utf8.size());
        std::fclose(sink);
    }
    std::u16string units;
    // The raw input is also tried as UTF-8, and only text that converts is sent back through
    // Utf16ToUtf8.
    if (Utf8ToUtf16(reinterpret_cast<const char*>(data), size, &units)) {
        std::string back;
        Utf16ToUtf8(units.data(), units.size(), &back);
    } else {
        fuzz_report::Report("not UTF-8");
    }
    std::u16string raw(size / 2, u'\0');
    // Byte pairs become little-endian code units, so 0x41 0x00 gives 0x0041; an odd last byte is
    // dropped because size / 2 rounds down.
    for (size_t i = 0; i + 1 < size; i += 2) raw[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    std::string bytes;
    if (!Utf16ToUtf8(raw.data(), raw.size(), &bytes)) fuzz_report::Report("not UTF-16");
    return 0;
}
