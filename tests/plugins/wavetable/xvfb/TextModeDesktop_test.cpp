// The wave-table page on a real X server (run by xvfb-run): a table with instruments and drums,
// "Text Mode" pressed, the window grabbed from the X server. The editor area must show line
// numbers (digits in the margin) and the block keywords' red. The screenshot is kept in
// build-test/screenshots/.
#include "plugins/wavetable/gui/MainDlg.h"

#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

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

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& match) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixelColor(x, y))) ++count;
    return count;
}

TEST(TextModeDesktop, EditorShowsLineNumbersAndKeywordColour) {
    int argc = 1;
    char name[] = "TextModeDesktop_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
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
        ins.samples = {wavetable_test::MakeWave(program == 0 ? "piano" : program == 24 ? "guitar" : "violin", 60, 0, 0, 127)};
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

    page->findChild<QPushButton*>(QStringLiteral("1022"))->click();
    ASSERT_EQ(page->Mode(), 1);
    CIDTSourceEditor* editor = page->Editor();
    ASSERT_TRUE(editor->isVisible());
    QTest::qWait(300);
    QApplication::processEvents();

    const QImage shot = frame.screen()->grabWindow(frame.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/wavetable-text-mode.png")));

    const qreal scale = shot.width() / static_cast<qreal>(frame.width());
    const QRect area = QRect(editor->mapTo(&frame, QPoint(0, 0)), editor->size());
    const QRect pixels(QPoint(int(area.left() * scale), int(area.top() * scale)),
                       QSize(int(area.width() * scale), int(area.height() * scale)));
    // The block keywords (DEFROOT, DEFDRUM) in pure red.
    const int red = CountPixels(shot, pixels, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
    EXPECT_GT(red, 20);
    // Line numbers: digits (teal, lightness about 110) on the margins' white paper left of the
    // text (16 + 12 + 12 pixels).
    const QRect margin(pixels.left(), pixels.top(), int(38 * scale), pixels.height());
    const int digits = CountPixels(shot, margin, [](QColor c) { return c.lightness() < 160; });
    EXPECT_GT(digits, 200);
}

}  // namespace
