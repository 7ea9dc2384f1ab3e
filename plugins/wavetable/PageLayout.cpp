/*
 * Computes the page's control rectangles from the client size, does the splitter's drag and
 * percentage arithmetic, and reads and writes the MIDIWaveTable section of the layout file. The
 * key tables map each profile key to a PageLayoutSettings member through a pointer to member, so
 * LoadLayout and SaveLayout walk the same rows. SaveLayout erases the section before rewriting it,
 * and LoadLayout erases it when layout storing is off.
 */
#include "PageLayout.h"

#include "platform/ProfileFile.h"
#include "workbench/base/UserSettings.h"

#include <QDir>

#include <filesystem>

namespace wavetable {
namespace {

// The six keys: single numbers and comma lists, each with its member.
struct IntKey {
    const char* key;
    // Pointer to member, so one loop reads or writes each field.
    int PageLayoutSettings::*member;
    int minimum;
    int maximum;
};
// The splitter row takes only 20..80; the width rows take any value that is not negative.
constexpr IntKey kIntKeys[] = {
    {"SplitterPercentage", &PageLayoutSettings::splitterPercentage, kSplitterMinPercent, kSplitterMaxPercent},
    {"LeftWidthForInstrumentByID", &PageLayoutSettings::instrumentNameWidth, 0, INT32_MAX},
    {"LeftWidthForDrumByID", &PageLayoutSettings::drumNameWidth, 0, INT32_MAX},
    {"LeftWidthForGlobalSetting", &PageLayoutSettings::globalNameWidth, 0, INT32_MAX},
};

struct ListKey {
    const char* key;
    std::vector<int> PageLayoutSettings::*member;
};
constexpr ListKey kListKeys[] = {
    {"AllInstrumentsWidth", &PageLayoutSettings::instrumentListWidths},
    {"AllDrumsWidth", &PageLayoutSettings::drumListWidths},
};

// Buffer length given to GetProfileString for a comma list.
constexpr size_t kListChars = 1040;

// Empty parts are skipped and spaces are trimmed: "120, 80,,45" gives {120, 80, 45}. Any part that
// is not a number, or is negative, rejects the whole list ("120,-1" gives nothing).
std::optional<std::vector<int>> ParseWidths(const std::string& text) {
    std::vector<int> widths;
    for (const QString& part : QString::fromStdString(text).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        if (!ok || width < 0) return std::nullopt;
        widths.push_back(width);
    }
    return widths;
}

}  // namespace

PageGeometry LayoutControls(const LayoutInput& in) {
    PageGeometry g;
    // Truncated: width 800 at 25 % gives 0.25 * 780 = 195. With height 600 and a text-mode height
    // of 25, column is 563, and the splitter starts at x 201.
    const int left = static_cast<int>(in.splitterPercentage / 100.0 * (in.clientWidth - 20));
    const int column = in.clientHeight - in.textMode.height - 12;
    g.tree = {4, 4, left, column};
    g.splitter = {left + 6, 4, 8, column};
    const int row = column + 8;
    // Text and UI mode share one origin. Without text mode both rectangles stay zero and Import
    // moves to x 4.
    if (in.textModeAvailable) {
        g.textMode = {4, row, in.textMode.width, in.textMode.height};
        g.uiMode = {4, row, in.uiMode.width, in.uiMode.height};
        g.importButton = {in.textMode.width + 8, row, in.importButton.width, in.importButton.height};
    } else {
        g.importButton = {4, row, in.importButton.width, in.importButton.height};
    }
    g.exportButton = {g.importButton.right() + 4, row, in.exportButton.width, in.exportButton.height};
    // Continuing the example: right is 800 - 195 - 20 = 585, the right pane starts at 211, and the
    // editor spans 780.
    const int right = in.clientWidth - left - 20;
    g.rightPane = {left + 16, 4, right, in.clientHeight - in.exportButton.height - 8};
    g.editor = {4, 4, right + left, column};
    return g;
}

DragLimits SplitterDragLimits(int parentWidth, int parentHeight) {
    // Integer division truncates: a width of 799 gives 159 and 639.
    return {parentWidth * 20 / 100, parentWidth * 80 / 100, parentHeight * 20 / 100, parentHeight * 80 / 100};
}

// Example, vertical: first {0, 0, 200, h} and second ending at x 800 give 200 * 100 / 800 = 25.
// The result is truncated.
std::optional<int> SplitterPercentage(int32_t orientation, const LayoutRect& first, const LayoutRect& second) {
    double part = 0, span = 0;
    if (orientation == kSplitVertical) {
        part = first.width;
        span = second.right() - first.x;
    } else if (orientation == kSplitHorizontal) {
        part = first.height;
        span = second.bottom() - first.y;
    } else {
        return std::nullopt;
    }
    if (span <= 0) return std::nullopt;
    return static_cast<int>(part * 100.0 / span);
}

LayoutRect MoveSplitSide(const LayoutRect& control, int32_t orientation, bool firstSide, int flags, int delta) {
    // Per orientation the bits of the near edge (left/top) and the far edge (right/bottom).
    const bool vertical = orientation == kSplitVertical;
    // Any other orientation returns the control unchanged.
    if (!vertical && orientation != kSplitHorizontal) return control;
    const int nearBit = vertical ? 0x40 : 0x10;
    const int farBit = vertical ? 0x80 : 0x20;
    // For the first side, a clear near bit moves the near edge and a set far bit moves the far
    // edge; the second side reads both bits the other way round. Example, vertical first side, x
    // 10, width 100, delta 5: flags 0 give x 15 and width 95; flags 0xC0 give x 10 and width 105.
    const bool nearFollows = firstSide ? !(flags & nearBit) : (flags & nearBit) != 0;
    const bool farFollows = firstSide ? (flags & farBit) != 0 : !(flags & farBit);
    int nearEdge = vertical ? control.x : control.y;
    int farEdge = vertical ? control.right() : control.bottom();
    if (nearFollows) nearEdge += delta;
    if (farFollows) farEdge += delta;
    LayoutRect moved = control;
    if (vertical) {
        moved.x = nearEdge;
        moved.width = farEdge - nearEdge;
    } else {
        moved.y = nearEdge;
        moved.height = farEdge - nearEdge;
    }
    return moved;
}

std::string LayoutFilePath() {
    return (std::filesystem::path(workbench_base::UserSettingsFolder().toStdString()) /
            workbench_base::kWaveTableSettingsFile)
        .string();
}

// The same file as the layout section, returned as an INI-format QSettings.
QSettings PluginPreferences() { return QSettings(QString::fromStdString(LayoutFilePath()), QSettings::IniFormat); }

void LoadLayout(const std::string& file, int32_t storeLayout, PageLayoutSettings& settings) {
    // A missing file leaves settings untouched.
    if (!std::filesystem::exists(file)) return;
    // Any value other than 1 removes the section and reads nothing.
    if (storeLayout != 1) {
        ::WriteProfileString(file, kLayoutSection, nullptr, nullptr);
        return;
    }
    for (const IntKey& row : kIntKeys) {
        // A missing key reads as 0. Example: SplitterPercentage 90 keeps the current 25, while
        // LeftWidthForDrumByID -3 becomes 0.
        const int value = ::GetProfileInt(file, kLayoutSection, row.key, 0);
        // 0 means "not stored"; other values outside the range would lay the page out wrongly.
        if (value != 0 && value >= row.minimum && value <= row.maximum) settings.*row.member = value;
        else if (row.minimum == 0) settings.*row.member = 0;
    }
    for (const ListKey& row : kListKeys) {
        const std::string text = ::GetProfileString(file, kLayoutSection, row.key, "", kListChars);
        // An empty or unparsable list leaves the member as it was.
        if (text.empty()) continue;
        if (auto widths = ParseWidths(text)) settings.*row.member = std::move(*widths);
    }
}

void SaveLayout(const std::string& file, int32_t storeLayout, const PageLayoutSettings& settings) {
    // The section is removed first, so keys from an earlier run vanish even when storing is off.
    if (std::filesystem::exists(file)) ::WriteProfileString(file, kLayoutSection, nullptr, nullptr);
    if (storeLayout != 1) return;
    // Creates the settings folder, which the first save may not find.
    QDir().mkpath(QString::fromStdString(std::filesystem::path(file).parent_path().string()));
    for (const IntKey& row : kIntKeys)
        ::WriteProfileString(file, kLayoutSection, row.key, std::to_string(settings.*row.member).c_str());
    for (const ListKey& row : kListKeys) {
        std::string text;
        // Example: {120, 80} is written as "120,80". An empty list is written as an empty text,
        // which LoadLayout skips.
        for (int width : settings.*row.member) text += (text.empty() ? "" : ",") + std::to_string(width);
        ::WriteProfileString(file, kLayoutSection, row.key, text.c_str());
    }
}

}  // namespace wavetable
