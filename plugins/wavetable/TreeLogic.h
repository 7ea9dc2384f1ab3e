// The wave-table tree's rules without widgets: what kind an item is (by its text and its
// parent's kind), the index an "INS"/"DRUM" item names, what a selection tells the page, the range
// a Shift click selects, and the lines a reader record becomes in the host's panes.
//
//   int kind = ClassifyTreeItem(u"INS7"_s, false, kTreeInstruments);   // kTreeInstrument
//   int index = ParseItemIndex(kind, u"INS7"_s);                        // 7
#pragma once

#include "WaveTableDb.h"

#include "common/CUMessage.h"
#include "plugins/wavetable/TreePageReports.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace wavetable {

enum TreeItemKind : int32_t {
    kTreeInstruments = 1,
    kTreeDrums = 2,
    kTreeResourceDir = 3,
    kTreeInstrument = 4,
    kTreeDrum = 5,
    kTreeSample = 6,
    kTreeGlobal = 7,
    kTreeNone = 8,
};

// Texts of the four group items, top to bottom.
inline constexpr char16_t kGlobalSettingText[] = u"Global Setting";
inline constexpr char16_t kResourceDirText[] = u"Resource Directory";
inline constexpr char16_t kInstrumentsText[] = u"Instruments";
inline constexpr char16_t kDrumsText[] = u"Drums";

// Images of the tree's icon strip.
enum TreeImage : int32_t {
    kImageInstrument = 1,
    kImageDrum = 2,
    kImageSampleFound = 3,
    kImageSampleMissing = 4,
    kImageResourceDir = 5,
    kImageGlobal = 6,
};

// The picture of a sample item: found or missing on the search folders (FindSampleFile). Reads
// only its arguments, so a worker thread may call it.
int32_t SampleImage(const QString& title, const QStringList& dirs);
// The titles of the table's samples, the instruments' then the drums', in tree order.
QStringList SampleTitles(const WaveTableDb& db);
// A table of this many samples or more has its sample files looked up on a worker thread: so
// many look-ups would cost the window a turn of its own.
inline constexpr int kBackgroundLookups = 256;

// The kind of an item; parentKind is kTreeNone for top-level items (exact, case-sensitive texts).
int32_t ClassifyTreeItem(const QString& text, bool topLevel, int32_t parentKind);

// The index "INS<n>" (kind 4) or "DRUM<n>" (kind 5) names: its leading digits, 0 without any;
// -1 for another kind or a text that does not start with the prefix.
int32_t ParseItemIndex(int32_t kind, const QString& text);

// "INS%d" / "DRUM%d".
QString InstrumentItemText(int32_t index);
QString DrumItemText(int32_t index);

// Position of the sample with this exact title in the record with this index; -1 when the record
// or the title is missing.
int32_t FindInstrumentWavePos(const WaveTableDb& db, int32_t index, const QString& title);
int32_t FindDrumWavePos(const WaveTableDb& db, int32_t index, const QString& title);

// The enable flag of the instrument (kind 4) or drum (kind 5) with this index; 0 when it is
// missing or for other kinds.
int32_t IsRecordEnabled(const WaveTableDb& db, int32_t kind, int32_t index);

// What selecting an item tells the page: the sample selected (when selectsSample), then the pane.
struct SelectionReport {
    bool selectsSample = false;
    int32_t samplePosition = -1;
    PaneKind pane = kPaneNone;
    int32_t index = 0;
    bool operator==(const SelectionReport&) const = default;
};

// The report of selecting an item; none for items that show no pane. For a sample, kind is
// kTreeSample and parentKind/index name its record; title is the sample's title.
std::optional<SelectionReport> SelectionReportFor(const WaveTableDb& db, int32_t kind, const QString& text,
                                                  int32_t parentKind, const QString& parentText);
void SendSelectionReport(const SelectionReport& report, TreePageReports& page, bool forced = false);

// Selection states after a Shift click over the visible items from anchor to clicked (both
// included, either direction); with Ctrl the items outside the range keep their state.
std::vector<bool> ShiftRangeSelection(const std::vector<bool>& selected, int anchor, int clicked, bool ctrl);

// A reader record as one host line; the level and pane say where it goes. Kinds other than 1, 2
// and 3 give no line.
struct ReaderLogLine {
    bool valid = false;
    QString text;
    int32_t level = 0;
    int32_t pane = 0;
};
ReaderLogLine FormatReaderLog(const LocateRecord& record);

}  // namespace wavetable
