// The kinds of pane the right-hand side of the wave-table page shows.
#pragma once

#include <cstdint>

namespace wavetable {

enum PaneKind : int32_t {
    kPaneNone = 0,
    kPaneInstrumentPage = 1,
    kPaneDrumPage = 2,
    kPaneInstrumentList = 3,
    kPaneDrumList = 4,
    kPaneResourceDir = 5,
    kPaneGlobalPage = 6,
};

}  // namespace wavetable
