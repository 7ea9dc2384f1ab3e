// VexilonSettingsBridge: the open project's LED/PWM settings document and the component
// ("Vexwrap.so" beside the program) that edits it, exports it into the tool project before a build
// and imports it from one. The document lives in the project file as [Json] Vexilon, one line of JSON.
//
//   VexilonSettingsBridge bridge(app.GetAppPath(AppState::kProgramFolder));
//   bridge.LoadVexilonJson(projectFile);              // on open and .sbp import
//   int changed = 0;
//   bridge.RunVexilonSettingDialog(kVexilonDialogIO, chip, &changed);
//   bridge.SaveVexilonJson(projectFile);              // on save
//   bridge.ExportVexilonSettings(toolProject);        // when the project files are written
#pragma once

#include "interfaces/VexwrapServices.h"
#include "platform/Module.h"
#include "platform/ProfileFile.h"

#include <QString>
#include <json/value.h>
#include <string>
#include <vector>

// Kinds of RunVexilonSettingDialog.
constexpr int kVexilonDialogIO = 1;
constexpr int kVexilonDialogPatternEvents = 2;
constexpr int kVexilonDialogRuntimeCurves = 4;
constexpr int kVexilonDialogFurther = 8;

class VexilonSettingsBridge {
public:
    // Where the project file keeps the settings.
    static constexpr const char* kJsonSection = "Json";
    static constexpr const char* kJsonKey = "Vexilon";

    explicit VexilonSettingsBridge(QString programFolder);
    // Releases the interface, then unloads the component.
    ~VexilonSettingsBridge();
    VexilonSettingsBridge(const VexilonSettingsBridge&) = delete;
    VexilonSettingsBridge& operator=(const VexilonSettingsBridge&) = delete;

    // The component's interface, loaded and made at the first call and kept. 0 after one of the four
    // error boxes (nothing is kept then: the next call tries again).
    int GetVexwrapInterface(IVXLUtilWrap** out);

    // Replaces the settings with [Json] Vexilon of the project file (null when the key is missing or
    // empty; null after the "Load Json data fail." box when the text is not a JSON object), then
    // gives them to the component with the four mode-1 calls.
    void LoadVexilonJson(const QString& projectFile);
    // Writes the settings as one line of JSON into [Json] Vexilon of an existing project file, with
    // `more` keys in the same replace of the file. A text that failed to load is written back as it
    // was read. False when nothing could be written, with the reason (the file named) in `error`.
    bool SaveVexilonJson(const QString& projectFile, const std::vector<S_ProfileEntry>& more = {},
                         std::string* error = nullptr);
    // The component's export of {"VexilonInfoMgr": {...}} into the tool project; 0 when the
    // component is missing (said in its box), or with the system's reason in `why` when it
    // could not write.
    int ExportVexilonSettings(const QString& toolProject, std::string* why = nullptr);
    // The component's import from the tool project; on 1 the settings take the imported members.
    int ImportVexilonSettings(const QString& toolProject);
    // One of the settings dialogs (kinds above; kIO reads the chip's pins first). *changed = 1 when
    // the settings differ afterwards.
    int RunVexilonSettingDialog(int kind, const QString& chip, int* changed);

    const Json::Value& Settings() const { return m_settings; }

    // The text [Json] Vexilon stores; false after the box when the settings cannot be written.
    bool StoredText(std::string* text);

private:
    QString m_programFolder;
    Json::Value m_settings;
    // The stored text when it did not load: what a save writes back instead of the settings.
    std::string m_unloadedText;
    bool m_keepUnloadedText = false;
    platform::ModuleHandle m_module = nullptr;
    IVXLUtilWrap* m_interface = nullptr;
};
