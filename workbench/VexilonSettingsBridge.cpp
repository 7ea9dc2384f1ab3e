/*
 * Holds the open project's LED settings as a JSON value and moves them between the project file, a
 * component loaded at run time from the program folder, and the tool project. LoadVexilonJson
 * reads the stored text and hands the settings to the component, the dialogs edit m_settings in
 * place, and SaveVexilonJson writes them back through StoredText. Export and import carry only two
 * members to and from the tool project. A stored text that fails to parse is kept as read and
 * written back on save until an import or a changed dialog replaces it. Every component call first
 * goes through GetVexwrapInterface.
 */
#include "VexilonSettingsBridge.h"

#include "ChipPinList.h"
#include "interfaces/VexilonJsonText.h"
#include "platform/DynamicLoader.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kSection = VexilonSettingsBridge::kJsonSection;
constexpr const char* kKey = VexilonSettingsBridge::kJsonKey;
// Key of the object that wraps the exchanged members; an import without an object under it is
// refused.
constexpr const char* kExchange = "VexilonInfoMgr";
// The members of the settings that export and import carry.
constexpr const char* kExchangedMembers[] = {"SLEDInfoMgr", "VexilonWrapInfoMgr"};

void ShowError(const std::string& text, const char* caption) {
    platform::ShowMessageBox(nullptr, text, caption, platform::MB_OK | platform::MB_ICONERROR);
}

// The component's load failures are application boxes: the program's name as caption.
void ShowLoadFailure(const std::string& text) {
    platform::ShowMessageBox(nullptr, text, "soundbench", platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace

VexilonSettingsBridge::VexilonSettingsBridge(QString programFolder) : m_programFolder(std::move(programFolder)) {}

VexilonSettingsBridge::~VexilonSettingsBridge() {
    // The interface is released before its module is freed.
    if (m_interface) m_interface->Release();
    m_interface = nullptr;
    if (m_module) platform::FreeModule(m_module);
}

int VexilonSettingsBridge::GetVexwrapInterface(IVXLUtilWrap** out) {
    if (out) *out = nullptr;
    if (m_interface) {
        if (out) *out = m_interface;
        return 1;
    }
    const std::string path = (m_programFolder + QStringLiteral("/Vexwrap.so")).toStdString();
    // Until an interface is made, this check runs on every call, so a missing file brings up its
    // box each time.
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        ShowLoadFailure("Can't find the dll file.\n" + path);
        return 0;
    }
    // A module loaded by an earlier call whose symbol lookup or create step failed is reused
    // rather than loaded again.
    if (!m_module) {
        m_module = platform::LoadModule(path);
        if (!m_module) {
            ShowLoadFailure("Can't load Vexwrap from " + path);
            return 0;
        }
    }
    auto create = reinterpret_cast<PFN_CreateVXLUtilWrapInterface>(
        platform::ModuleSymbol(m_module, "CreateVXLUtilWrapInterface"));
    if (!create) {
        ShowLoadFailure("Can't find CreateVXLUtilWrapInterface function from " + path);
        return 0;
    }
    IVXLUtilWrap* made = nullptr;
    // A zero return and a null interface both count as failure, and m_interface stays null so the
    // next call tries again.
    if (!create(&made) || !made) {
        ShowLoadFailure("Run CreateVXLUtilWrapInterface function fail\n" + path);
        return 0;
    }
    m_interface = made;
    if (out) *out = m_interface;
    return 1;
}

void VexilonSettingsBridge::LoadVexilonJson(const QString& projectFile) {
    // The project's own text replaces whatever an earlier project left, with or without the component.
    m_settings = Json::Value();
    m_unloadedText.clear();
    m_keepUnloadedText = false;
    const std::string file = projectFile.toStdString();
    if (QFileInfo::exists(projectFile)) {
        const std::string text = GetProfileString(file, kSection, kKey, "");
        std::string error;
        // A missing or empty key leaves the settings null with no box; only a non-empty text that
        // fails to parse is kept for writing back.
        if (!text.empty() && !ParseVexilonText(text, &m_settings, &error)) {
            m_settings = Json::Value();
            m_unloadedText = text;
            m_keepUnloadedText = true;
            ShowError("Load Json data fail.\n" + error, "Load fail");
        }
    }
    IVXLUtilWrap* wrap = nullptr;
    // Without the component the settings are still loaded and can be saved; only handing them to
    // the component is skipped.
    if (!GetVexwrapInterface(&wrap) || !wrap) return;
    wrap->IOSettings(m_settings, nullptr, nullptr, nullptr, 0, nullptr, kVexwrapModeLoaded);
    wrap->PatternEventSettings(m_settings, kVexwrapModeLoaded);
    wrap->RuntimeCurveSettings(m_settings, kVexwrapModeLoaded);
    wrap->FurtherSettings(m_settings, kVexwrapModeLoaded);
}

bool VexilonSettingsBridge::StoredText(std::string* text) {
    if (m_keepUnloadedText) {
        *text = m_unloadedText;
        return true;
    }
    std::string error;
    if (WriteVexilonText(m_settings, text, &error)) return true;
    // The stored settings stay as they are rather than being replaced by a broken text.
    ShowError("Save Json data fail.\n" + error, "Save fail");
    return false;
}

bool VexilonSettingsBridge::SaveVexilonJson(const QString& projectFile, const std::vector<S_ProfileEntry>& more,
                                            std::string* error) {
    if (!QFileInfo::exists(projectFile)) {
        if (error) *error = projectFile.toStdString() + " does not exist";
        return false;
    }
    std::string text;
    if (!StoredText(&text)) {
        if (error) *error = "the LED settings cannot be written as JSON";
        return false;
    }
    // The Json entry goes first and the caller's entries follow, so all of them are written in one
    // replace of the file.
    std::vector<S_ProfileEntry> entries{{kSection, kKey, text.c_str()}};
    entries.insert(entries.end(), more.begin(), more.end());
    return WriteProfileStrings(projectFile.toStdString(), entries, error);
}

int VexilonSettingsBridge::ExportVexilonSettings(const QString& toolProject, std::string* why) {
    IVXLUtilWrap* wrap = nullptr;
    if (!GetVexwrapInterface(&wrap)) return 0;
    if (!wrap) return 1;
    if (m_settings.isNull()) m_settings = Json::Value(Json::objectValue);
    Json::Value exchange;
    // The non-const operator[] adds any exchanged member missing from m_settings as null, so the
    // export then carries it as null.
    for (const char* member : kExchangedMembers) exchange[kExchange][member] = m_settings[member];
    const std::string path = toolProject.toStdString();
    // The component gives no reason: the system's is the one its failed write left.
    errno = 0;
    const int result = wrap->ExportToToolProject(exchange, path.c_str());
    const int error = errno;
    if (result != 1 && why && error != 0) *why = std::strerror(error);
    return result;
}

int VexilonSettingsBridge::ImportVexilonSettings(const QString& toolProject) {
    IVXLUtilWrap* wrap = nullptr;
    if (!GetVexwrapInterface(&wrap) || !wrap) return 0;
    Json::Value exchange;
    const std::string path = toolProject.toStdString();
    const int result = wrap->ImportFromToolProject(exchange, path.c_str());
    // Any result other than 1 is passed on with the settings untouched.
    if (result != 1) return result;
    const Json::Value& document = exchange;
    // A result of 1 without an object under VexilonInfoMgr changes nothing and answers 0.
    if (!document.isObject() || !document[kExchange].isObject()) return 0;
    const Json::Value& imported = document[kExchange];
    if (!m_settings.isObject()) m_settings = Json::Value(Json::objectValue);
    // Only the two exchanged members are replaced and other members stay; a member absent from the
    // import becomes null.
    for (const char* member : kExchangedMembers) m_settings[member] = imported[member];
    // The imported settings now stand for the project, so a save writes them instead of any text
    // that failed to load.
    m_keepUnloadedText = false;
    return result;
}

int VexilonSettingsBridge::RunVexilonSettingDialog(int kind, const QString& chip, int* changed) {
    *changed = 0;
    IVXLUtilWrap* wrap = nullptr;
    const int got = GetVexwrapInterface(&wrap);
    // A failed load answers 0 with *changed still 0 and the settings as they were.
    if (!got || !wrap) return got;
    // The copy is compared afterwards: only a result of 1 with settings that differ counts as a
    // change.
    const Json::Value before = m_settings;
    int result = 1;
    switch (kind) {
    case kVexilonDialogIO: {
        ChipPinList pins;
        // When the chip's pins cannot be read, no dialog is shown and the result stays 1 with the
        // settings unchanged, so *changed stays 0.
        if (ReadChipPinInfo(m_programFolder, chip, &pins)) {
            const std::string chipName = chip.toStdString();
            result = wrap->IOSettings(m_settings, pins.portIndices.data(), pins.localPins.data(),
                                      pins.namePointers.data(), pins.count, chipName.c_str(), kVexwrapModeDialog);
        }
        break;
    }
    case kVexilonDialogPatternEvents: result = wrap->PatternEventSettings(m_settings, kVexwrapModeDialog); break;
    case kVexilonDialogRuntimeCurves: result = wrap->RuntimeCurveSettings(m_settings, kVexwrapModeDialog); break;
    case kVexilonDialogFurther: result = wrap->FurtherSettings(m_settings, kVexwrapModeDialog); break;
    // An unknown kind shows no dialog and answers 1 with no change.
    default: break;
    }
    if (result == 1 && m_settings != before) {
        *changed = 1;
        // The user's edit is what the project keeps from now on.
        m_keepUnloadedText = false;
    }
    return result;
}
