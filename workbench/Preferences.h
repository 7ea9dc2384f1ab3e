// The workbench's per-user preferences: an INI file in the user's configuration folder
// (Korvane/Soundbench.ini below $XDG_CONFIG_HOME, else ~/.config), one group per kind of choice.
//
//   Preferences prefs;
//   prefs.SetValue(Preferences::kDefault, "Directory", "/home/me/Projects");
//   QStringList recent = prefs.ReadRecentProjects();
#pragma once

#include "workbench/base/UserSettings.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

class Preferences {
public:
    static constexpr const char* kOrganization = workbench_base::kSettingsOrganization;
    static constexpr const char* kApplication = workbench_base::kSettingsApplication;
    // Groups.
    static constexpr const char* kRecentProject = "RecentProject";  // Path00 .. Path09
    static constexpr const char* kDefault = "Default";              // Directory, ChipName
    static constexpr const char* kDuplicateProject = "DuplicateProject";
    static constexpr const char* kBuildOptions = "Build Options";
    static constexpr const char* kSettings = "Settings";  // window state, ApplicationLook
    static constexpr int kRecentSlots = 10;

    Preferences();

    QVariant Value(const char* group, const QString& key, const QVariant& defaultValue = {}) const;
    void SetValue(const char* group, const QString& key, const QVariant& value);

    // The stored recent projects Path00..Path09 in slot order, empty slots left out.
    QStringList ReadRecentProjects() const;
    // Writes the entries into Path00 on; slots beyond the list keep what they held.
    void WriteRecentProjects(const QStringList& paths);

    // Writes everything to the file now; false when it cannot be written.
    bool Sync();
    QString FileName() const { return m_settings.fileName(); }

private:
    static QString RecentKey(int slot);
    mutable QSettings m_settings;
};
