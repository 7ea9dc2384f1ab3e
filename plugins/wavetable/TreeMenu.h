// Menu 133 of the wave-table tree: six popups (ids and texts in one table) and the rules that
// pick a popup by the clicked item's kind and set each entry's enable and check state.
//
//   int popup = PopupForKind(kTreeInstrument);                    // 2 "Instrument"
//   MenuEntryState s = EntryState(kCmdPasteDrum, menuContext);    // enabled only with a copied drum
#pragma once

#include "TreeCommands.h"

#include <cstdint>
#include <span>

namespace wavetable {

// One entry of a popup; id 0 is a separator.
struct MenuEntry {
    uint32_t id;
    const char* text;
};

struct MenuPopup {
    const char* title;
    std::span<const MenuEntry> entries;
};

// The six popups in menu order (the position is how the tree picks one).
std::span<const MenuPopup> TreeMenuPopups();

// The popup for an item kind: 1 Instruments, 2 Instrument, 3 Sample, 4 Drums, 5 Drum; -1 none.
int32_t PopupForKind(int32_t kind);

// What the enable and check rules look at.
struct MenuContext {
    int32_t recordEnabled = 0;  // the clicked instrument's or drum's enable flag
    bool sampleFound = false;   // the clicked sample is on the search path
    bool clipboardHoldsSample = false;
    int32_t copiedInstrument = -1;
    int32_t copiedDrum = -1;
};

struct MenuEntryState {
    bool enabled = true;
    bool checked = false;
};

MenuEntryState EntryState(uint32_t id, const MenuContext& context);

}  // namespace wavetable
