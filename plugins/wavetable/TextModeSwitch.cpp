#include "TextModeSwitch.h"

#include "IdtWriter.h"
#include "PageMessages.h"
#include "SearchPath.h"
#include "SharedFunctions.h"
#include "WaveTableFile.h"

#include "platform/TempFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <optional>

namespace wavetable {

namespace {

// A private file (0600) of our own for the one conversion; no other user can read or swap it.
std::optional<platform::TempFile> MakeTempIdt() { return platform::TempFile::Create("TempIDT_", ".idt"); }

// The kept value when the text still shows what the writer made of it (the reader's float is the
// one it reads from that text); the text's number when the user changed it.
double MergeReal(const PropertyTemplate& tpl, int32_t id, const double* kept, double fromText) {
    if (kept == nullptr) return ShortestDecimal(static_cast<float>(fromText));
    const QString written = IdtValueText(tpl, id, *kept);
    if (written.isEmpty()) return *kept;  // the text has no item for it
    bool parsed = false;
    const double reread = written.toDouble(&parsed);
    if (parsed && static_cast<float>(reread) == static_cast<float>(fromText)) return *kept;
    return ShortestDecimal(static_cast<float>(fromText));
}

template <size_t N>
void MergeReals(const PropertyTemplate& tpl, const std::array<int32_t, N>& ids, const std::array<double, N>* kept,
                const std::array<double, N>& fromText, std::array<double, N>* out) {
    for (size_t i = 0; i < N; ++i) (*out)[i] = MergeReal(tpl, ids[i], kept ? &(*kept)[i] : nullptr, fromText[i]);
}

// The text names an instrument sample's notes and a drum sample's rate; the rest is the kept
// sample's, or for a new sample the extension of its file on the search path.
WaveEntry MergeSample(const WaveEntry* kept, const WaveEntry& fromText, bool drum, const QStringList& dirs) {
    WaveEntry merged = kept ? *kept : fromText;
    merged.title = fromText.title;
    if (drum) {
        merged.sampleRate = fromText.sampleRate;
    } else {
        merged.key = fromText.key;
        merged.cent = fromText.cent;
        merged.lowPitch = fromText.lowPitch;
        merged.highPitch = fromText.highPitch;
    }
    if (kept == nullptr) {
        QString path;
        if (FindSampleFile(fromText.title, dirs, &path) == 1) merged.extension = u'.' + QFileInfo(path).suffix();
    }
    return merged;
}

template <typename Entry>
void MergeSamples(const Entry* kept, const Entry& fromText, bool drum, const QStringList& dirs, Entry* out) {
    std::vector<bool> taken(kept ? kept->samples.size() : 0, false);
    out->samples.clear();
    for (const WaveEntry& wave : fromText.samples) {
        const WaveEntry* match = nullptr;
        for (size_t k = 0; kept && k < kept->samples.size() && !match; ++k) {
            if (!taken[k] && kept->samples[k].title == wave.title) {
                taken[k] = true;
                match = &kept->samples[k];
            }
        }
        out->samples.push_back(MergeSample(match, wave, drum, dirs));
    }
    // The reader reports one sample per drum: the further ones of the file are not the text's to drop.
    if (drum && kept != nullptr && fromText.samples.size() <= 1) {
        for (size_t k = 1; k < kept->samples.size(); ++k)
            if (!taken[k]) out->samples.push_back(kept->samples[k]);
    }
}

InstrumentEntry MergeRecord(const PropertyTemplate& tpl, const InstrumentEntry* kept, const InstrumentEntry& fromText,
                            const QStringList& dirs) {
    InstrumentEntry merged = kept ? *kept : fromText;
    merged.enabled = 1;
    MergeReals(tpl, merged.envelopeIds, kept ? &kept->envelope : nullptr, fromText.envelope, &merged.envelope);
    MergeReals(tpl, merged.vibratoIds, kept ? &kept->vibrato : nullptr, fromText.vibrato, &merged.vibrato);
    MergeSamples(kept, fromText, false, dirs, &merged);
    return merged;
}

DrumEntry MergeRecord(const PropertyTemplate& tpl, const DrumEntry* kept, const DrumEntry& fromText,
                      const QStringList& dirs) {
    DrumEntry merged = kept ? *kept : fromText;
    merged.enabled = 1;
    MergeReals(tpl, merged.envelopeIds, kept ? &kept->envelope : nullptr, fromText.envelope, &merged.envelope);
    MergeSamples(kept, fromText, true, dirs, &merged);
    return merged;
}

// The text holds the enabled records: each is matched to a kept record of its index (an enabled
// one first) and merged in the kept one's place; disabled kept records stay where they were,
// enabled ones the text no longer has go, and new ones take their place by index.
template <typename Entry>
std::vector<Entry> MergeRecords(const PropertyTemplate& tpl, const std::vector<Entry>& current,
                                const std::vector<Entry>& fromText, const QStringList& dirs) {
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> textOf(current.size(), kNone);
    std::vector<bool> placed(fromText.size(), false);
    for (size_t t = 0; t < fromText.size(); ++t) {
        size_t match = kNone;
        for (size_t i = 0; i < current.size(); ++i) {
            if (textOf[i] != kNone || current[i].index != fromText[t].index) continue;
            if (match == kNone || (current[i].enabled == 1 && current[match].enabled != 1)) match = i;
        }
        if (match != kNone) {
            textOf[match] = t;
            placed[t] = true;
        }
    }
    std::vector<Entry> merged;
    for (size_t i = 0; i < current.size(); ++i) {
        if (textOf[i] != kNone) merged.push_back(MergeRecord(tpl, &current[i], fromText[textOf[i]], dirs));
        else if (current[i].enabled != 1) merged.push_back(current[i]);
    }
    for (size_t t = 0; t < fromText.size(); ++t) {
        if (placed[t]) continue;
        const auto at =
            std::find_if(merged.begin(), merged.end(), [&](const Entry& e) { return e.index > fromText[t].index; });
        merged.insert(at, MergeRecord(tpl, nullptr, fromText[t], dirs));
    }
    return merged;
}

// The text's lines a table check points at. The reader tags a record with the line of its
// "INS<n>:" or "DRUM<n>:" and a sample with the line of its DEFROOT or DEFDRUM; a record's own
// values stand on the last DEFADSR or DEFVBTO of its block and Middle C on the last MIDDLE_C
// (the reader keeps the last of each).
class TextLines {
public:
    TextLines(const QByteArray& text, const WaveTableDb& db) {
        for (const QByteArray& line : text.split('\n')) keywords_.push_back(FirstWord(line));
        for (const auto& ins : db.instruments) blocks_.push_back(ins.readerTag);
        for (const auto& drum : db.drums) blocks_.push_back(drum.readerTag);
        std::sort(blocks_.begin(), blocks_.end());
    }

    int32_t LineOf(const TableSpot& spot) const {
        if (spot.sample != nullptr) return std::max(spot.sample->readerTag, 0);
        if (spot.kind == nullptr) return LastStatement("middle_c", 1, End());
        const bool envelope = std::find(kEnvelopeIds.begin(), kEnvelopeIds.end(), spot.id) != kEnvelopeIds.end();
        const auto next = std::upper_bound(blocks_.begin(), blocks_.end(), spot.recordTag);
        const int32_t line =
            LastStatement(envelope ? "defadsr" : "defvbto", spot.recordTag, next == blocks_.end() ? End() : *next);
        return line != 0 ? line : std::max(spot.recordTag, 0);
    }

private:
    // The statement's keyword in lower case: the line's first word before blanks, "<", "=" or ";".
    static QByteArray FirstWord(const QByteArray& line) {
        const QByteArray trimmed = line.trimmed();
        qsizetype end = 0;
        while (end < trimmed.size() && !std::isspace(static_cast<unsigned char>(trimmed[end])) &&
               !QByteArray("<=;\"").contains(trimmed[end]))
            ++end;
        return trimmed.left(end).toLower();
    }

    int32_t End() const { return static_cast<int32_t>(keywords_.size()) + 1; }

    // The last line in [from, to) whose statement starts with the keyword; 0 when none does.
    int32_t LastStatement(const char* keyword, int32_t from, int32_t to) const {
        for (int32_t line = std::min(to, End()) - 1; line >= std::max(from, 1); --line)
            if (keywords_[static_cast<size_t>(line - 1)] == keyword) return line;
        return 0;
    }

    std::vector<QByteArray> keywords_;  // of line n at n - 1
    std::vector<int32_t> blocks_;       // the lines of the records' headers, ascending
};

// The save's checks on what the text gave, each problem an error record at its line.
int32_t CheckTextTable(const PropertyTemplate& tpl, const QString& path, const WaveTableDb& table, QObject* logTarget) {
    std::optional<TextLines> lines;
    const QString fileName = QFileInfo(path).fileName();
    return ValidateWaveTable(table, 0, &tpl, [&](const TableSpot& spot, const QString& text) {
        if (!lines) {
            QFile file(path);
            lines.emplace(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), table);
        }
        ReportReaderError(text, logTarget, fileName, lines->LineOf(spot));
    });
}

template <typename Entries>
bool HasIndex(const Entries& entries, int32_t index) {
    return std::any_of(entries.begin(), entries.end(), [index](const auto& e) { return e.index == index; });
}

}  // namespace

int32_t TableToEditor(const PropertyTemplate& tpl, const WaveTableDb& db, TextEditorFiles& editor, HostLogSink* log) {
    auto temp = MakeTempIdt();
    if (!temp) return 0;
    const QString path = QString::fromStdString(temp->path());
    if (SaveWaveTableFile(tpl, path, db, log) == 0) return 0;
    return editor.LoadFile(path) == 0 ? 1 : 0;
}

int32_t EditorToTable(const PropertyTemplate& tpl, TextEditorFiles& editor, WaveTableDb* target, Prompt* prompt,
                      const IdtReaderSetup& reader) {
    target->Reset();
    auto temp = MakeTempIdt();
    if (!temp) return 0;
    const QString path = QString::fromStdString(temp->path());
    if (editor.SaveFile(path) != 0) return 0;
    if (LoadWaveTableFile(path, target, prompt, reader) != 1) return 0;
    if (CheckTextTable(tpl, path, *target, reader.logTarget) == 1) return 1;
    target->Reset();
    return 0;
}

WaveTableDb MergeEditedTable(const PropertyTemplate& tpl, const WaveTableDb& current, const WaveTableDb& fromText) {
    WaveTableDb merged = current;
    merged.instruments = MergeRecords(tpl, current.instruments, fromText.instruments, current.searchDirs);
    merged.drums = MergeRecords(tpl, current.drums, fromText.drums, current.searchDirs);
    // Of the settings the text carries only Middle C, as a whole octave.
    const double textMiddleC = fromText.settingValues[kSettingMiddleC];
    if (TruncateToInt(current.settingValues[kSettingMiddleC]) != TruncateToInt(textMiddleC))
        merged.settingValues[kSettingMiddleC] = textMiddleC;
    return merged;
}

UiModeReturn ReturnToUiNotify(int32_t shownPane, const WaveTableDb& db, int32_t selInstrument, int32_t selDrum) {
    switch (shownPane) {
    case kPaneInstrumentPage:
        if (HasIndex(db.instruments, selInstrument)) return {kNotifyInstrumentPage + kNotifyForcedOffset, false};
        return {kNotifyInstrumentList + kNotifyForcedOffset, true};
    case kPaneDrumPage:
        if (HasIndex(db.drums, selDrum)) return {kNotifyDrumPage + kNotifyForcedOffset, false};
        return {kNotifyDrumList + kNotifyForcedOffset, true};
    case kPaneInstrumentList: return {kNotifyInstrumentList + kNotifyForcedOffset, false};
    case kPaneDrumList: return {kNotifyDrumList + kNotifyForcedOffset, false};
    case kPaneResourceDir: return {kNotifyResourceDirPage + kNotifyForcedOffset, false};
    case kPaneGlobalPage: return {kNotifyGlobalPage + kNotifyForcedOffset, false};
    default: return {};
    }
}

}  // namespace wavetable
