// Whether the wave table differs from the copy last loaded or applied, and which difference comes
// first (shown in the host's debug pane).
//
//   QString why;
//   if (CompareWaveTables(saved, current, &why)) ...   // why == "Drums count are not the same"
#pragma once

#include "HostLog.h"
#include "WaveTableDb.h"

#include <QString>

#include <cstdint>

namespace wavetable {

// 1 when `current` differs from `saved`, with the first difference named in `text`; 0 (text
// empty) when equal. Compares counts, global settings, folders, then every instrument and drum
// with its samples; tree handles, property ids, reader tags and expand flags do not count.
int32_t CompareWaveTables(const WaveTableDb& saved, const WaveTableDb& current, QString* text);

// What the change check needs of the text editor: whether its text differs from the text it was
// loaded with or last saved as.
class UndoState {
public:
    virtual ~UndoState() = default;
    virtual bool TextChanged() const = 0;
};

// The page's modified flag: once set it stays set until the page clears it (after an apply or a
// reset), so a value set back to its old value still counts as a change.
class ChangeTracker {
public:
    // The page's answer to "is the project modified?". `editor` is the text editor when the page
    // is in text mode and the editor exists, else null. Debug lines go to `log`.
    int32_t IsModified(const WaveTableDb& saved, const WaveTableDb& current, const UndoState* editor, HostLogSink* log);

    int32_t Flag() const { return modified_; }
    void SetFlag(int32_t flag) { modified_ = flag; }

private:
    int32_t modified_ = 0;
};

}  // namespace wavetable
