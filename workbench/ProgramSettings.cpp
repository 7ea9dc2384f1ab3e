/*
 * Reads the program's settings file with C_ProfileFile. It turns [Main] into display strings and
 * copies each [Setting] switch through a table of member pointers, so one loop fills every switch.
 */
#include "ProgramSettings.h"

#include "platform/ProfileFile.h"

#include <filesystem>

namespace {

constexpr const char* kMain = "Main";
constexpr const char* kSetting = "Setting";

// The [Setting] switches: one row per key.
struct S_SwitchRow {
    const char* key;
    // The target int field of S_ProgramSettings that this key sets.
    int S_ProgramSettings::*member;
};
constexpr S_SwitchRow kSwitchRows[] = {
    {"CopyBodyNameToTWP", &S_ProgramSettings::copyBodyNameToTwp},
    {"CopyToolVerToTWP", &S_ProgramSettings::copyToolVerToTwp},
    {"AutoCleanVLinkData", &S_ProgramSettings::autoCleanVLinkData},
    {"ShowAppLookMenuItem", &S_ProgramSettings::showAppLookMenuItem},
};

}  // namespace

QString ProgramSettingsPath(const QString& programPath) { return programPath + QStringLiteral(".ini"); }

bool LoadProgramSettings(const QString& settingsPath, S_ProgramSettings* settings) {
    const std::string path = settingsPath.toStdString();
    std::error_code ec;
    // A missing path or a non-regular file returns false before any field is written. The
    // error_code form keeps the check from throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    C_ProfileFile file;
    if (!file.Load(path)) return false;
    const std::string version = file.GetString(kMain, "Version", "");
    // Version "1.0.0" gives "V1.0.0". An empty or missing value clears the text.
    settings->versionText = version.empty() ? QString() : QStringLiteral("V") + QString::fromStdString(version);
    const std::string beta = file.GetString(kMain, "Beta", "");
    settings->betaText = beta.empty() || beta == "0" ? QString() : QString::fromStdString(beta);
    for (const S_SwitchRow& row : kSwitchRows)
        settings->*row.member = file.GetInt(kSetting, row.key, settings->*row.member);
    return true;
}
