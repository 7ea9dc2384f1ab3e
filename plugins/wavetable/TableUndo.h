// The takings-back of the tree's deletes and pastes over a record (Ctrl+Z, Edit > Undo), newest
// first. A step is the table before and after one of them; it can be taken back while the table
// is as the step left it (tree handles and expanded flags aside): any other change ends the
// chain, and the steps before it with it.
//
//   TableUndo undo;
//   WaveTableDb before = db; commands.DeleteSelection(); undo.Record(before, db);
//   TableUndo::Undone undone;
//   if (undo.Undo(&db, &undone)) ...  // build the tree again, select undone's record or sample
#pragma once

#include "WaveTableDb.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace wavetable {

class TableUndo {
public:
    // The oldest step goes when a newer one would make more.
    static constexpr size_t kDepth = 32;

    // What a step took back first: a record (sample -1) or one of its samples.
    struct Undone {
        int32_t kind = -1;  // kTreeInstrument or kTreeDrum; -1 for none
        int32_t index = -1;
        int32_t sample = -1;
    };

    // One step; nothing is recorded when it changed nothing.
    void Record(const WaveTableDb& before, const WaveTableDb& after);
    bool CanUndo(const WaveTableDb& now) const;
    // The table before the last step, into *now; its records keep the expanded flags they have in
    // *now. False, and *now as it was, when there is nothing to take back.
    bool Undo(WaveTableDb* now, Undone* undone);
    void Clear();
    size_t Steps() const { return before_.size(); }

private:
    std::deque<WaveTableDb> before_;  // the table before each step, oldest first
    WaveTableDb lastAfter_;           // the table the newest step left
};

// Whether two tables hold the same records, samples, folders and settings; the tree's handles
// and the expanded flags do not count.
bool SameTableContent(const WaveTableDb& a, const WaveTableDb& b);

}  // namespace wavetable
