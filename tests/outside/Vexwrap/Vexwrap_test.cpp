// The settings component's stand-in (build/bin/Vexwrap.so) through the workbench's bridge: the I/O
// dialog on a chip of the installed Chipdex.cfg, the editors it does not have, and the export that
// the build tool's stand-in passes on to the converter.
#include "workbench/VexilonSettingsBridge.h"

#include "interfaces/VexilonJsonText.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"

#include "test_support.h"
#include "tests/workbench/gui/GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
using testing_support::WriteFileText;

namespace {

// Clicks one standard button in the dialog's QDialogButtonBox; if the dialog has no button box,
// the ASSERT fails the test and returns from Press only, so the caller goes on without the click.
void Press(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(which)->click();
}

// Gives each test its own temporary folder, a box recorder and a bridge that loads from the
// build's bin folder.
class VexwrapTest : public testing::Test {
protected:
    // AudioRes exists from the start, so the export test can copy its sound file and write its
    // .twp there without making the folder first.
    VexwrapTest() { fs::create_directories(dir_.path() / "AudioRes"); }
    // Any message box text still recorded when the test ends fails it, so a box nobody expected
    // cannot pass unnoticed.
    ~VexwrapTest() override {
        EXPECT_EQ(testing_support::BoxTexts(), std::vector<std::string>{}) << "unexpected boxes";
    }

    // Every call overwrites the same p.sbp and returns its path, so a test that loads twice sees
    // only the last text.
    QString Project(const std::string& text) {
        WriteFileText(dir_.file("p.sbp"), text);
        return QString::fromStdString(dir_.file("p.sbp"));
    }

    testing_support::TempDir dir_;
    testing_support::BoxRecorder boxes_;
    // Declared after dir_ and boxes_, so the bridge is built after them and destroyed before them.
    VexilonSettingsBridge bridge_{QString::fromStdString(testing_support::BinDir())};
};

}  // namespace

// Keys the bridge does not know ("Mine") and the serial LED strips are kept as loaded, while the
// pin section gets defaults: a frequency of 50 and 32 curve entries.
TEST_F(VexwrapTest, LoadingFillsThePinSettingsAndKeepsTheSerialLeds) {
    bridge_.LoadVexilonJson(Project("[Json]\nVexilon={\"SLEDInfoMgr\":{\"Strips\":[1,2]},\"Mine\":\"x\"}\n"));
    const Json::Value& settings = bridge_.Settings();
    EXPECT_EQ(settings["SLEDInfoMgr"]["Strips"].size(), 2u);
    EXPECT_EQ(settings["Mine"].asString(), "x");
    EXPECT_EQ(settings["VexilonWrapInfoMgr"]["FWPwmFrequency"].asInt(), 50);
    EXPECT_EQ(settings["VexilonWrapInfoMgr"]["WIOCurve"].size(), 32u);
}

TEST_F(VexwrapTest, TheIODialogEnablesAPinWithTheChipsPortAndPin) {
    bridge_.LoadVexilonJson(Project("[Project_Info]\nDevice=KV3320\n"));
    int rows = 0;
    // The watch must exist before the dialog runs; its callback edits row 9 (OUT9), ticking column
    // 3 and naming it in column 5, then presses OK.
    const guitest::ModalWatch watch = guitest::WhenModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "I/O Settings");
        auto* table = dialog->findChild<QTableWidget*>("pins");
        ASSERT_NE(table, nullptr);
        rows = table->rowCount();
        EXPECT_EQ(table->item(9, 0)->text(), "OUT9");
        table->item(9, 3)->setCheckState(Qt::Checked);
        table->item(9, 5)->setText("Eyes");
        Press(dialog, QDialogButtonBox::Ok);
    });
    int changed = 0;
    // A return of 1 means the dialog ran, and changed becomes 1 because OK followed an edit.
    EXPECT_EQ(bridge_.RunVexilonSettingDialog(kVexilonDialogIO, "KV3320", &changed), 1);
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(changed, 1);
    const Json::Value& pin = bridge_.Settings()["VexilonWrapInfoMgr"]["WIOCurve"][9];
    EXPECT_TRUE(pin["CuvEnable"].asBool());
    // Row 9 maps to port 1 and local pin 9 - 8 = 1, because OUT8-OUT15 sit on the chip's second
    // output port.
    EXPECT_EQ(pin["PortIdx"].asInt(), 1);  // second OutputPinPort of KV3320
    EXPECT_EQ(pin["PinIdx"].asInt(), 1);   // PB, local pins 0-7 for OUT8-OUT15
    EXPECT_EQ(pin["OtpAlias"].asString(), "Eyes");
    // Row 8 was not touched and stays disabled, so the edit reached only its own row.
    EXPECT_FALSE(bridge_.Settings()["VexilonWrapInfoMgr"]["WIOCurve"][8]["CuvEnable"].asBool());
}

TEST_F(VexwrapTest, CancelChangesNothing) {
    bridge_.LoadVexilonJson(Project("[Project_Info]\nDevice=KV3310\n"));
    const guitest::ModalWatch watch = guitest::WhenModal([](QWidget* dialog) {
        dialog->findChild<QTableWidget*>("pins")->item(0, 3)->setCheckState(Qt::Checked);
        Press(dialog, QDialogButtonBox::Cancel);
    });
    // changed starts at 1, so the check below holds only if the bridge writes 0 itself.
    int changed = 1;
    EXPECT_EQ(bridge_.RunVexilonSettingDialog(kVexilonDialogIO, "KV3310", &changed), 1);
    EXPECT_EQ(changed, 0);
}

TEST_F(VexwrapTest, EditorsTheStandInLacksSayThatAndChangeNothing) {
    bridge_.LoadVexilonJson(Project("[Project_Info]\nDevice=KV3310\n"));
    for (int kind : {kVexilonDialogPatternEvents, kVexilonDialogRuntimeCurves, kVexilonDialogFurther}) {
        QString shown;
        // A new watch is made on each pass and ends with that pass, so each editor's box is
        // answered separately.
        const guitest::ModalWatch watch = guitest::WhenModal([&](QWidget* box) {
            shown = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        });
        int changed = 1;
        EXPECT_EQ(bridge_.RunVexilonSettingDialog(kind, "KV3310", &changed), 0);
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(shown, "This settings editor is not available in this stand-in.");
    }
}

TEST_F(VexwrapTest, TheExportReachesTheBuildToolsJobAndImportsBack) {
    const std::string speech = testing_support::SourceDir() + "/tests/data/speech/speech1_8k.wav";
    fs::copy_file(speech, dir_.file("AudioRes/speech1_8k.wav"));
    const std::string twp = dir_.file("AudioRes/AudioRes.twp");
    WriteFileText(twp, "[Project]\nBodyName=\n[Resources]\nRes0=speech1_8k.wav, 5, 0, 0, 0, 0\n");
    bridge_.LoadVexilonJson(
        Project("[Json]\nVexilon={\"SLEDInfoMgr\":{\"Strips\":3},\"VexilonWrapInfoMgr\":{\"FWPwmFrequency\":75}}\n"));
    const Json::Value exported = bridge_.Settings();
    ASSERT_EQ(exported["VexilonWrapInfoMgr"]["FWPwmFrequency"].asInt(), 75);
    EXPECT_EQ(bridge_.ExportVexilonSettings(QString::fromStdString(twp)), 1);

    // The build tool runs inside AudioRes and gets only the .twp name, so it must find the
    // exported settings through that file.
    const auto run = testing_support::RunProgram(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright",
                                                 {"-Hide", "-Build", "AudioRes.twp"}, dir_.file("AudioRes"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string marker = "Debug: job document: ";
    const size_t at = run.output.find(marker);
    ASSERT_NE(at, std::string::npos) << run.output;
    const size_t start = at + marker.size();
    Json::Value job;
    // The job is the JSON between the marker and the next line end; if no line end follows, substr
    // takes the rest of the output.
    ASSERT_TRUE(ParseVexilonText(run.output.substr(start, run.output.find('\n', start) - start), &job, nullptr));
    EXPECT_EQ(job["Vexilon"]["VexilonWrapInfoMgr"], exported["VexilonWrapInfoMgr"]);

    // A fresh bridge with nothing loaded must get both sections back from the .twp alone.
    VexilonSettingsBridge other(QString::fromStdString(testing_support::BinDir()));
    EXPECT_EQ(other.ImportVexilonSettings(QString::fromStdString(twp)), 1);
    EXPECT_EQ(other.Settings()["SLEDInfoMgr"], exported["SLEDInfoMgr"]);
    EXPECT_EQ(other.Settings()["VexilonWrapInfoMgr"], exported["VexilonWrapInfoMgr"]);
}

TEST_F(VexwrapTest, NoToolProjectNoExportAndNothingToImport) {
    bridge_.LoadVexilonJson(Project("[Project_Info]\n"));
    const QString missing = QString::fromStdString(dir_.file("AudioRes/none.twp"));
    EXPECT_EQ(bridge_.ExportVexilonSettings(missing), 0);
    EXPECT_FALSE(fs::exists(missing.toStdString()));
    const std::string twp = dir_.file("AudioRes/AudioRes.twp");
    // Import is refused for a file with no Json section, for broken JSON, and for JSON that is an
    // array instead of an object.
    for (const char* text : {"[Project]\n", "[Json]\nVexilon={not json\n", "[Json]\nVexilon=[1]\n"}) {
        WriteFileText(twp, text);
        EXPECT_EQ(bridge_.ImportVexilonSettings(QString::fromStdString(twp)), 0) << text;
    }
}

TEST(VexwrapExports, OnlyTheFactory) {
    // The listing ends each symbol name with a space, so the string names exactly one export.
    EXPECT_EQ(testing_support::DefinedDynamicSymbols(testing_support::BinDir() + "/Vexwrap.so"),
              "CreateVXLUtilWrapInterface ");
}
