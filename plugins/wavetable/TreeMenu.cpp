/*
 * Holds the tree menu's six popups as constant tables of command id and text, and returns them in
 * menu order. PopupForKind maps a clicked item's kind to a popup position. EntryState turns a
 * MenuContext, which the caller fills for the clicked item, into each entry's enable and check
 * state; any id it does not name stays enabled and unchecked.
 */
#include "TreeMenu.h"

#include <array>

namespace wavetable {
namespace {

// A separator has id 0 and an empty text, and every popup that needs one shares this entry.
constexpr MenuEntry kSeparator{0, ""};

// This is position 0, which no item kind maps to, so PopupForKind never returns it.
constexpr std::array kWaveTable = {
    MenuEntry{kCmdImportFile, "Import File..."}, MenuEntry{kCmdExportFile, "Export File..."}, kSeparator,
    MenuEntry{kCmdExpandAll, "Expand All"},      MenuEntry{kCmdCollapseAll, "Collapse All"},
};
constexpr std::array kInstruments = {
    MenuEntry{kCmdAddInstrument, "Add new instrument"},
    kSeparator,
    MenuEntry{kCmdExpandInstruments, "Expand all instruments"},
    MenuEntry{kCmdCollapseInstruments, "Collapse all instruments"},
    kSeparator,
    MenuEntry{kCmdImportFile2, "Import file (*.idt | *.json)"},
    MenuEntry{kCmdExportFile2, "Export file (*.idt | *.json)"},
};
constexpr std::array kInstrument = {
    MenuEntry{kCmdAddInstrumentWave, "Add new wave file"},
    MenuEntry{kCmdPasteInstrumentWave, "Paste wave file"},
    kSeparator,
    MenuEntry{kCmdCopyInstrument, "Copy instrument"},
    MenuEntry{kCmdPasteInstrument, "Paste instrument"},
    MenuEntry{kCmdDeleteInstrument, "Delete instrument\t(Del)"},
    kSeparator,
    MenuEntry{kCmdExpandInstrumentWaves, "Expand all wave files"},
    MenuEntry{kCmdCollapseInstrumentWaves, "Collapse all wave files"},
    kSeparator,
    MenuEntry{kCmdEnableInstrument, "Enable instrument"},
    MenuEntry{kCmdDisableInstrument, "Disable instrument"},
};
constexpr std::array kSample = {
    MenuEntry{kCmdPlaySample, "Play wave file"},
    MenuEntry{kCmdOpenLocation, "Open wave location"},
    kSeparator,
    MenuEntry{kCmdCopySample, "Copy wave file"},
    MenuEntry{kCmdPasteSample, "Paste wave file"},
    MenuEntry{kCmdDeleteSample, "Delete wave file\t(Del)"},
    kSeparator,
    MenuEntry{kCmdReplaceSample, "Replace wave file"},
};
constexpr std::array kDrums = {
    MenuEntry{kCmdAddDrum, "Add new drum"},
    kSeparator,
    MenuEntry{kCmdExpandDrums, "Expand all drums"},
    MenuEntry{kCmdCollapseDrums, "Collapse all drums"},
    kSeparator,
    MenuEntry{kCmdImportFile2, "Import file (*.idt | *.json)"},
    MenuEntry{kCmdExportFile2, "Export file (*.idt | *.json)"},
};
constexpr std::array kDrum = {
    MenuEntry{kCmdAddDrumWave, "Add new wave file"},
    MenuEntry{kCmdPasteDrumWave, "Paste wave file"},
    kSeparator,
    MenuEntry{kCmdCopyDrum, "Copy drum"},
    MenuEntry{kCmdPasteDrum, "Paste drum"},
    MenuEntry{kCmdDeleteDrum, "Delete drum\t(Del)"},
    kSeparator,
    MenuEntry{kCmdExpandDrumWaves, "Expand all wave files"},
    MenuEntry{kCmdCollapseDrumWaves, "Collapse all wave files"},
    kSeparator,
    MenuEntry{kCmdEnableDrum, "Enable drum"},
    MenuEntry{kCmdDisableDrum, "Disable drum"},
};

// The array order is the popup position that kKindPopups gives, so moving a popup here means
// renumbering its pair there as well.
const std::array<MenuPopup, 6> kPopups = {
    MenuPopup{"WaveTable", kWaveTable},   MenuPopup{"Instruments", kInstruments},
    MenuPopup{"Instrument", kInstrument}, MenuPopup{"Sample", kSample},
    MenuPopup{"Drums", kDrums},           MenuPopup{"Drum", kDrum},
};

// Item kind -> popup position.
constexpr std::array<std::pair<int32_t, int32_t>, 5> kKindPopups = {{
    {kTreeInstruments, 1},
    {kTreeInstrument, 2},
    {kTreeSample, 3},
    {kTreeDrums, 4},
    {kTreeDrum, 5},
}};

}  // namespace

std::span<const MenuPopup> TreeMenuPopups() { return kPopups; }

// Scans the five pairs: kTreeSample gives 3, while kTreeResourceDir, kTreeGlobal, kTreeNone and
// unknown numbers give -1.
int32_t PopupForKind(int32_t kind) {
    for (const auto& [k, popup] : kKindPopups)
        if (k == kind) return popup;
    return -1;
}

MenuEntryState EntryState(uint32_t id, const MenuContext& c) {
    switch (id) {
    // The enable and disable entries stay enabled and show the record's state as a check mark.
    // With recordEnabled 1 only Enable is checked; with 0 or any other value only Disable is.
    case kCmdEnableInstrument:
    case kCmdEnableDrum: return {true, c.recordEnabled == 1};
    case kCmdDisableInstrument:
    case kCmdDisableDrum: return {true, c.recordEnabled != 1};
    // Playing a sample and opening its location need the file on the search path, and neither is
    // ever checked.
    case kCmdPlaySample:
    case kCmdOpenLocation: return {c.sampleFound, false};
    case kCmdPasteSample:
    case kCmdPasteInstrumentWave:
    case kCmdPasteDrumWave: return {c.clipboardHoldsSample, false};
    // -1 means nothing was copied, so any other number, 0 included, enables the paste.
    case kCmdPasteInstrument: return {c.copiedInstrument != -1, false};
    case kCmdPasteDrum: return {c.copiedDrum != -1, false};
    default: return {};
    }
}

}  // namespace wavetable
