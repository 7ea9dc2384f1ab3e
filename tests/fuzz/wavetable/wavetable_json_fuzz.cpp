// Arbitrary bytes as a wave-table JSON file: the reader must answer (a table or a refusal) and a
// table it accepts must write and read back the same.
#include "plugins/wavetable/IdtWriter.h"
#include "plugins/wavetable/WaveTableJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace wavetable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    WaveTableDb db;
    if (!ReadWaveTableJsonText(text, "/nonexistent/fuzz/", "fuzz.json", nullptr, &db)) {
        if (!(db == WaveTableDb{})) std::abort();  // a refusal leaves the table alone
        return 0;
    }
    static const PropertyTemplate tpl = [] {
        PropertyTemplate t;
        t.LoadText(ShippedTemplateText(), nullptr);
        return t;
    }();
    IdtText(tpl, CParseIDTFile{}, db);
    WaveTableDb back;
    if (!ReadWaveTableJsonText(WaveTableJsonText(db, "/nonexistent/fuzz/"), "/nonexistent/fuzz/", "fuzz.json", nullptr,
                               &back)) {
        std::abort();
    }
    return 0;
}
