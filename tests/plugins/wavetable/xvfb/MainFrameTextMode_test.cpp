// The workbench's main frame on a real X server (xvfb-session.sh) with the real wave-table plug-in:
// a project whose table holds instruments and drums is opened, "Text Mode" pressed on the page, and
// the frame grabbed from the X server until it shows them. The editor area must show line numbers (digits in the
// margin) and the block keywords' red; in the black look it turns dark; Close Project leaves
// nothing of the project on the page. The screenshots are kept
// in build-test/screenshots/.
#include "platform/MessageBox.h"
#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/PaneView.h"
#include "plugins/wavetable/gui/WidgetNames.h"

#include "tests/plugins/wavetable/WorkbenchCopy.h"

#include "BoxRecorder.h"
#include "DesktopCheck.h"
#include "FrameTexts.h"
#include "TextModeShot.h"
#include "test_support.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

using testing_support::CountPixels;

using testing_support::OutputRows;
using testing_support::TreeTexts;

TEST(MainFrameTextModeDesktop, EditorShowsLineNumbersAndKeywordColour) {
    desktop_check::NamedApplication qapp("MainFrameTextMode_test");
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    testing_support::TempDir root;
    const fs::path bin = desktop_check::InstallIn(root, wavetable_test::InstallWorkbench);
    const fs::path project = root.path() / "Demo";
    fs::create_directories(project / "AudioRes");
    fs::create_directories(project / "sounds");
    for (const char* wave : {"piano", "guitar", "kick", "snare"})
        testing_support::WriteFileText((project / "sounds" / (std::string(wave) + ".wav")).string(), "RIFF");
    const auto wave = [](const char* file, int key) {
        return std::string(R"({ "Wave_FileName" : ")") + file + R"(", "Wave_ExtName" : ".wav", "Wave_Key" : )" +
               std::to_string(key) + R"(, "Wave_LPitch" : 48, "Wave_HPitch" : 72 })";
    };
    testing_support::WriteFileText((project / "QxTemplateIDT.json").string(),
                                   R"({ "IDT_Instruments" : [ { "Instrument_Index" : 0, "WaveInfo" : [ )" +
                                       wave("piano", 60) + R"( ] }, { "Instrument_Index" : 24, "WaveInfo" : [ )" +
                                       wave("guitar", 60) +
                                       R"( ] } ], "IDT_Drums" : [ { "Instrument_Index" : 36, "WaveInfo" : [ )" +
                                       wave("kick", 36) + R"( ] }, { "Instrument_Index" : 38, "WaveInfo" : [ )" +
                                       wave("snare", 38) + R"( ] } ], "IDT_SearchPath" : [ "sounds" ] })");
    const std::string sbp = (project / "Demo.sbp").string();
    testing_support::WriteFileText(
        sbp,
        "[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp\n"
        "[Audio - Internal Instrument Definition Table File]\nExtFile1=QxTemplateIDT.json\n");
    testing_support::WriteFileText((project / "AudioRes/AudioRes.twp").string(), "[Project]\nBodyName=KV3310\n");

    AppState app;
    desktop_check::StartAs(app, bin);
    testing_support::BoxRecorder boxes(platform::IDYES);
    {
        MainFrame frame(app, S_ConsoleOptions{});
        frame.resize(1100, 760);
        ASSERT_TRUE(desktop_check::ShowHosted(frame));
        const QString sbpPath = QString::fromStdString(sbp);
        ASSERT_EQ(desktop_check::OpenProject(app, frame, sbpPath), 1);
        const QStringList tree = TreeTexts(frame.PageArea());
        ASSERT_TRUE(tree.contains("INS0") && tree.contains("INS24")) << tree.join(' ').toStdString();
        ASSERT_TRUE(tree.contains("DRUM36") && tree.contains("DRUM38")) << tree.join(' ').toStdString();

        QWidget* page = wavetable_test::PageIn(frame.PageArea());
        ASSERT_NE(page, nullptr);
        auto* textMode = page->findChild<QPushButton*>(QLatin1String(wavetable::widget_names::kTextModeButton));
        ASSERT_NE(textMode, nullptr);
        QTest::mouseClick(textMode, Qt::LeftButton);
        auto* editor = page->findChild<QWidget*>(QStringLiteral("Editor"));
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible()) << OutputRows(frame);

        // The block keywords (DEFROOT, DEFDRUM) in red, and the line numbers.
        QRect pixels;
        testing_support::CheckTextModeShot(frame, *editor, "wavetable-mainframe-text-mode.png", &pixels);
        // Every line fits: no horizontal scroll bar.
        auto* scrolled = qobject_cast<QAbstractScrollArea*>(editor);
        ASSERT_NE(scrolled, nullptr);
        EXPECT_FALSE(scrolled->horizontalScrollBar()->isVisible());

        // The black look: the editor's page turns dark with the frame, its text light.
        constexpr int kBlackStyle = 216;
        frame.OnApplicationLook(kBlackStyle);
        int darkPixels = 0, lightText = 0;
        const QImage dark = desktop_check::GrabUntil(
            frame,
            [&](const QImage& shot) {
                darkPixels = CountPixels(shot, pixels, [](QColor c) { return c.lightness() < 70; });
                lightText = CountPixels(shot, pixels, [](QColor c) { return c.lightness() > 180; });
                return darkPixels > pixels.width() * pixels.height() * 3 / 4 && lightText > 50;
            },
            "the editor in the black look");
        ASSERT_FALSE(dark.isNull());
        EXPECT_TRUE(dark.save(QStringLiteral(SCREENSHOT_DIR "/wavetable-mainframe-text-mode-dark.png")));
        EXPECT_GT(darkPixels, pixels.width() * pixels.height() * 3 / 4);
        EXPECT_GT(lightText, 50);

        // Close Project in text mode (its changes not saved): nothing of the closed project stays on the page.
        testing_support::boxAnswers = {platform::IDNO};
        frame.Projects().OnCommand(kCmdCloseProject);
        desktop_check::WaitFor([&] { return !editor->isVisible(); }, "the editor to close with the project");
        EXPECT_FALSE(editor->isVisible()) << OutputRows(frame);
        const QStringList closed = TreeTexts(frame.PageArea());
        EXPECT_FALSE(closed.contains("INS0") || closed.contains("DRUM36")) << closed.join(' ').toStdString();
    }
}

}  // namespace
