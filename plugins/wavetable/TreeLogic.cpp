/*
 * Pure helpers behind the wave-table tree. They classify items by their text and their parent's
 * kind, and parse or build the INS/DRUM item texts. They look records and sample positions up in a
 * WaveTableDb, turn a selected item into the SelectionReport the page receives, compute
 * shift-click range selections and format reader log records as output lines. No function here
 * touches widgets. SendSelectionReport is the one that reports to the page.
 */
#include "TreeLogic.h"

#include "HostLog.h"
#include "SearchPath.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace wavetable {
namespace {

// A linear search on each record's `index` field, not its vector position. It returns the first
// match, or null. The pointer stays valid only until the vector reallocates.
template <typename Entry>
const Entry* FindEntry(const std::vector<Entry>& entries, int32_t index) {
    auto it = std::find_if(entries.begin(), entries.end(), [index](const Entry& e) { return e.index == index; });
    return it == entries.end() ? nullptr : &*it;
}

// Gives the position of the first sample whose title matches. It returns -1 both for a missing
// record and for a missing title, so callers cannot tell the two apart.
template <typename Entry>
int32_t FindWavePos(const std::vector<Entry>& entries, int32_t index, const QString& title) {
    const Entry* entry = FindEntry(entries, index);
    if (entry == nullptr) return -1;
    for (size_t i = 0; i < entry->samples.size(); ++i)
        if (entry->samples[i].title == title) return static_cast<int32_t>(i);
    return -1;
}

// The buffer may lack a terminator. strnlen stops at `capacity`, so a full buffer yields exactly
// `capacity` bytes.
QString FixedText(const char* text, size_t capacity) {
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, capacity)));
}

// The pane each group shows, and whether the sample selection is cleared first.
struct KindRow {
    int32_t kind;
    bool clearsSample;
    PaneKind pane;
};
// Group items map straight to a pane with index 0 and sample position -1. Only the resource
// directory leaves the sample selection alone.
constexpr KindRow kGroupRows[] = {
    {kTreeInstruments, true, kPaneInstrumentList},
    {kTreeDrums, true, kPaneDrumList},
    {kTreeResourceDir, false, kPaneResourceDir},
    {kTreeGlobal, true, kPaneGlobalPage},
};

// Reader record kinds: the word after the location, the level and the pane.
struct ReaderKindRow {
    int32_t kind;
    const char* word;  // "" for information lines
    int32_t level;
    int32_t pane;
};
// Record types other than these three produce no line at all.
constexpr ReaderKindRow kReaderKinds[] = {
    {1, "", 64, kPaneDebug},
    {2, "warning :", 48, kPaneOutput},
    {3, "error :", 16, kPaneOutput},
};

}  // namespace

// The resolved path is discarded; only whether the file is found picks the image.
int32_t SampleImage(const QString& title, const QStringList& dirs) {
    QString path;
    return FindSampleFile(title, dirs, &path) ? kImageSampleFound : kImageSampleMissing;
}

// Instrument samples come first, then drum samples, each in record order. Duplicate titles are
// kept.
QStringList SampleTitles(const WaveTableDb& db) {
    QStringList titles;
    for (const InstrumentEntry& entry : db.instruments)
        for (const WaveEntry& sample : entry.samples) titles << sample.title;
    for (const DrumEntry& entry : db.drums)
        for (const WaveEntry& sample : entry.samples) titles << sample.title;
    return titles;
}

// Top-level texts must match exactly, but children match by substring, so "XINS" under Instruments
// counts as an instrument. Any child of an instrument or drum is a sample whatever its text.
// Children of samples are kTreeNone.
int32_t ClassifyTreeItem(const QString& text, bool topLevel, int32_t parentKind) {
    if (topLevel) {
        if (text == kInstrumentsText) return kTreeInstruments;
        if (text == kDrumsText) return kTreeDrums;
        if (text == kGlobalSettingText) return kTreeGlobal;
        if (text == kResourceDirText) return kTreeResourceDir;
        return kTreeNone;
    }
    if (parentKind == kTreeInstruments && text.contains(u"INS")) return kTreeInstrument;
    if (parentKind == kTreeDrums && text.contains(u"DRUM")) return kTreeDrum;
    if (parentKind == kTreeInstrument || parentKind == kTreeDrum) return kTreeSample;
    return kTreeNone;
}

// Parses only the digits right after the prefix. "INS12" gives 12, "INS7a" gives 7, "INS" gives 0
// and "xINS3" gives -1. At most nine ASCII digits are read, so toInt cannot overflow int32_t.
// Non-ASCII digits end the scan.
int32_t ParseItemIndex(int32_t kind, const QString& text) {
    static const QRegularExpression kInstrument(QStringLiteral("^INS(.*)$"));
    static const QRegularExpression kDrum(QStringLiteral("^DRUM(.*)$"));
    if (kind != kTreeInstrument && kind != kTreeDrum) return -1;
    const QRegularExpressionMatch match = (kind == kTreeInstrument ? kInstrument : kDrum).match(text);
    if (!match.hasMatch()) return -1;
    const QString rest = match.captured(1);
    qsizetype digits = 0;
    while (digits < rest.size() && digits < 9 && rest[digits].isDigit() && rest[digits].unicode() < 128) ++digits;
    return digits == 0 ? 0 : rest.left(digits).toInt();
}

QString InstrumentItemText(int32_t index) { return QStringLiteral("INS%1").arg(index); }
QString DrumItemText(int32_t index) { return QStringLiteral("DRUM%1").arg(index); }

int32_t FindInstrumentWavePos(const WaveTableDb& db, int32_t index, const QString& title) {
    return FindWavePos(db.instruments, index, title);
}

int32_t FindDrumWavePos(const WaveTableDb& db, int32_t index, const QString& title) {
    return FindWavePos(db.drums, index, title);
}

// Returns the record's stored flag. A missing record, or any kind other than instrument or drum,
// gives 0.
int32_t IsRecordEnabled(const WaveTableDb& db, int32_t kind, int32_t index) {
    if (kind == kTreeInstrument) {
        const InstrumentEntry* entry = FindEntry(db.instruments, index);
        return entry ? entry->enabled : 0;
    }
    if (kind == kTreeDrum) {
        const DrumEntry* entry = FindEntry(db.drums, index);
        return entry ? entry->enabled : 0;
    }
    return 0;
}

// Group kinds are checked first. A sample resolves through its parent's kind and text, and its
// position is -1 when its title is not in the record. Example: a sample "a.wav" that is the second
// sample under "DRUM3" gives {true, 1, kPaneDrumPage, 3}.
std::optional<SelectionReport> SelectionReportFor(const WaveTableDb& db, int32_t kind, const QString& text,
                                                  int32_t parentKind, const QString& parentText) {
    for (const KindRow& row : kGroupRows) {
        if (row.kind == kind) return SelectionReport{row.clearsSample, -1, row.pane, 0};
    }
    const int32_t recordKind = kind == kTreeSample ? parentKind : kind;
    const QString& recordText = kind == kTreeSample ? parentText : text;
    if (recordKind != kTreeInstrument && recordKind != kTreeDrum) return std::nullopt;
    const int32_t index = ParseItemIndex(recordKind, recordText);
    if (index == -1) return std::nullopt;
    const bool instrument = recordKind == kTreeInstrument;
    int32_t position = -1;
    if (kind == kTreeSample)
        position = instrument ? FindInstrumentWavePos(db, index, text) : FindDrumWavePos(db, index, text);
    return SelectionReport{true, position, instrument ? kPaneInstrumentPage : kPaneDrumPage, index};
}

// The sample selection is reported before the pane change, so the page already has the position
// when the pane switches.
void SendSelectionReport(const SelectionReport& report, TreePageReports& page, bool forced) {
    if (report.selectsSample) page.OnSampleSelected(report.samplePosition);
    page.OnPaneChanged(report.pane, report.index, forced);
}

// The result keeps the input's size. Example: five items, anchor 3, clicked 1: items 1 to 3 become
// true. Without ctrl, items 0 and 4 become false; with ctrl they keep their earlier marks.
std::vector<bool> ShiftRangeSelection(const std::vector<bool>& selected, int anchor, int clicked, bool ctrl) {
    std::vector<bool> result = selected;
    const int count = static_cast<int>(selected.size());
    const int low = std::min(anchor, clicked);
    const int high = std::max(anchor, clicked);
    for (int i = 0; i < count; ++i) {
        if (i >= low && i <= high) result[static_cast<size_t>(i)] = true;
        else if (!ctrl) result[static_cast<size_t>(i)] = false;
    }
    return result;
}

ReaderLogLine FormatReaderLog(const LocateRecord& record) {
    const auto row = std::find_if(std::begin(kReaderKinds), std::end(kReaderKinds),
                                  [&](const ReaderKindRow& r) { return r.kind == record.type; });
    if (row == std::end(kReaderKinds)) return {};
    const QString source = QFileInfo(FixedText(record.source, sizeof record.source).replace(u'\\', u'/')).fileName();
    const QString text = QString::fromUtf8(row->word) + FixedText(record.text, sizeof record.text);
    const QString where = record.line != 0 ? QStringLiteral("%1(%2)").arg(source).arg(record.line) : source;
    return {true, QStringLiteral("%1: %2").arg(where, text), row->level, row->pane};
}

}  // namespace wavetable
