// A project through the real wavetabler.so inside the workbench's plug-in host: open, save,
// build preparation and close, with the host's own link manager and support bits.
#include "interfaces/PluginInterface.h"
#include "platform/ProfileFile.h"
#include "workbench/AppState.h"
#include "workbench/LinkManager.h"
#include "workbench/PluginHost.h"

#include "OffscreenApp.h"
#include "test_support.h"
#include "WidgetTabs.h"

#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char kProjectRoadTable[] = "Audio - Internal Instrument Definition Table File";

// The frame swallows the page's lines.
class QuietFrame : public QWidget {
public:
    bool event(QEvent* e) override { return e->type() == PluginFrameEvent::kType ? true : QWidget::event(e); }
};

QStringList ProjectRoadTreeTexts(QWidget* area) {
    QStringList texts;
    for (QTreeWidget* tree : area->findChildren<QTreeWidget*>())
        for (QTreeWidgetItemIterator it(tree); *it; ++it) texts << (*it)->text(0);
    return texts;
}

const char kJson[] = R"({
	"IDT_Instruments" : [ { "Instrument_Index" : 53, "WaveInfo" : [ { "Wave_FileName" : "welcome",
		"Wave_ExtName" : ".wav", "Wave_Key" : 60, "Wave_LPitch" : 48, "Wave_HPitch" : 72 } ] } ],
	"IDT_Drums" : [ { "Instrument_Index" : 36, "WaveInfo" : [ { "Wave_FileName" : "count", "Wave_ExtName" : ".wav" } ] } ],
	"IDT_SearchPath" : [ "sounds" ],
	"IDT_Content" : [ 5.0, 1.0, 1.0, 2.0 ]
})";

}  // namespace

TEST(WavetablerProject, OpenSavePrepareBuildAndClose) {
    testing_support::TempDir root;
    const fs::path plugins = root.path() / "bin/Plugins";
    fs::create_directories(plugins);
    for (const char* name : {"wavetabler.so", "wavetabler.json"})
        fs::copy_file(testing_support::BinDir() + "/Plugins/" + name, plugins / name);

    const fs::path project = root.path() / "demo";
    fs::create_directories(project / "AudioRes");
    fs::create_directories(project / "sounds");
    for (const char* name : {"welcome.wav", "count.wav"})
        testing_support::WriteFileText((project / "sounds" / name).string(), "RIFF");
    testing_support::WriteFileText((project / "QxTemplateIDT.json").string(), kJson);
    const std::string sbp = (project / "demo.sbp").string();
    const std::string twp = (project / "AudioRes/AudioRes.twp").string();
    testing_support::WriteFileText(sbp, std::string("[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp\n[") +
                                            kProjectRoadTable + "]\nExtFile1=QxTemplateIDT.json\n");
    testing_support::WriteFileText(twp, "[Project]\nBodyName=KV3310\nResourceDirectory4=gone\n");

    AppState app;
    app.SetProgramPath(QString::fromStdString(root.file("bin/soundbench")));
    CLinkManager links;
    QuietFrame frame;
    QWidget* tabs = new QWidget(&frame);
    frame.resize(900, 600);
    tabs->setGeometry(0, 0, 900, 600);
    WidgetTabs sink(tabs);
    PluginHost host(app, links, &sink, nullptr, app.GetAppPath(AppState::kPluginFolder), false);
    ASSERT_TRUE(host.Create());

    ASSERT_EQ(host.OpenProjectInPlugins(QString::fromStdString(sbp), "KV3310"), 1);
    const QStringList texts = ProjectRoadTreeTexts(tabs);
    EXPECT_TRUE(texts.contains("INS53")) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("DRUM36"));
    EXPECT_EQ(host.IsAnyPluginModified(), 0);

    // Save: the table file and the tool project's keys; the build input waits for the build.
    ASSERT_EQ(host.SavePlugins(0), 1);
    auto key = [&](const char* section, const char* name) { return GetProfileString(twp, section, name, "<none>"); };
    EXPECT_EQ(key(kProjectRoadTable, "File1"),
              "QxTemplateIDT.idt," + (project / "AudioRes/QxTemplateIDT.idt").string());
    EXPECT_EQ(key(kProjectRoadTable, "ExtFile1"), "../QxTemplateIDT.json," + (project / "QxTemplateIDT.json").string());
    // The shipped template supports 16 but not 14 and 15.
    EXPECT_EQ(key("DefaultCodecSettings", "IDTFormat"), "<none>");
    EXPECT_EQ(key("DefaultCodecSettings", "WTBL_GEN"), "<none>");
    EXPECT_EQ(key("SynthLibConfigInfo", "DefaultWaveTable"), "2");
    EXPECT_EQ(key("Project", "ResourceDirectory4"), "<none>");
    EXPECT_EQ(key("Project", "ResourceDirectory1"), "<none>");
    EXPECT_FALSE(fs::exists(project / "AudioRes/QxTemplateIDT.idt"));

    ASSERT_EQ(host.PrepareBuildPaths(), 1);
    EXPECT_EQ(key("Project", "ResourceDirectory1"), "../sounds/," + (project / "sounds").string() + "/");
    const std::string idt = testing_support::ReadFileText((project / "AudioRes/QxTemplateIDT.idt").string());
    EXPECT_NE(idt.find("welcome"), std::string::npos);
    EXPECT_NE(idt.find("count"), std::string::npos);
    EXPECT_EQ(key("Project", "BodyName"), "KV3310");

    host.BroadcastAction(PLUGIN_ACTION_CLOSE_PROJECT, 0, nullptr);
    EXPECT_FALSE(ProjectRoadTreeTexts(tabs).contains("INS53"));
    // Nothing open: the page touches nothing, so the build is not stopped by it.
    EXPECT_EQ(host.PrepareBuildPaths(), 1);
}

// soundbench -build: the page saves the table, writes the build's .idt and resource folders (not the
// one ResourceDirectory0 names), and the build tool's stand-in checks every sample of the .idt.
TEST(WavetablerProject, CommandLineBuildChecksTheTableSamples) {
    testing_support::TempDir dir;
    const fs::path project = dir.path() / "Demo";
    fs::create_directories(project / "AudioRes");
    fs::create_directories(project / "sounds");
    fs::create_directories(dir.path() / "config");
    const std::string speech = testing_support::SourceDir() + "/tests/data/speech/";
    fs::copy_file(speech + "speech1_8k.wav", project / "sounds/welcome.wav");
    fs::copy_file(speech + "speech3_8k.wav", project / "sounds/count.wav");
    testing_support::WriteFileText((project / "QxTemplateIDT.json").string(), kJson);
    const std::string sbp = (project / "Demo.sbp").string();
    const std::string twp = (project / "AudioRes/AudioRes.twp").string();
    testing_support::WriteFileText(
        sbp, std::string("[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp\n[") +
                 kProjectRoadTable + "]\nExtFile1=QxTemplateIDT.json\n");
    testing_support::WriteFileText(
        twp, "[Project]\nResourceDirectory0=../sounds\n[Resources]\nRes0=welcome.wav, 5, 0, 0, 0, 0\n");
    auto build = [&] {
        return testing_support::RunProgram(testing_support::BinDir() + "/soundbench", {"-build", sbp}, {},
                                           {"XDG_CONFIG_HOME=" + dir.file("config"), "QT_QPA_PLATFORM=offscreen"});
    };
    auto has = [](const testing_support::RunResult& run, const std::string& text) {
        return run.output.find(text) != std::string::npos;
    };

    testing_support::RunResult run = build();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run, "Build completed (")) << run.output;
    EXPECT_FALSE(has(run, "not found")) << run.output;
    // The table's one folder is the tool project's own ResourceDirectory0: it is not written again.
    EXPECT_EQ(GetProfileString(twp, "Project", "ResourceDirectory0", ""), "../sounds");
    EXPECT_EQ(GetProfileString(twp, "Project", "ResourceDirectory1", "<none>"), "<none>");
    const std::string idt = testing_support::ReadFileText((project / "AudioRes/QxTemplateIDT.idt").string());
    EXPECT_NE(idt.find("DEFDRUM \"count\""), std::string::npos) << idt;

    // Both the page and the tool match sample names exactly: the page's save check stops the
    // build and names the file that differs only in letter case.
    fs::rename(project / "sounds/count.wav", project / "sounds/COUNT.WAV");
    run = build();
    EXPECT_EQ(run.exitCode, 7) << run.output;
    EXPECT_TRUE(has(run, "[DRUM36][count]: Can't find the file from search path (" +
                             (project / "sounds/COUNT.WAV").string() + " differs in letter case)."))
        << run.output;
    EXPECT_FALSE(has(run, "Build started")) << run.output;

    // A sample gone from disk stops the build at the save, with the page's line naming it.
    fs::remove(project / "sounds/COUNT.WAV");
    run = build();
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run, "[DRUM36][count]: Can't find the file from search path.")) << run.output;
    EXPECT_FALSE(has(run, "Build started")) << run.output;

    // A table file that does not read (here nested past the reader's bound) stops the build with
    // the reason, and neither it nor the build's .idt is rewritten.
    fs::copy_file(speech + "speech3_8k.wav", project / "sounds/count.wav");
    const std::string deep = "{\"IDT_Drums\":" + std::string(1001, '[') + std::string(1001, ']') + "}";
    testing_support::WriteFileText((project / "QxTemplateIDT.json").string(), deep);
    run = build();
    EXPECT_EQ(run.exitCode, 7) << run.output;
    EXPECT_TRUE(has(run, "could not be read; it is kept as it is.")) << run.output;
    EXPECT_FALSE(has(run, "Build started")) << run.output;
    EXPECT_EQ(testing_support::ReadFileText((project / "QxTemplateIDT.json").string()), deep);
    EXPECT_EQ(testing_support::ReadFileText((project / "AudioRes/QxTemplateIDT.idt").string()), idt);
}
