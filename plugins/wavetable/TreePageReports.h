// What the tree tells the page: the sample selected and the pane to show. The tree's widget and
// its commands call these directly; the numbered page notifications are for messages from outside.
#pragma once

#include "plugins/wavetable/PaneKind.h"

#include <cstdint>

namespace wavetable {

class TreePageReports {
public:
    virtual ~TreePageReports() = default;
    // The sample (its position in its record) the next record page selects; -1: none.
    virtual void OnSampleSelected(int32_t position) = 0;
    // The pane built and shown: the page of record `index` (0 for the other panes). Unless
    // `forced`, a pane already shown is kept as it is (a record page is built again for another
    // record or after a sample was selected).
    virtual void OnPaneChanged(PaneKind pane, int32_t index, bool forced) = 0;
};

}  // namespace wavetable
