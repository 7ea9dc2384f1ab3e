/*
 * Compares a saved and a current wave table field by field and names the first difference, then
 * keeps the page's sticky modified flag on top of that comparison. Differs checks the counts, the
 * four global settings, the search directories, then each instrument (head, vibrato, samples) and
 * each drum (head, samples), stopping at the first mismatch. CompareWaveTables wraps it so a null
 * text pointer is allowed. ChangeTracker::IsModified calls that comparison only while its flag is
 * still 0, and asks the text editor only when the tables are equal.
 */
#include "ChangeDetection.h"

#include "SearchPath.h"

namespace wavetable {

namespace {

// Entry i names a mismatch at settingValues[i], so the order of these texts must follow that
// array; the envelope and vibrato texts below pair with their arrays the same way.
constexpr const char* kSettingTexts[4] = {
    "MIDDLE C value are not the same",
    "IDT format are not the same",
    "enable enforce generate wave table are not the same",
    "default wave table setting are not the same",
};
constexpr const char* kEnvelopeTexts[4] = {
    "volume envelop attack are not the same",
    "volume envelop decay are not the same",
    "volume envelop sustain are not the same",
    "volume envelop release are not the same",
};
constexpr const char* kVibratoTexts[3] = {
    "vibrator delay are not the same",
    "vibrator depth are not the same",
    "vibrator frequency are not the same",
};

// Directories compare with one trailing separator, case-sensitively.
QString DirKey(const QString& dir) { return WithoutTrailingSeparator(dir) + u'/'; }

// The first difference of two samples' stored values; null when there is none. Drum samples
// compare no notes (`withNotes` false): only their title, sample rate and extension are edited.
const char* CompareWaves(const WaveEntry& a, const WaveEntry& b, bool withNotes) {
    // The fields are checked in this order and only the first mismatch is named: a sample whose
    // title and key both changed reports only "file name are not the same".
    if (a.title != b.title) return "file name are not the same";
    if (withNotes) {
        if (a.key != b.key) return "key are not the same";
        if (a.cent != b.cent) return "cent are not the same";
        if (a.lowPitch != b.lowPitch) return "LPITCH are not the same";
        if (a.highPitch != b.highPitch) return "HPITCH are not the same";
    }
    if (a.sampleRate != b.sampleRate) return "sample rate are not the same";
    if (a.extension != b.extension) return "extension are not the same";
    return nullptr;
}

// Returns true with text set at the first differing head field of one instrument or drum: index,
// enable, sample count, then the four envelope values. The count is checked here so that
// CompareWaveLists can index b.samples with a's positions.
template <typename Entry>
bool CompareEntryHead(const Entry& a, const Entry& b, const char* kind, int pos, QString* text) {
    if (a.index != b.index) {
        *text = QString::asprintf("%s [%d] index value are not the same", kind, pos);
    } else if (a.enabled != b.enabled) {
        *text = QString::asprintf("%s [%d] enable value are not the same", kind, pos);
    } else if (a.samples.size() != b.samples.size()) {
        *text = QString::asprintf("%s [%d] wave count are not the same", kind, pos);
    } else {
        for (int i = 0; i < 4; ++i) {
            if (a.envelope[i] != b.envelope[i]) {
                *text = QString::asprintf("%s [%d] %s", kind, pos, kEnvelopeTexts[i]);
                return true;
            }
        }
        // This is reached only when index, enable, count and envelope all match; every other
        // branch has set text and returns true below.
        return false;
    }
    return true;
}

// Relies on equal sample counts, which CompareEntryHead checked first. A title change at drum 2,
// sample 0 gives "Drum [2] Wave [0] file name are not the same".
template <typename Entry>
bool CompareWaveLists(const Entry& a, const Entry& b, const char* kind, int pos, bool withNotes, QString* text) {
    for (size_t k = 0; k < a.samples.size(); ++k) {
        if (const char* what = CompareWaves(a.samples[k], b.samples[k], withNotes)) {
            *text = QString::asprintf("%s [%d] Wave [%d] %s", kind, pos, static_cast<int>(k), what);
            return true;
        }
    }
    return false;
}

// All three count checks come before any loop, so the loops below can index current with saved's
// positions without reading past its end.
bool Differs(const WaveTableDb& saved, const WaveTableDb& current, QString* text) {
    if (saved.instruments.size() != current.instruments.size()) {
        *text = QStringLiteral("Instruments count are not the same");
        return true;
    }
    if (saved.drums.size() != current.drums.size()) {
        *text = QStringLiteral("Drums count are not the same");
        return true;
    }
    if (saved.searchDirs.size() != current.searchDirs.size()) {
        *text = QStringLiteral("Search directory count are not the same");
        return true;
    }
    for (int i = 0; i < 4; ++i) {
        if (saved.settingValues[i] != current.settingValues[i]) {
            *text = QString::asprintf("Global setting %s", kSettingTexts[i]);
            return true;
        }
    }
    for (qsizetype i = 0; i < saved.searchDirs.size(); ++i) {
        if (DirKey(saved.searchDirs[i]) != DirKey(current.searchDirs[i])) {
            *text = QString::asprintf("Search directory index %d are not the same", static_cast<int>(i));
            return true;
        }
    }
    for (size_t j = 0; j < saved.instruments.size(); ++j) {
        const InstrumentEntry& a = saved.instruments[j];
        const InstrumentEntry& b = current.instruments[j];
        const int pos = static_cast<int>(j);
        if (CompareEntryHead(a, b, "Instrument", pos, text)) return true;
        // Vibrato belongs to instruments only and is checked after the head, so an envelope
        // difference is reported ahead of a vibrato difference.
        for (int i = 0; i < 3; ++i) {
            if (a.vibrato[i] != b.vibrato[i]) {
                *text = QString::asprintf("Instrument [%d] %s", pos, kVibratoTexts[i]);
                return true;
            }
        }
        // Instruments compare each sample's note fields (withNotes true); drums below pass false.
        if (CompareWaveLists(a, b, "Instrument", pos, true, text)) return true;
    }
    for (size_t j = 0; j < saved.drums.size(); ++j) {
        const int pos = static_cast<int>(j);
        if (CompareEntryHead(saved.drums[j], current.drums[j], "Drum", pos, text)) return true;
        if (CompareWaveLists(saved.drums[j], current.drums[j], "Drum", pos, false, text)) return true;
    }
    return false;
}

}  // namespace

// A null text is allowed, and the message then goes to a local scratch string. The text is cleared
// first so that equal tables leave it empty.
int32_t CompareWaveTables(const WaveTableDb& saved, const WaveTableDb& current, QString* text) {
    QString scratch;
    QString& out = text != nullptr ? *text : scratch;
    out.clear();
    return Differs(saved, current, &out) ? 1 : 0;
}

int32_t ChangeTracker::IsModified(const WaveTableDb& saved, const WaveTableDb& current, const UndoState* editor,
                                  HostLogSink* log) {
    // The flag is sticky: once it is 1 it is returned without comparing again, so a value changed
    // and set back still reads as modified until SetFlag clears it.
    if (modified_ == 1) {
        LogToHost(log, PLUGIN_LEVEL_INFORMATION, QStringLiteral("Modified flag is 1"), kPaneDebug);
        return 1;
    }
    QString text;
    modified_ = CompareWaveTables(saved, current, &text);
    // A 1 always comes with a text here, so this branch logs the named difference and skips the
    // editor check.
    if (modified_ == 1 && !text.isEmpty()) {
        LogToHost(log, PLUGIN_LEVEL_INFORMATION, QStringLiteral("Modified flag is 1 (%1)").arg(text), kPaneDebug);
        return modified_;
    }
    // The editor's text decides only when the tables are equal; a null editor leaves the flag at
    // 0.
    if (modified_ == 0 && editor != nullptr) {
        modified_ = editor->TextChanged() ? 1 : 0;
        if (modified_ == 1) {
            LogToHost(log, PLUGIN_LEVEL_INFORMATION, QStringLiteral("Text editor is changed."), kPaneDebug);
        }
    }
    LogToHost(log, PLUGIN_LEVEL_INFORMATION, QStringLiteral("Modified flag is %1").arg(modified_), kPaneDebug);
    return modified_;
}

}  // namespace wavetable
