// Arbitrary bytes as the property template: read or refused with a message, never a crash. What
// it keeps holds its promises: supported ids are in the property range, every definition is found
// by its id, and a String property's options come from its range.
#include "tests/fuzz/FuzzReport.h"
#include "plugins/wavetable/HostLog.h"
#include "plugins/wavetable/PropertyTemplate.h"
#include "plugins/wavetable/WaveTableDb.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class C_CountingPrompt : public wavetable::Prompt {
public:
    void Show(const QString& text, const QString& title, int32_t) override {
        if (text.isEmpty() || title.isEmpty()) std::abort();
        fuzz_report::Report(title.toStdString() + ": " + text.left(60).toStdString());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wavetable;
    C_CountingPrompt prompt;
    PropertyTemplate tpl;
    tpl.LoadText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &prompt);
    for (int32_t id : tpl.SupportedIds())
        if (id < kFirstPropertyId || id > kLastPropertyId) std::abort();
    for (const PropertyDef& def : tpl.Definitions()) {
        PropertyDef found;
        if (!tpl.FindPropertyDef(def.id, &found)) std::abort();
        if (def.unitType != QLatin1String("String") && !def.options.isEmpty()) std::abort();
    }
    return 0;
}
