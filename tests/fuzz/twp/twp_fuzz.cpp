// Arbitrary bytes as a tool project (.twp): the build tool's stand-in reads it (every resource
// whole, or a refusal with its reason) and the wave-table import merges the table it names (1 or
// 0 with the table left as it was on a refusal), never a crash or a hang.
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"
#include "toolproject/ToolProject.h"
#include "plugins/wavetable/HostLog.h"
#include "plugins/wavetable/PropertyTemplate.h"
#include "plugins/wavetable/ToolProjectImport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class C_Quiet : public wavetable::HostLogSink, public wavetable::Prompt {
public:
    void Send(uint32_t, const QString& text, int32_t) override { fuzz_report::Report(text.left(80).toStdString()); }
    void Show(const QString& text, const QString& title, int32_t) override {
        fuzz_report::Report(title.toStdString() + ": " + text.left(80).toStdString());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write("project.twp", data, size);
    S_ToolProject project;
    std::string error;
    if (ReadToolProject(path, &project, &error)) {
        if (!error.empty()) std::abort();
        for (const S_ToolResource& res : project.resources)
            if (res.key.size() <= 3) std::abort();
    } else {
        if (error.empty()) std::abort();
        fuzz_report::Report(error);
    }

    static const wavetable::PropertyTemplate tpl = [] {
        wavetable::PropertyTemplate shipped;
        shipped.LoadText(wavetable::ShippedTemplateText(), nullptr);
        return shipped;
    }();
    C_Quiet quiet;
    wavetable::ToolProjectImportContext context;
    context.tpl = &tpl;
    context.prompt = &quiet;
    context.log = &quiet;
    wavetable::WaveTableDb db;
    const int32_t result = wavetable::ImportToolProject(QString::fromStdString(path), 0, &db, context);
    if (result != 0 && result != 1) std::abort();
    return 0;
}
