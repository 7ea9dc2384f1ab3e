// Arbitrary bytes as a project file (.sbp): the workbench's keys read from it ([Project_Status]
// EnforceRebuild, [Json] Vexilon) give a number and either settings that are a JSON object (or
// none) or a refusal with its reason, never a crash.
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"
#include "interfaces/VexilonJsonText.h"
#include "platform/ProfileFile.h"
#include "workbench/AppState.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write("project.sbp", data, size);
    ReadEnforceRebuild(QString::fromStdString(path));
    const std::string text = GetProfileString(path, "Json", "Vexilon", "");
    if (text.empty()) {
        fuzz_report::Report("no settings");
        return 0;
    }
    Json::Value settings;
    std::string error;
    if (ParseVexilonText(text, &settings, &error)) {
        if (!settings.isObject() && !settings.isNull()) std::abort();
        fuzz_report::Report("settings read");
    } else {
        if (error.empty()) std::abort();
        fuzz_report::Report(error);
    }
    return 0;
}
