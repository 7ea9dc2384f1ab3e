// Saving a wave table by the file's extension (".json" or ".idt") after checking it, and the
// checks themselves, reported as errors in the host's output pane.
//
//   if (!SaveWaveTableFile(tpl, "/proj/QxTemplateIDT.json", db, &sink)) ...  // the reasons are in the pane
#pragma once

#include "HostLog.h"
#include "PropertyTemplate.h"
#include "WaveTableDb.h"
#include "platform/SafeReplace.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace wavetable {

// Key, low pitch and high pitch all set.
bool CheckWaveNotes(const WaveEntry& wave);

// Why a record's index can't stand in the table ("The index is outside 0 to 127."): the .idt text
// and the build take instruments 0 to 127 and drums 35 to 81 only. Empty when it can.
QString IndexRangeProblem(bool drum, int32_t index);

// The records whose index IndexRangeProblem refuses, in table order ("INS4997", "DRUM90").
QStringList RecordsOutOfRange(const WaveTableDb& db);

// Where a problem the table check finds lies: in a record ("INS" or "DRUM", its index and reader
// tag) or among the global settings (kind null); in one of the record's samples or in the
// record's own values (sample null); for a property's value, its id (0 otherwise).
struct TableSpot {
    const char* kind = nullptr;
    int32_t index = 0;
    int32_t recordTag = -1;
    const WaveEntry* sample = nullptr;
    int32_t id = 0;
};
// Receives each problem with its text ("[INS5][piano]: The key is empty.").
using TableProblemReport = std::function<void(const TableSpot& spot, const QString& text)>;

// Runs every check and reports each failure ("[INS5][piano]: The key is empty.", "...: Can't find
// the file from search path.", "[INS5]: Attack (second) = 300.00: The value range is 0.00 ~
// 255.00"): every record's index (IndexRangeProblem); the notes of instrument samples; with a
// template, every value a supported property shows held to the grid's rules (CheckHeldValue; a note
// that is not set is the notes check's); every sample name against the .idt grammar
// (IdtCanHoldName) and, with checkFiles 1, every sample's file on the search path. 1 when all
// passed.
int32_t ValidateWaveTable(const WaveTableDb& db, int32_t checkFiles, const PropertyTemplate* tpl,
                          const TableProblemReport& report);

// The save check: each failure an error line of the host's output pane.
int32_t ValidateWaveTable(const WaveTableDb& db, int32_t checkFiles, const PropertyTemplate* tpl, HostLogSink* log);

// Validates (without the file check), makes an existing target writable, then writes JSON or the
// .idt text by the extension (without regard to case). 1 when written; 0 for a failed check, an
// unknown extension or a failed write, and the target is then untouched. The page's generated
// .idt replaces a link at its name (E_AtLink::ReplaceLink), leaving what it points to as it was.
int32_t SaveWaveTableFile(const PropertyTemplate& tpl, const QString& path, const WaveTableDb& db, HostLogSink* log,
                          QString* why = nullptr, platform::E_AtLink atLink = platform::E_AtLink::WriteTarget);

// What StoreExpandState asks of the tree.
class TreeExpandState {
public:
    virtual ~TreeExpandState() = default;
    virtual TreeHandle InstrumentsItem() const = 0;
    virtual TreeHandle DrumsItem() const = 0;
    virtual bool IsExpanded(TreeHandle item) const = 0;
};

// Copies the tree's expanded states into the table's flags (records without a tree item keep theirs).
void StoreExpandState(WaveTableDb* db, const TreeExpandState& tree);

}  // namespace wavetable
