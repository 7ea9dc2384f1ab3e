// Where the workbench and its plug-ins keep per-user settings: one folder in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), named after the maker.
//
//   QSettings prefs(QSettings::IniFormat, QSettings::UserScope, kSettingsOrganization, kSettingsApplication);
//   QString layout = UserSettingsFolder() + "/wavetabler.ini";   // beside prefs' Soundbench.ini
#pragma once

#include <QString>

namespace workbench_base {

inline constexpr char kSettingsOrganization[] = "Korvane";
inline constexpr char kSettingsApplication[] = "Soundbench";
// The wave-table plug-in's one preferences file in that folder: its page layout and the choices
// its dialogs remember.
inline constexpr char kWaveTableSettingsFile[] = "wavetabler.ini";

// The folder of the workbench's own settings file, read from the environment at each call; it is
// not created here.
QString UserSettingsFolder();

}  // namespace workbench_base
