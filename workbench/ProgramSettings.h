// The program's settings file: the program's path with ".ini" appended ("soundbench" ->
// "soundbench.ini" beside it), installed with the program and never written by it.
//
//   [Main]     Version = 1.0.0        shown as "V1.0.0"
//              Beta    = rc1          shown as "(rc1)" unless empty or "0"
//   [Setting]  CopyBodyNameToTWP = 0, CopyToolVerToTWP = 0, AutoCleanVLinkData = 1, ShowAppLookMenuItem = 1
#pragma once

#include <QString>

struct S_ProgramSettings {
    QString versionText;          // "V" + [Main] Version; empty when the file or the key is missing
    QString betaText;             // [Main] Beta unless empty or "0"
    int copyBodyNameToTwp = 0;    // saving writes the chip name into the tool project
    int copyToolVerToTwp = 0;     // saving copies the tool version into the tool project
    int autoCleanVLinkData = 1;   // links and link files are removed on close and at exit
    int showAppLookMenuItem = 1;  // 0: the "Application Look" submenu is removed
};

// The settings file that belongs to a program file.
QString ProgramSettingsPath(const QString& programPath);

// Reads the file when it exists; each switch keeps its current value when its key is missing.
// False (settings untouched) when there is no such file.
bool LoadProgramSettings(const QString& settingsPath, S_ProgramSettings* settings);
