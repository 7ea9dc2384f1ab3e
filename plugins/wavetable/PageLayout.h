// The page's geometry without widgets: where LayoutControls puts every control for a client size,
// the splitter's drag limits and percentage, and the layout file "wavetabler.ini" that keeps the
// splitter position and the column widths between runs.
//
//   PageGeometry g = LayoutControls({800, 600, buttons, 25, true});
//   tree->setGeometry(ToQRect(g.tree));
#pragma once

#include <QSettings>

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wavetable {

struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const LayoutRect&) const = default;
};

struct LayoutSize {
    int width = 0;
    int height = 0;
};

struct LayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    LayoutSize textMode, uiMode, importButton, exportButton;
    int splitterPercentage = 25;
    bool textModeAvailable = false;
};

struct PageGeometry {
    LayoutRect tree, splitter, textMode, uiMode, importButton, exportButton;
    LayoutRect rightPane;  // the grid, the sample list and the directory page
    LayoutRect editor;     // the text editor, when there is one
    bool operator==(const PageGeometry&) const = default;
};

// The page's layout steps for one client size.
PageGeometry LayoutControls(const LayoutInput& in);

// The splitter's drag limits: 20 % and 80 % of the parent's width and height.
struct DragLimits {
    int left = 0, right = 0, top = 0, bottom = 0;
};
DragLimits SplitterDragLimits(int parentWidth, int parentHeight);

enum SplitterOrientation : int32_t { kSplitNone = 0, kSplitVertical = 1, kSplitHorizontal = 2 };

// The first side's share of the span from its start to the end of the second side, in whole
// percent; nothing for another orientation or a span of zero or less.
std::optional<int> SplitterPercentage(int32_t orientation, const LayoutRect& first, const LayoutRect& second);

// A control beside the splitter after the bar moved by `delta`: which of its edges follow the bar
// is said by its side and the low byte of its edge flags (0xF0: the edge next to the bar follows).
LayoutRect MoveSplitSide(const LayoutRect& control, int32_t orientation, bool firstSide, int flags, int delta);

// The splitter's own range; a stored percentage outside it is ignored.
inline constexpr int kSplitterMinPercent = 20;
inline constexpr int kSplitterMaxPercent = 80;
inline constexpr int kSplitterDefaultPercent = 25;

// What the layout file keeps.
struct PageLayoutSettings {
    int splitterPercentage = kSplitterDefaultPercent;
    std::vector<int> instrumentListWidths;
    std::vector<int> drumListWidths;
    int instrumentNameWidth = 0;
    int drumNameWidth = 0;
    int globalNameWidth = 0;
    bool operator==(const PageLayoutSettings&) const = default;
};

inline constexpr char kLayoutSection[] = "MIDIWaveTable";

// The plug-in's preferences file ("wavetabler.ini" in the user's settings folder, beside the
// workbench's own settings, so an installed read-only copy keeps its layout per user): the page
// layout's section and the dialogs' choices (PluginPreferences) in one file.
std::string LayoutFilePath();
// That file as QSettings, for the dialogs' choices.
QSettings PluginPreferences();

// Reads the section into `settings` when the file exists: with storeLayout 1 the six keys (values
// outside the splitter's range or negative widths are ignored), with 0 the section is deleted.
void LoadLayout(const std::string& file, int32_t storeLayout, PageLayoutSettings& settings);
// Deletes the section and, with storeLayout 1, writes the six keys.
void SaveLayout(const std::string& file, int32_t storeLayout, const PageLayoutSettings& settings);

}  // namespace wavetable
