/*
 * Imports a tool project file into the table. The project's codec and synth entries go into the
 * setting values. File1 of the definition-table section names a JSON or IDT table, resolved
 * against the project folder. ResourceDirectory entries and the project folder become search
 * folders. Method 1 replaces the table and 0 appends. A success rebuilds the tree and logs to the
 * debug pane; a failure logs to the output pane and leaves the table as it was.
 */
#include "plugins/wavetable/ToolProjectImport.h"
#include "plugins/wavetable/WaveTableJson.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace wavetable;
using testing_support::TempDir;
using wavetable_test::RecordingSink;
using wavetable_test::RecordingTree;

namespace {

// SupportProperty lists the format numbers the template allows; the codec test varies it per case.
PropertyTemplate Template(const char* support) {
    PropertyTemplate tpl;
    tpl.LoadText(QByteArray("{\"SupportProperty\":\"") + support + "\"}", nullptr);
    return tpl;
}

class ToolProjectImportTest : public ::testing::Test, protected wavetable_test::EventApp {
protected:
    ToolProjectImportTest() {
        std::filesystem::create_directories(dir_.path() / "proj" / "Sounds");
        std::filesystem::create_directories(dir_.path() / "proj" / "Res");
        base_ = QString::fromStdString((dir_.path() / "proj").string());
        context_.tpl = &tpl_;
        context_.reader = {QString::fromStdString(testing_support::BinDir()), nullptr};
        context_.log = &sink_;
        context_.tree = &tree_;
    }

    // Every call overwrites the same proj/Game.twp and returns its path.
    QString Twp(const std::string& text) {
        const std::string path = (dir_.path() / "proj" / "Game.twp").string();
        testing_support::WriteFileText(path, text);
        return QString::fromStdString(path);
    }

    // A table file beside the project with one instrument 3 and the folder "/elsewhere" of its own.
    void WriteTable(const char* name) {
        WaveTableDb table;
        InstrumentEntry ins;
        ins.index = 3;
        table.instruments.push_back(ins);
        table.settingValues = {6, 0, 0, 0};
        table.searchDirs << "/elsewhere";
        ASSERT_EQ(WriteWaveTableJson(table, base_ + "/Sounds/" + name), 1);
    }

    TempDir dir_;
    QString base_;
    PropertyTemplate tpl_ = Template("14,15,16");
    RecordingSink sink_;
    RecordingTree tree_;
    ToolProjectImportContext context_;
};

}  // namespace

TEST_F(ToolProjectImportTest, EmptyFile1WarnsAndChangesOnlyTheSettings) {
    WaveTableDb db;
    db.instruments.resize(1);
    const QString twp =
        Twp("[Audio - Internal Instrument Definition Table File]\nFile1=\n"
            "[DefaultCodecSettings]\nIDTFormat=2\nWTBL_GEN=1\n[SynthLibConfigInfo]\nDefaultWaveTable=3\n");
    EXPECT_EQ(ImportToolProject(twp, 1, &db, context_), 0);
    // Even with no table named, the project's settings are written and the single instrument
    // stays.
    EXPECT_EQ(db.settingValues, (std::array<double, 4>{4, 1, 1, 3}));
    EXPECT_EQ(db.instruments.size(), 1u);
    ASSERT_EQ(sink_.lines.size(), 1u);
    EXPECT_EQ(sink_.lines[0].message, UWM_OUTPUT_LOG);
    EXPECT_EQ(sink_.lines[0].level, 48);
    // The fixed text, then what was not found and what that means.
    EXPECT_EQ(sink_.lines[0].text,
              "[MIDI Wave Table] Can't parse IDT file path on TWP file: the tool project " + twp +
                  " names no wave-table file (File1 of [Audio - Internal Instrument Definition Table File] is empty "
                  "or missing), so no instruments or drums were imported; only its wave-table settings, where it "
                  "has them, were taken.");
    // Nothing was loaded, so the tree is not rebuilt.
    EXPECT_TRUE(tree_.calls.empty());
}

TEST_F(ToolProjectImportTest, CodecSettings) {
    const struct {
        const char* value;
        const char* support;
        double want;
    } cases[] = {
        {"14", "14", 0}, {"2", "14", 1}, {"7", "14", 0.5}, {"", "14", 0.5}, {"2", "15,16", 0.5}, {" 2x", "14", 1},
    };
    // IDTFormat changes the setting only when the template allows it. A value that is not allowed,
    // or an empty one, leaves the preset 0.5, and " 2x" reads the same as "2".
    for (const auto& c : cases) {
        const PropertyTemplate tpl = Template(c.support);
        context_.tpl = &tpl;
        WaveTableDb db;
        db.settingValues[kSettingIdtFormat] = 0.5;
        const QString twp = Twp(std::string("[DefaultCodecSettings]\nIDTFormat=") + c.value + "\n");
        ImportToolProject(twp, 1, &db, context_);
        EXPECT_EQ(db.settingValues[kSettingIdtFormat], c.want) << c.value << " / " << c.support;
    }
}

TEST_F(ToolProjectImportTest, ReplaceTakesTheTableAndTheProjectFolders) {
    WriteTable("table.json");
    // File1 gives a relative path and then an absolute one. The success line shows that the
    // relative one, resolved under proj, is what loads.
    std::string twp =
        "[Audio - Internal Instrument Definition Table File]\nFile1=Sounds/table.json,/gone/table.json\n"
        "[Project]\n";
    QStringList want;
    for (int n = 1; n <= 30; ++n) {
        const std::string folder = "Res/d" + std::to_string(n);
        std::filesystem::create_directories(dir_.path() / "proj" / folder);
        // Each folder entry also has a relative and an absolute form. Each folder is expected
        // once, absolute under proj, in the order 1 to 30, followed by the project folder.
        twp += "ResourceDirectory" + std::to_string(n) + "=" + folder + "," + base_.toStdString() + "/" + folder + "\n";
        want << base_ + "/" + QString::fromStdString(folder);
    }
    twp += "[DefaultCodecSettings]\nWTBL_GEN=1\n";
    want << base_;
    WaveTableDb db;
    db.searchDirs << "/mine";
    db.instruments.resize(2);
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(ImportToolProject(Twp(twp), 1, &db, context_), 1);
    // The import must resolve relative paths without changing the process's current folder.
    EXPECT_EQ(std::filesystem::current_path(), before) << "the current folder is never changed";
    ASSERT_EQ(db.instruments.size(), 1u);
    EXPECT_EQ(db.instruments[0].index, 3);
    EXPECT_EQ(db.settingValues, (std::array<double, 4>{6, 0, 0, 0})) << "the file's settings replace the project's";
    EXPECT_EQ(db.searchDirs, want) << "30 resource folders, then the project's folder";
    EXPECT_EQ(tree_.calls, (std::vector<std::string>{"stop", "rebuild", "select Instruments", "sample -1",
                                                     "instrument list 0 forced", "start"}));
    ASSERT_EQ(sink_.lines.size(), 1u);
    EXPECT_EQ(sink_.lines[0].message, UWM_DEBUG_LOG);
    EXPECT_EQ(sink_.lines[0].level, 64);
    EXPECT_EQ(sink_.lines[0].text, "[MIDI Wave Table] Import file successfully. [" + base_ + "/Sounds/table.json]");
}

TEST_F(ToolProjectImportTest, AppendKeepsTheTableAndAddsNewFolders) {
    WriteTable("table.json");
    const QString twp =
        Twp("[Audio - Internal Instrument Definition Table File]\nFile1=Sounds/table.json\n"
            "[Project]\nResourceDirectory1=Res\nResourceDirectory45=" +
            base_.toStdString() + "/Sounds\n[DefaultCodecSettings]\nWTBL_GEN=1\n");
    WaveTableDb db;
    db.searchDirs << base_ + "/Res/"
                  << "/mine";
    InstrumentEntry ins;
    ins.index = 7;
    db.instruments.push_back(ins);
    ASSERT_EQ(ImportToolProject(twp, 0, &db, context_), 1);
    ASSERT_EQ(db.instruments.size(), 2u);
    EXPECT_EQ(db.instruments[0].index, 3);
    EXPECT_EQ(db.instruments[1].index, 7);
    EXPECT_EQ(db.settingValues, (std::array<double, 4>{4, 0, 1, 0})) << "settings stay (with the project's own)";
    // Appending keeps the existing folders. Res is not added again because base_/Res/ is already
    // listed with a trailing slash, and the table's own /elsewhere is not taken.
    EXPECT_EQ(db.searchDirs, (QStringList{base_ + "/Res/", "/mine", base_ + "/Sounds", base_}));

    // Again: instrument 3 is in the table now, and the output pane says what it took.
    sink_.lines.clear();
    // The second append finds instrument 3 present and reports the replacement on the output pane.
    // There is no samples clause because the table's instrument has no samples.
    ASSERT_EQ(ImportToolProject(twp, 0, &db, context_), 1);
    ASSERT_EQ(db.instruments.size(), 2u);
    QStringList output;
    for (const auto& line : sink_.lines)
        if (line.message == UWM_OUTPUT_LOG) output << line.text;
    EXPECT_EQ(output, QStringList{"[MIDI Wave Table] Append replaced INS3: its envelope, vibrato and enable flag are "
                                  "the imported ones."});
}

TEST_F(ToolProjectImportTest, FailedLoadReportsAndLeavesTheTable) {
    const struct { const char* file1; } cases[] = {{"Sounds/missing.json"}, {"Sounds/table.txt"}};
    // table.txt exists but is neither .json nor .idt, so it fails just like the missing file.
    testing_support::WriteFileText(base_.toStdString() + "/Sounds/table.txt", "{}");
    for (const auto& c : cases) {
        sink_.lines.clear();
        WaveTableDb db;
        db.instruments.resize(1);
        const WaveTableDb before = db;
        const QString twp =
            Twp(std::string("[Audio - Internal Instrument Definition Table File]\nFile1=") + c.file1 + "\n");
        EXPECT_EQ(ImportToolProject(twp, 1, &db, context_), 0);
        EXPECT_EQ(db, before);
        ASSERT_EQ(sink_.lines.size(), 1u);
        EXPECT_EQ(sink_.lines[0].message, UWM_OUTPUT_LOG);
        EXPECT_EQ(sink_.lines[0].level, 16);
        // The failure line names File1 resolved against the project folder.
        EXPECT_EQ(sink_.lines[0].text,
                  "[MIDI Wave Table] Import file failed. [" + base_ + "/" + QString::fromLatin1(c.file1) + "]");
    }
    EXPECT_TRUE(tree_.calls.empty());
}

TEST_F(ToolProjectImportTest, IdtTableThroughTheReader) {
    // The IDT table goes through the reader, and its MIDDLE_C = C3 line sets kSettingMiddleC to 3.
    testing_support::WriteFileText(base_.toStdString() + "/Sounds/t.idt", "MIDDLE_C = C3\nINS9:\n");
    const QString twp = Twp("[Audio - Internal Instrument Definition Table File]\nFile1=Sounds/t.idt\n");
    WaveTableDb db;
    ASSERT_EQ(ImportToolProject(twp, 1, &db, context_), 1);
    ASSERT_EQ(db.instruments.size(), 1u);
    EXPECT_EQ(db.instruments[0].index, 9);
    EXPECT_EQ(db.settingValues[kSettingMiddleC], 3);
    EXPECT_EQ(db.searchDirs, QStringList{base_}) << "the .idt folder is not kept; the project's folder is";
}
