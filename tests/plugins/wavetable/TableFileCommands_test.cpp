// The Import and Export commands: the files they read and write, the merge they choose, what they
// tell the tree and the page, and that a failure leaves the table and the disk alone.
#include "plugins/wavetable/TableFileCommands.h"
#include "plugins/wavetable/WaveTableJson.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace wavetable;
using testing_support::TempDir;

namespace {

// Scripted dialogs. Both file choosers return the preset path and record the filter they were
// offered. The method chooser returns the preset method and reports a cancel when it is negative.
// Every busy-cursor change is logged in order.
class FakeDialogs : public TableFileDialogs {
public:
    QString ChooseOpenFile(const QString& filter) override {
        filters << filter;
        return path;
    }
    QString ChooseSaveFile(const QString& filter) override {
        filters << filter;
        return path;
    }
    bool ChooseImportMethod(int32_t* m) override {
        *m = method;
        return method >= 0;
    }
    void SetBusyCursor(bool busy) override { cursor.push_back(busy); }

    QString path;
    int32_t method = 0;
    QStringList filters;
    std::vector<bool> cursor;
};

class FakePage : public TableFilePage {
public:
    int32_t Mode() override { return mode; }
    void ImportText(const QString& path) override { imported << path; }
    void ExportText(const QString& path) override { exported << path; }
    int32_t mode = 0;
    QStringList imported, exported;
};

// Makes one wave per title, so after a merge the titles show which record's samples survived.
InstrumentEntry Instrument(int32_t index, std::initializer_list<const char*> titles) {
    InstrumentEntry e;
    e.index = index;
    for (const char* t : titles) e.samples.push_back(wavetable_test::MakeWave(t, 60, 0, 60, 60));
    return e;
}

// Every test starts from instrument 1 with sample a and search folder /current. The context points
// at recording doubles for the prompt, log, tree, dialogs and page, and the reader uses the test
// binary folder.
class TableFileCommandsTest : public ::testing::Test, protected wavetable_test::EventApp {
protected:
    TableFileCommandsTest() {
        db.instruments = {Instrument(1, {"a"})};
        db.searchDirs << "/current";
        c.db = &db;
        c.tpl = &tpl;
        c.reader = {QString::fromStdString(testing_support::BinDir()), nullptr};
        c.prompt = &prompt;
        c.log = &sink;
        c.tree = &tree;
        c.dialogs = &dialogs;
        c.page = &page;
    }
    QString Path(const char* name) const { return QString::fromStdString((dir.path() / name).string()); }
    // A table with instrument 1 (sample b) and instrument 4 (sample c), written as JSON.
    QString WriteImported(const char* name) {
        WaveTableDb other;
        other.instruments = {Instrument(1, {"b"}), Instrument(4, {"c"})};
        EXPECT_EQ(WriteWaveTableJson(other, Path(name)), 1);
        return Path(name);
    }
    // Empty lines are dropped here because the commands send them to clear the panes before
    // reporting.
    std::vector<QString> Lines() const {
        std::vector<QString> out;
        for (const auto& l : sink.lines)
            if (!l.text.isEmpty()) out.push_back(l.text);
        return out;
    }
    QStringList Titles(int32_t index) const {
        QStringList out;
        for (const InstrumentEntry& e : db.instruments)
            if (e.index == index)
                for (const WaveEntry& w : e.samples) out << w.title;
        return out;
    }

    TempDir dir;
    WaveTableDb db;
    PropertyTemplate tpl = wavetable_test::ShippedTemplate();
    wavetable_test::RecordingSink sink;
    wavetable_test::RecordingPrompt prompt;
    wavetable_test::RecordingTree tree;
    FakeDialogs dialogs;
    FakePage page;
    TableFileContext c;
};

// The tree calls a successful table swap records, in order. Any failed import must record none of
// them.
const std::vector<std::string> kSwap = {
    "stop", "rebuild", "select Instruments", "sample -1", "instrument list 0 forced", "start"};

TEST_F(TableFileCommandsTest, ImportJsonReplaces) {
    dialogs.path = WriteImported("in.json");
    // Method 0 replaces the table: instrument 1 has b instead of a, instrument 4 arrives, and
    // /current stays first among the search folders.
    dialogs.method = 0;
    EXPECT_EQ(ImportTableFile(c), 1);
    ASSERT_EQ(db.instruments.size(), 2u);
    EXPECT_EQ(Titles(1), QStringList({"b"}));
    EXPECT_EQ(Titles(4), QStringList({"c"}));
    EXPECT_EQ(db.searchDirs.front(), "/current");
    EXPECT_EQ(tree.calls, kSwap);
    // In table mode the import offers both the IDT and the JSON filter; in text mode it offers IDT
    // only.
    EXPECT_EQ(dialogs.filters, QStringList({"IDT file (*.idt);;Json File (*.json)"}));
    EXPECT_EQ(dialogs.cursor, (std::vector<bool>{true, false}));
    // One success line carries the chosen path. Below, its level is information and it goes to the
    // debug pane, not the output pane.
    EXPECT_EQ(Lines(), std::vector<QString>{"[MIDI Wave Table] Import file successfully. [" + dialogs.path + "]"});
    EXPECT_EQ(sink.lines.back().level, PLUGIN_LEVEL_INFORMATION);
    EXPECT_EQ(sink.lines.back().message, UWM_DEBUG_LOG);
}

TEST_F(TableFileCommandsTest, ImportJsonAppends) {
    dialogs.path = WriteImported("in.json");
    // Method 1 appends: instrument 1 keeps a and gains b, and instrument 4 is added.
    dialogs.method = 1;
    EXPECT_EQ(ImportTableFile(c), 1);
    EXPECT_EQ(Titles(1), QStringList({"a", "b"}));
    EXPECT_EQ(Titles(4), QStringList({"c"}));
    // The record of an index the table had is named in the output pane before the import's report.
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[0],
              "[MIDI Wave Table] Append replaced INS1: its envelope, vibrato and enable flag are the "
              "imported ones; samples added: b.");
    EXPECT_EQ(sink.lines.back().message, UWM_DEBUG_LOG);
}

TEST_F(TableFileCommandsTest, ExportBothFormsAndImportTheIdtBack) {
    db.instruments = {Instrument(2, {"p"}), Instrument(9, {"q", "r"})};
    dialogs.path = Path("out.json");
    // The export picks its format from the extension. The .json file written here reads back with
    // both instruments.
    EXPECT_EQ(ExportTableFile(c), 1);
    WaveTableDb json;
    ASSERT_EQ(ReadWaveTableJson(dialogs.path, nullptr, &json), 1);
    EXPECT_EQ(json.instruments.size(), 2u);

    dialogs.path = Path("out.idt");
    EXPECT_EQ(ExportTableFile(c), 1);
    EXPECT_EQ(Lines().back(), "[MIDI Wave Table] Export file successfully. [" + dialogs.path + "]");

    // Appending the IDT export onto an instrument 9 that holds old keeps old first, then adds q
    // and r. Instrument 2 is added, and the export's folder joins the search folders.
    db.instruments = {Instrument(9, {"old"})};
    dialogs.method = 1;
    EXPECT_EQ(ImportTableFile(c), 1);
    EXPECT_EQ(Titles(2), QStringList({"p"}));
    EXPECT_EQ(Titles(9), QStringList({"old", "q", "r"}));
    EXPECT_TRUE(db.searchDirs.contains(QString::fromStdString(dir.path().string())));

    dialogs.method = 0;
    // Replacing from the same IDT file drops old again.
    EXPECT_EQ(ImportTableFile(c), 1);
    EXPECT_EQ(Titles(9), QStringList({"q", "r"}));
}

TEST_F(TableFileCommandsTest, FailuresChangeNothing) {
    const WaveTableDb before = db;
    // An export to another extension writes nothing.
    dialogs.path = Path("out.txt");
    // An extension that is neither .json nor .idt returns 0, creates no file, and reports an error
    // on the output pane.
    EXPECT_EQ(ExportTableFile(c), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));
    EXPECT_EQ(Lines().back(), "[MIDI Wave Table] Export file failed. [" + dialogs.path + "]");
    EXPECT_EQ(sink.lines.back().level, PLUGIN_LEVEL_ERROR);
    EXPECT_EQ(sink.lines.back().message, UWM_OUTPUT_LOG);

    // A broken JSON file: the table stays, the tree is not touched, the cursor comes back.
    testing_support::WriteFileText((dir.path() / "bad.json").string(), "{ \"Instruments\": [ ");
    dialogs.path = Path("bad.json");
    dialogs.cursor.clear();
    EXPECT_EQ(ImportTableFile(c), 0);
    // The table still equals the copy taken before the first failure.
    EXPECT_EQ(db, before);
    EXPECT_TRUE(tree.calls.empty());
    EXPECT_EQ(dialogs.cursor, (std::vector<bool>{true, false}));
    EXPECT_EQ(Lines().back(), "[MIDI Wave Table] Import file failed. [" + dialogs.path + "]");

    // A cancelled method dialog does nothing at all.
    dialogs.path = WriteImported("in.json");
    // A negative method means the method dialog was cancelled: 0 is returned and nothing is
    // logged.
    dialogs.method = -1;
    sink.lines.clear();
    EXPECT_EQ(ImportTableFile(c), 0);
    EXPECT_EQ(db, before);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(TableFileCommandsTest, AnExceptionLeavesTheTableAndRestoresTheCursor) {
    // The import fails midway because this tree throws when it is told to stop its work.
    struct ThrowingTree : wavetable_test::RecordingTree {
        void StopPreparation() override { throw std::runtime_error("worker"); }
    } throwing;
    c.tree = &throwing;
    const WaveTableDb before = db;
    dialogs.path = WriteImported("in.json");
    // ImportTableFile catches the exception and returns 0. The table equals its copy, the cursor
    // is cleared again, and the failure is logged.
    EXPECT_EQ(ImportTableFile(c), 0);
    EXPECT_EQ(db, before);
    EXPECT_EQ(dialogs.cursor, (std::vector<bool>{true, false}));
    EXPECT_EQ(Lines().back(), "[MIDI Wave Table] Import file failed. [" + dialogs.path + "]");
}

TEST_F(TableFileCommandsTest, TextModeHandsThePathToThePage) {
    // Page mode 1 hands the chosen path to the page's text import and export. The table and the
    // tree are left alone.
    page.mode = 1;
    dialogs.path = Path("t.idt");
    EXPECT_EQ(ImportTableFile(c), 1);
    EXPECT_EQ(ExportTableFile(c), 1);
    EXPECT_EQ(page.imported, QStringList({dialogs.path}));
    EXPECT_EQ(page.exported, QStringList({dialogs.path}));
    EXPECT_EQ(dialogs.filters, QStringList({"IDT file (*.idt)", "IDT file (*.idt)"}));
    EXPECT_TRUE(tree.calls.empty());
    // Both commands clear the panes first (an empty line to each).
    ASSERT_GE(sink.lines.size(), 2u);
    EXPECT_TRUE(sink.lines[0].text.isEmpty());
}

}  // namespace
