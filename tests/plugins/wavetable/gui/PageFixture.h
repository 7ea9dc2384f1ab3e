// The host side of the page tests: a top-level window recording the frame messages the page
// sends, and a page in its area over a small table (instrument 2 with samples "low" and "high",
// drum 36 with "kick" at 22050 Hz).
#pragma once

#include "plugins/wavetable/gui/MainDlg.h"

#include "RecordingFrame.h"

#include "test_support.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

namespace wavetable_test {

inline void FillSmallTable(wavetable::WaveTableDb& db) {
    wavetable::InstrumentEntry piano;
    piano.index = 2;
    piano.envelope = {0.5, 1, 0.75, 2};
    piano.vibrato = {0.1, 0.2, 3};
    for (const char* title : {"low", "high"}) {
        wavetable::WaveEntry sample;
        sample.title = title;
        sample.key = 60;
        sample.cent = -5;
        sample.lowPitch = 0;
        sample.highPitch = 131;
        piano.samples.push_back(sample);
    }
    db.instruments.push_back(piano);
    wavetable::DrumEntry kick;
    kick.index = 36;
    wavetable::WaveEntry hit;
    hit.title = "kick";
    hit.sampleRate = 22050;
    kick.samples.push_back(hit);
    db.drums.push_back(kick);
}

// The user's configuration folder moved into a folder of the test's own while it lives.
struct PrivateConfigFolder {
    std::string config;
    QByteArray kept = qgetenv("XDG_CONFIG_HOME");
    explicit PrivateConfigFolder(const std::string& folder) : config(folder) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder));
    }
    ~PrivateConfigFolder() {
        if (kept.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", kept);
    }
    // Where the page keeps its layout file.
    std::string LayoutFile() const { return config + "/Korvane/wavetabler.ini"; }
};

// A page filling a 900 x 700 area of a shown frame; the template is the one written into the
// fixture's folder (the shipped template when none is), the layout file the one in the fixture's
// own configuration folder.
struct PageFixture {
    testing_support::TempDir dir;
    PrivateConfigFolder userConfig{dir.file("config")};
    testing_support::RecordingFrame frame;
    QWidget* area = new QWidget(&frame);
    std::unique_ptr<wavetable::CMainDlg> page;

    explicit PageFixture(const char* storeWidth = nullptr, const char* layout = nullptr) {
        if (storeWidth) {
            QByteArray text = wavetable::ShippedTemplateText();
            text.replace("\"StorePropertyWidth\" : \"1\"",
                         QByteArray("\"StorePropertyWidth\" : \"") + storeWidth + "\"");
            testing_support::WriteFileText(dir.file("wavetabler.json"), text.toStdString());
        }
        if (layout) {
            std::filesystem::create_directories(std::filesystem::path(userConfig.LayoutFile()).parent_path());
            testing_support::WriteFileText(userConfig.LayoutFile(), layout);
        }
        frame.resize(900, 700);
        area->setGeometry(0, 0, 900, 700);
        frame.show();
        page = std::make_unique<wavetable::CMainDlg>(area, QString::fromStdString(dir.file("wavetabler.so")));
        page->CreatePluginWindow();
        page->ShowPageMaximized();
    }
    // The small table, shown in the tree, panes enabled.
    void LoadSmallTable() {
        FillSmallTable(page->Database());
        page->Tree()->BuildTree();
        page->OnPluginNotify(wavetable::kNotifyEnablePanes, 1);
    }
    template <typename W = QWidget>
    W* Control(const char* id) {
        return page->findChild<W*>(id);
    }
};

}  // namespace wavetable_test
