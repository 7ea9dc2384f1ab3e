// The page's geometry and its layout file.
#include "plugins/wavetable/PageLayout.h"

#include "platform/ProfileFile.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace wavetable;

TEST(PageLayout, ControlsForClientSizes) {
    // These are the preferred sizes of the text-mode, UI-mode, import and export buttons, given as
    // width and height.
    const LayoutSize text{90, 30}, ui{80, 30}, import{70, 28}, exportButton{72, 26};
    struct Case {
        int width, height, percent;
        bool textMode;
        PageGeometry expected;
    };
    // Rectangles are x, y, width and height, listed as tree, splitter, text-mode, UI-mode, import,
    // export, right pane and editor. In the first row the splitter sits at 4 + 200 + 2 = 206 and
    // is 8 wide, and the right pane starts at 206 + 8 + 2 = 216. The button row sits at y = 4 +
    // 558 + 4 = 566. Import follows the 90-wide text button at 4 + 90 + 4 = 98, and export at 98 +
    // 70 + 4 = 172. Without text mode the mode buttons are empty, so import starts at 4 and export
    // at 78.
    const Case cases[] = {
        // L = 25 % of (820 - 20) = 200; C = 600 - 30 - 12 = 558; R = 820 - 200 - 20 = 600.
        {820,
         600,
         25,
         true,
         {{4, 4, 200, 558},
          {206, 4, 8, 558},
          {4, 566, 90, 30},
          {4, 566, 80, 30},
          {98, 566, 70, 28},
          {172, 566, 72, 26},
          {216, 4, 600, 566},
          {4, 4, 800, 558}}},
        {820,
         600,
         25,
         false,
         {{4, 4, 200, 558},
          {206, 4, 8, 558},
          {},
          {},
          {4, 566, 70, 28},
          {78, 566, 72, 26},
          {216, 4, 600, 566},
          {4, 4, 800, 558}}},
        // L = 33 % of 400 = 132 (truncated).
        {420,
         300,
         33,
         true,
         {{4, 4, 132, 258},
          {138, 4, 8, 258},
          {4, 266, 90, 30},
          {4, 266, 80, 30},
          {98, 266, 70, 28},
          {172, 266, 72, 26},
          {148, 4, 268, 266},
          {4, 4, 400, 258}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " text " << c.textMode);
        const PageGeometry g =
            LayoutControls({c.width, c.height, text, ui, import, exportButton, c.percent, c.textMode});
        EXPECT_EQ(g.tree, c.expected.tree);
        EXPECT_EQ(g.splitter, c.expected.splitter);
        EXPECT_EQ(g.importButton, c.expected.importButton);
        EXPECT_EQ(g.exportButton, c.expected.exportButton);
        EXPECT_EQ(g.rightPane, c.expected.rightPane);
        EXPECT_EQ(g.editor, c.expected.editor);
        // The mode buttons are compared only in text mode, since the other rows expect them left
        // empty.
        if (c.textMode) {
            EXPECT_EQ(g.textMode, c.expected.textMode);
            EXPECT_EQ(g.uiMode, c.expected.uiMode);
        }
    }
}

TEST(PageLayout, SplitterPercentageAndLimits) {
    // The span runs from the first rectangle's near edge to the second's far edge: 216 + 588 - 4 =
    // 800 across. For the horizontal case it is 50 + 60 - 10 = 100 down.
    EXPECT_EQ(SplitterPercentage(kSplitVertical, {4, 4, 200, 500}, {216, 4, 588, 500}), 25);  // 200*100/800
    EXPECT_EQ(SplitterPercentage(kSplitHorizontal, {0, 10, 50, 30}, {0, 50, 50, 60}), 30);    // 30*100/100
    EXPECT_EQ(SplitterPercentage(kSplitNone, {4, 4, 200, 500}, {216, 4, 588, 500}), std::nullopt);
    // A span of zero (or less) computes nothing instead of dividing by zero.
    EXPECT_EQ(SplitterPercentage(kSplitVertical, {10, 0, 0, 10}, {0, 0, 10, 10}), std::nullopt);
    EXPECT_EQ(SplitterPercentage(kSplitVertical, {0, 0, 0, 0}, {0, 0, 0, 0}), std::nullopt);

    // The limits are 20 % and 80 % of each side, truncated. 501 gives a top of 100 (from 100.2)
    // and a bottom of 400 (from 400.8).
    const DragLimits limits = SplitterDragLimits(1000, 501);
    EXPECT_EQ(limits.left, 200);
    EXPECT_EQ(limits.right, 800);
    EXPECT_EQ(limits.top, 100);
    EXPECT_EQ(limits.bottom, 400);
}

// The rectangle spans x 100 to 300 and y 50 to 130, and every case moves an edge by 30. The flags
// decide which edge the first side moves, and the second side always moves the other edge.
TEST(PageLayout, SplitSidesMoveTheEdgesTheirFlagsName) {
    const LayoutRect r{100, 50, 200, 80};
    struct Case {
        int32_t orientation;
        bool first;
        int flags;
        LayoutRect expected;
    };
    const Case cases[] = {
        {kSplitVertical, true, 0xF0, {100, 50, 230, 80}},   // right edge follows, left stays
        {kSplitVertical, false, 0xF0, {130, 50, 170, 80}},  // left edge follows, right stays
        {kSplitVertical, true, 0x00, {130, 50, 170, 80}},   // left follows, right stays
        {kSplitVertical, false, 0x00, {100, 50, 230, 80}},  // right follows
        {kSplitHorizontal, true, 0xF0, {100, 50, 200, 110}},
        {kSplitHorizontal, false, 0xF0, {100, 80, 200, 50}},
        {kSplitNone, true, 0xF0, r},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveSplitSide(r, c.orientation, c.first, c.flags, 30), c.expected)
            << c.orientation << " " << c.first << " " << c.flags;
}

TEST(PageLayout, LayoutFileRoundTripAndRefusals) {
    testing_support::TempDir dir;
    const std::string file = dir.file("wavetabler.ini");

    PageLayoutSettings untouched;
    // The second argument 1 means the layout is kept; passing 0 removes the section, as the end of
    // this test shows.
    LoadLayout(file, 1, untouched);  // no file: the defaults stay
    EXPECT_EQ(untouched, PageLayoutSettings{});

    PageLayoutSettings stored;
    stored.splitterPercentage = 40;
    stored.instrumentListWidths = {80, 120, 50};
    stored.drumListWidths = {60};
    stored.instrumentNameWidth = 110;
    stored.globalNameWidth = 130;
    SaveLayout(file, 1, stored);
    // Width lists are stored as comma-separated text, and the percentage as plain digits.
    EXPECT_EQ(GetProfileString(file, kLayoutSection, "AllInstrumentsWidth", ""), "80,120,50");
    EXPECT_EQ(GetProfileString(file, kLayoutSection, "SplitterPercentage", ""), "40");
    PageLayoutSettings read;
    LoadLayout(file, 1, read);
    EXPECT_EQ(read, stored);

    // Values outside the splitter's range and negative widths are ignored.
    for (const char* percent : {"0", "150", "19", "81", "-30"}) {
        WriteProfileString(file, kLayoutSection, "SplitterPercentage", percent);
        PageLayoutSettings s;
        LoadLayout(file, 1, s);
        EXPECT_EQ(s.splitterPercentage, kSplitterDefaultPercent) << percent;
    }
    // A negative name width leaves 0. A width list with one negative entry is dropped whole, so
    // the earlier {1, 2} survives rather than a partial {10}.
    WriteProfileString(file, kLayoutSection, "LeftWidthForDrumByID", "-5");
    WriteProfileString(file, kLayoutSection, "AllDrumsWidth", "10,-4");
    PageLayoutSettings s;
    s.drumListWidths = {1, 2};
    LoadLayout(file, 1, s);
    EXPECT_EQ(s.drumNameWidth, 0);
    EXPECT_EQ(s.drumListWidths, (std::vector<int>{1, 2}));

    // Not stored: the section goes at load and at save.
    LoadLayout(file, 0, s);
    EXPECT_TRUE(GetProfileSection(file, kLayoutSection).empty());
    SaveLayout(file, 1, stored);
    // Saving with 1 and then with 0 proves that the save path removes a section that was just
    // written.
    SaveLayout(file, 0, stored);
    EXPECT_TRUE(GetProfileSection(file, kLayoutSection).empty());
}

TEST(PageLayout, LayoutFileInTheUsersSettingsFolderWhereverTheModuleIs) {
    testing_support::TempDir dir;
    // The config base is pointed into the temporary folder, so the layout path resolves there. The
    // old value is kept to put back at the end.
    const QByteArray kept = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("config")));
    // Beside the workbench's own Korvane/Soundbench.ini, never beside the module; the dialogs'
    // choices share the file.
    EXPECT_EQ(LayoutFilePath(), dir.file("config/Korvane/wavetabler.ini"));
    EXPECT_EQ(PluginPreferences().fileName().toStdString(), dir.file("config/Korvane/wavetabler.ini"));
    // Saving makes the folder; loading from a missing file keeps the defaults.
    PageLayoutSettings settings;
    settings.splitterPercentage = 40;
    const std::string file = LayoutFilePath();
    SaveLayout(file, 1, settings);
    PageLayoutSettings back;
    LoadLayout(file, 1, back);
    EXPECT_EQ(back.splitterPercentage, 40);
    // An empty saved value is restored as unset, not as an empty variable.
    if (kept.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", kept);
}
