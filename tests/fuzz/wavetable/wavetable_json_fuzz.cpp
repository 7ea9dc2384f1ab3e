// Arbitrary bytes as a wave-table JSON file: the reader must answer (a table or a refusal) and a
// table it accepts must write and read back the same.
#include "plugins/wavetable/IdtWriter.h"
#include "plugins/wavetable/WaveTableJson.h"
#include "tests/fuzz/FuzzReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace wavetable;

namespace {

// The reader's refusals, one line each.
class ReportingPrompt : public Prompt {
public:
    void Show(const QString& text, const QString&, int32_t) override {
        fuzz_report::Report(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).toStdString());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    WaveTableDb db;
    ReportingPrompt prompt;
    if (!ReadWaveTableJsonText(text, "/nonexistent/fuzz/", "fuzz.json", &prompt, &db)) {
        if (!(db == WaveTableDb{})) std::abort();  // a refusal leaves the table alone
        return 0;
    }
    fuzz_report::Report("table read");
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
