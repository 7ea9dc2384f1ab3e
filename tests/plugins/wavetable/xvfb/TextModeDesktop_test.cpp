// The wave-table page on a real X server (xvfb-session.sh): a table with instruments and drums,
// "Text Mode" pressed, the window grabbed from the X server until it shows the editor. The editor area must show line
// numbers (digits in the margin) and the block keywords' red. The screenshot is kept in
// build-test/screenshots/.
#include "plugins/wavetable/gui/MainDlg.h"
#include "plugins/wavetable/gui/WidgetNames.h"

#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

#include "TextModeShot.h"
#include "DesktopCheck.h"
#include "test_support.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace wavetable;

namespace {

TEST(TextModeDesktop, EditorShowsLineNumbersAndKeywordColour) {
    desktop_check::NamedApplication app("TextModeDesktop_test");
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    testing_support::TempDir dir;
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("MIDI Wavetable"));
    frame.resize(900, 600);
    auto* page = new CMainDlg(&frame, QString::fromStdString(dir.file("wavetabler.so")));
    page->SetTextModeAvailable(1);
    page->SetReaderFolder(QStringLiteral(TEST_BIN_DIR));
    ASSERT_EQ(page->CreatePluginWindow(), 1);
    page->setGeometry(0, 0, 900, 600);
    page->OnPluginNotify(kNotifyEnablePanes, 1);
    WaveTableDb& db = page->Database();
    for (int32_t program : {0, 24, 40}) {
        InstrumentEntry ins;
        ins.index = program;
        ins.samples = {wavetable_test::MakeWave(program == 0    ? "piano"
                                                : program == 24 ? "guitar"
                                                                : "violin",
                                                60, 0, 0, 127)};
        db.instruments.push_back(ins);
    }
    for (int32_t key : {36, 38, 42}) {
        DrumEntry drum;
        drum.index = key;
        drum.samples = {wavetable_test::MakeWave(key == 36 ? "kick" : key == 38 ? "snare" : "hihat", -1)};
        drum.samples[0].sampleRate = 16000;
        db.drums.push_back(drum);
    }
    page->Tree()->BuildTree();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    page->findChild<QPushButton*>(QLatin1String(wavetable::widget_names::kTextModeButton))->click();
    ASSERT_EQ(page->Mode(), 1);
    CIDTSourceEditor* editor = page->Editor();
    ASSERT_TRUE(editor->isVisible());

    // The block keywords (DEFROOT, DEFDRUM) in red, and the line numbers.
    testing_support::CheckTextModeShot(frame, *editor, "wavetable-text-mode.png");
}

}  // namespace
