// C_MD4SFile: the MD4S container file. Here so far: the event-entry lookup that the MDPCM family
// of containers shares (which entry a run of samples ends at, and the event it carries).
#pragma once

#include <cstdint>

#include "audio/EventEntries.h"

class C_MD4SFile {
public:
    // For a run [first, last] and the entry cursor `index` over `count` entries: `end` becomes
    // the position of entry `index` clipped to `last` (or `last` itself past the final entry),
    // and the event of entry index - 1, when it lies inside the run, is reported through
    // eventValue / hasEvent. Answers 0 with no entries, an index past the count, or (for the
    // index just past the final entry) a run that ends before that entry; else 1.
    static int GetEventEntry(const S_McmdEntry* entries, uint32_t count, uint32_t index, uint32_t first, uint32_t last,
                             uint32_t* end, uint16_t* eventValue, int* hasEvent);
};
