/*
 * Works out where a run of samples ends against the event entries, and reports the event of the
 * entry just before the cursor when that entry lies inside the run.
 */
#include "audio/MD4SFile.h"

#include <algorithm>

int C_MD4SFile::GetEventEntry(const S_McmdEntry* entries, uint32_t count, uint32_t index, uint32_t first,
                              uint32_t last, uint32_t* end, uint16_t* eventValue, int* hasEvent) {
    if (!entries || count == 0 || index > count) return 0;
    if (index == count) {
        // Past the final entry, the run must reach that entry: last 90 against a final entry at
        // 100 answers 0.
        if (last < entries[index - 1].position) return 0;
        *end = last;
    } else {
        *end = std::min(entries[index].position, last);
    }
    *eventValue = 0;
    *hasEvent = 0;
    if (index > 0) {
        const S_McmdEntry& e = entries[index - 1];
        if (e.position >= first && e.position <= last) {
            *eventValue = EventValue(e);
            *hasEvent = 1;
        }
    }
    return 1;
}
