// Every application look keeps its texts readable: each text role against the background it is
// drawn on above a contrast floor, disabled texts dimmer than enabled ones but still there, and
// the coloured status texts (found, converted, the pane's rows) readable on its base.
#include "workbench/gui/Looks.h"

#include "workbench/FrameCommands.h"

#include "interfaces/ReadableInk.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr double kTextFloor = 4.5;       // body text on its background
constexpr double kSelectionFloor = 3.0;  // selected text on the selection colour
constexpr double kDisabledFloor = 1.5;   // a disabled text is dimmed, not gone

struct S_Pair {
    const char* name;
    QPalette::ColorRole text;
    QPalette::ColorRole background;
    double floor;
};
constexpr S_Pair kPairs[] = {
    {"window text", QPalette::WindowText, QPalette::Window, kTextFloor},
    {"text", QPalette::Text, QPalette::Base, kTextFloor},
    {"alternate rows", QPalette::Text, QPalette::AlternateBase, kTextFloor},
    {"button text", QPalette::ButtonText, QPalette::Button, kTextFloor},
    {"tool tip", QPalette::ToolTipText, QPalette::ToolTipBase, kTextFloor},
    {"selection", QPalette::HighlightedText, QPalette::Highlight, kSelectionFloor},
};

TEST(Looks, EveryLookKeepsTextReadableAndDisabledTextDimmer) {
    for (int id = kCmdLookFirst; id <= kCmdLookLast; ++id) {
        SCOPED_TRACE(id);
        QPalette palette;
        ASSERT_TRUE(LookPalette(id, &palette));
        for (const S_Pair& pair : kPairs) {
            SCOPED_TRACE(pair.name);
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                EXPECT_GE(ContrastRatio(palette.color(group, pair.text), palette.color(group, pair.background)),
                          pair.floor);
            }
        }
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            SCOPED_TRACE(role);
            const QColor background = palette.color(QPalette::Active, QPalette::Window);
            const double enabled = ContrastRatio(palette.color(QPalette::Active, role), background);
            const double disabled = ContrastRatio(palette.color(QPalette::Disabled, role), background);
            EXPECT_LT(disabled, enabled);
            EXPECT_GE(disabled, kDisabledFloor);
        }
        // The resource page's and the output pane's coloured texts on the look's base.
        const QColor base = palette.color(QPalette::Base);
        for (const QColor ink : {QColor(0x00, 0x60, 0x00), QColor(0xC0, 0x00, 0x00), QColor(0xC4, 0x4E, 0x00)})
            EXPECT_GE(ContrastRatio(ReadableInk(ink, base), base), kTextFloor) << ink.name().toStdString();
    }
    QPalette unused;
    EXPECT_FALSE(LookPalette(kCmdLookFirst - 1, &unused));
    EXPECT_FALSE(LookPalette(kCmdLookLast + 1, &unused));
}

// A colour that reads already is kept; one that does not keeps its hue on the way to reading.
TEST(Looks, ReadableInkKeepsWhatReadsAndItsHue) {
    const QColor green(0x00, 0x60, 0x00);
    EXPECT_EQ(ReadableInk(green, Qt::white), green);
    const QColor onDark = ReadableInk(green, QColor(0x42, 0x42, 0x42));
    EXPECT_GE(ContrastRatio(onDark, QColor(0x42, 0x42, 0x42)), kTextFloor);
    EXPECT_GT(onDark.green(), onDark.red());
    EXPECT_GT(onDark.green(), onDark.blue());
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21.0);
}

}  // namespace
