// An installed workbench in a temporary folder: the built program's settings files beside
// <bin>, the real wave-table plug-in in <bin>/Plugins.
#pragma once

#include "test_support.h"

#include <QWidget>

#include <filesystem>

namespace wavetable_test {

inline void InstallWorkbench(const std::filesystem::path& bin) {
    namespace fs = std::filesystem;
    fs::create_directories(bin / "Plugins");
    const std::string from = testing_support::BinDir();
    for (const char* file : {"soundbench.ini", "ChipProperty.cfg", "Chipdex.cfg", "Vexwrap.so", "Cipher.ini"})
        fs::copy_file(from + "/" + file, bin / file, fs::copy_options::overwrite_existing);
    for (const char* file : {"wavetabler.so", "wavetabler.json"})
        fs::copy_file(from + "/Plugins/" + file, bin / "Plugins" / file, fs::copy_options::overwrite_existing);
}

// The plug-in's page among the direct children of the frame's page area.
inline QWidget* PageIn(QWidget* area) {
    for (QWidget* child : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->windowTitle() == QStringLiteral("MIDI WaveTable Window")) return child;
    return nullptr;
}

}  // namespace wavetable_test
