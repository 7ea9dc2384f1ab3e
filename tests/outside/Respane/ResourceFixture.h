// A workbench project like the example's, in a scratch folder: P/P.sbp naming AudioRes/AudioRes.twp
// (PrjPath in the relative,absolute form), speech clips in P/sounds found through the tool
// project's resource folder, an installed workbench, and a recorder for the lines the page sends to the host's panes.
#pragma once

#include "outside/Respane/ResourceProject.h"

#include "tests/plugins/wavetable/WorkbenchCopy.h"

#include "test_support.h"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace respane_test {

namespace fs = std::filesystem;

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

struct Line {
    uint32_t message;
    QString text;
    int32_t level;
};

class RecordingLog : public pluginbase::HostLogSink {
public:
    void Send(uint32_t message, const QString& text, int32_t level) override {
        lines.push_back({message, text, level});
    }
    std::string Joined() const {
        std::string all;
        for (const Line& line : lines) all += line.text.toStdString() + "\n";
        return all;
    }
    std::vector<Line> lines;
};

class RecordingHooks : public respane::ResourcePageHooks {
public:
    void SelectRow(int row) override { selected = row; }
    void EnablePage(bool enabled) override { this->enabled = enabled; }
    E_ChangedOnDisk AskChangedOnDisk(const QString&) override {
        ++asked;
        return changedOnDisk;
    }
    int selected = -1;
    bool enabled = true;
    int asked = 0;
    E_ChangedOnDisk changedOnDisk = kKeepOnDisk;
};

inline const char* const kClips[] = {"speech1_8k.wav", "speech2_16k.wav", "speech3_8k.wav"};

// Lays out <root>/<name>/<name>.sbp with the tool project's [Resources] as given.
inline std::string MakeProject(const fs::path& root, const std::string& name, const std::string& resources,
                               const std::string& extraTwp = "") {
    const fs::path folder = root / name;
    fs::create_directories(folder / "AudioRes");
    fs::create_directories(folder / "sounds");
    const std::string speech = testing_support::SourceDir() + "/tests/data/speech/";
    for (const char* clip : kClips)
        fs::copy_file(speech + clip, folder / "sounds" / clip, fs::copy_options::overwrite_existing);
    const std::string sbp = (folder / (name + ".sbp")).string();
    testing_support::WriteFileText(sbp,
                                   "[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp," +
                                       (folder / "AudioRes/AudioRes.twp").string() + "\n");
    testing_support::WriteFileText(
        (folder / "AudioRes/AudioRes.twp").string(),
        "; the example's tool project\n[Project]\nBodyName=KV3310\nResourceDirectory0=../sounds," +
            (folder / "sounds").string() + "\n\n[Resources]\n" + resources + "\n[Build]\nSilConEn=0\nSilLen=10\n" +
            extraTwp);
    return sbp;
}

// The example's five resources over the clips.
inline const char kFive[] =
    "Res0=speech1_8k.wav, 30, 8000, 0, 0, 0\n"
    "Res1=speech2_16k.wav, 5, 8000, 3, 0, 0\n"
    "Res2=speech3_8k.wav, 2, 0, 0, 0, 0\n"
    "Res3=speech1_8k.wav, 65, 0, -2, 0, 0\n"
    "Res4=../sounds/speech2_16k.wav, 68, 12000, 0, 0, 0\n";

// Gives the project of MakeProject (<folder>/<name>.sbp) the wave-table <folder>/<file>, written
// with `json`, as its table file.
inline void AttachWaveTable(const std::string& sbp, const fs::path& folder, const std::string& file,
                            const std::string& json) {
    testing_support::WriteFileText((folder / file).string(), json);
    testing_support::WriteFileText(sbp, testing_support::ReadFileText(sbp) +
                                            "[Audio - Internal Instrument Definition Table File]\n"
                                            "ExtFile1=" +
                                            file + "\n");
}

// What the host does for Save As / Duplicate before the plug-ins: the new project file naming its
// own AudioRes/AudioRes.twp, a copy of the template tool project.
inline std::string MakeTarget(const fs::path& root, const std::string& name) {
    const fs::path folder = root / name;
    fs::create_directories(folder / "AudioRes");
    fs::copy_file(std::string(TEST_BUILD_DIR) + "/Templates/AudioRes/AudioRes.twp", folder / "AudioRes/AudioRes.twp",
                  fs::copy_options::overwrite_existing);
    const std::string sbp = (folder / (name + ".sbp")).string();
    testing_support::WriteFileText(sbp,
                                   "[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp," +
                                       (folder / "AudioRes/AudioRes.twp").string() + "\n");
    return sbp;
}

// An installed workbench in <bin>: the program and its data, both plug-ins (Respane.so loads
// first) and the real build tools.
inline void InstallWorkbench(const fs::path& bin) {
    wavetable_test::InstallWorkbench(bin);
    const std::string from = testing_support::BinDir();
    fs::copy_file(from + "/soundbench", bin / "soundbench", fs::copy_options::overwrite_existing);
    fs::copy_file(from + "/Plugins/Respane.so", bin / "Plugins/Respane.so", fs::copy_options::overwrite_existing);
    fs::create_directory_symlink(from + "/Tool", bin / "Tool");
}

}  // namespace respane_test
