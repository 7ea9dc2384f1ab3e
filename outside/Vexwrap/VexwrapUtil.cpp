#include "VexwrapUtil.h"

#include "IOSettingsDialog.h"
#include "interfaces/VexilonJsonText.h"
#include "ledpwm/VexilonPinUtil.h"
#include "platform/ProfileFile.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kExchange = "VexilonInfoMgr";
// Where the settings go in the tool project (the build tool passes them on to the converter).
constexpr const char* kToolSection = "Json";
constexpr const char* kToolKey = "Vexilon";

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Pin settings as the engine reads them from the document; false for a document that is not an
// object (nothing is read or written then).
bool ReadPins(const Json::Value& settings, C_VexilonPinUtil* pins) {
    if (!settings.isNull() && !settings.isObject()) return false;
    Json::Value copy = settings;
    pins->ReadJson(&copy);
    return true;
}

}  // namespace

int C_VexwrapUtil::IOSettings(Json::Value& settings, const int* portIndices, const int* localPins,
                              const char* const* pinNames, int pinCount, const char* chipName, int mode) {
    C_VexilonPinUtil pins;
    if (!ReadPins(settings, &pins)) return 0;
    if (mode == kVexwrapModeDialog) {
        if (!HaveWidgets()) {
            std::fputs("Vexwrap: the I/O settings dialog needs a display.\n", stderr);
            return 0;
        }
        if (pinCount > 0 && (!portIndices || !localPins || !pinNames)) return 0;
        const S_ChipPins chip{portIndices, localPins, pinNames, pinCount};
        // Cancel leaves the document alone; the caller sees the same result either way.
        if (!RunIOSettingsDialog(pins, chip, QString::fromUtf8(chipName ? chipName : ""))) return 1;
    }
    return pins.WriteJson(&settings);
}

int C_VexwrapUtil::NoEditor(Json::Value& settings, int mode) {
    if (mode != kVexwrapModeDialog) {
        C_VexilonPinUtil pins;
        return ReadPins(settings, &pins) ? pins.WriteJson(&settings) : 0;
    }
    const char* text = "This settings editor is not available in this stand-in.";
    if (HaveWidgets()) QMessageBox::information(nullptr, QStringLiteral("Vexwrap"), QString::fromUtf8(text));
    else std::fprintf(stderr, "Vexwrap: %s\n", text);
    return 0;
}

int C_VexwrapUtil::PatternEventSettings(Json::Value& settings, int mode) { return NoEditor(settings, mode); }
int C_VexwrapUtil::RuntimeCurveSettings(Json::Value& settings, int mode) { return NoEditor(settings, mode); }
int C_VexwrapUtil::FurtherSettings(Json::Value& settings, int mode) { return NoEditor(settings, mode); }

int C_VexwrapUtil::ExportToToolProject(Json::Value& exchange, const char* toolProject) {
    // Only an existing tool project is written: an export never makes a stray one.
    if (!toolProject || !std::filesystem::is_regular_file(toolProject)) return 0;
    const Json::Value& document = exchange;
    if (!document.isObject() || !document[kExchange].isObject()) return 0;
    std::string text;
    if (!WriteVexilonText(document[kExchange], &text, nullptr)) return 0;
    return WriteProfileString(toolProject, kToolSection, kToolKey, text.c_str()) ? 1 : 0;
}

int C_VexwrapUtil::ImportFromToolProject(Json::Value& exchange, const char* toolProject) {
    if (!toolProject || !std::filesystem::is_regular_file(toolProject)) return 0;
    C_ProfileFile file;
    if (!file.Load(toolProject) || !file.HasKey(kToolSection, kToolKey)) return 0;
    Json::Value imported;
    if (!ParseVexilonText(file.GetString(kToolSection, kToolKey, ""), &imported, nullptr) || !imported.isObject())
        return 0;
    exchange = Json::Value(Json::objectValue);
    exchange[kExchange] = std::move(imported);
    return 1;
}
