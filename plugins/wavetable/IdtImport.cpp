/*
 * Loads the outside Idtload reader from the caller's folder and uses it to fill a WaveTableDb from
 * a .idt file. Instruments and drums are copied one by one, and instrument notes are moved by the
 * file's Middle C. LoadedReader ties the reader's and the library's lifetimes to one call, so
 * every early return frees them. NoteShift turns the notes the reader reports into table indices
 * and sends a warning record for any note that lands outside the table. LoadWaveTableFile chooses
 * between this import and the JSON reader by the file's extension.
 */
#include "IdtImport.h"

#include "DualPath.h"
#include "NoteTables.h"
#include "SearchPath.h"
#include "SharedFunctions.h"
#include "WaveTableJson.h"
#include "interfaces/IdtloadReader.h"
#include "platform/DynamicLoader.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace wavetable {

namespace {

// Name of the library, joined onto IdtReaderSetup::readerFolder.
constexpr char kReaderFile[] = "Idtload.so";

// Frees the reader library when the call ends, on every path.
class LoadedReader {
public:
    explicit LoadedReader(platform::ModuleHandle module) : module_(module) {}
    // The reader is released before the module is freed, because the reader object's code lives in
    // that module.
    ~LoadedReader() {
        if (reader_ != nullptr) reader_->Release();
        if (module_ != nullptr) platform::FreeModule(module_);
    }
    // Copying is deleted, so the reader and the module are each freed exactly once.
    LoadedReader(const LoadedReader&) = delete;
    LoadedReader& operator=(const LoadedReader&) = delete;

    // CreateIdtloadInstance writes the new instance through this address into reader_.
    IdtReader** Slot() { return &reader_; }
    IdtReader* Get() const { return reader_; }

private:
    platform::ModuleHandle module_;
    IdtReader* reader_ = nullptr;
};

// Turns the note numbers the reader reports into table indices, using the gap between the file's
// Middle C and C4.
class NoteShift {
public:
    NoteShift(int32_t octave, const QString& fileName, QObject* logTarget)
        : fileName_(fileName), logTarget_(logTarget) {
        const int32_t middleC = NoteNameToIndex(QStringLiteral("C%1").arg(octave));
        // Example: octave 5 gives "C5" at index 72, so shift is 72 - 60 = 12. An octave with no
        // "C<n>" name in the table gives -1 and therefore a shift of 0.
        shift_ = middleC < 0 ? 0 : middleC - NoteNameToIndex(QStringLiteral("C4"));
    }

    // The note index of a reported note; -1 (with a warning) when it falls outside the table.
    int32_t Apply(int32_t reported, const char* item, const char* title, int32_t line) const {
        // A note the file leaves out stays unset without any warning.
        if (reported == kIdtNoteNotGiven) return -1;
        // The sum is taken in 64 bits so that a very large reported value can't overflow before
        // the range check.
        const int64_t note = int64_t{reported} + shift_;
        // Example: a reported 125 with shift 12 gives 137, which is not below 132, so the warning
        // is sent and -1 is returned.
        if (note >= 0 && note < kNoteCount) return static_cast<int32_t>(note);
        LocateRecord record{};
        // Type 2 marks a warning record. The sample's reader tag is used as the record's line.
        FillReaderRecord(&record, 2, fileName_.toStdString(), line,
                         QStringLiteral("%1 of sample \"%2\" is note %3 after the Middle C shift, outside C-1 to B9; "
                                        "it is left unset.")
                             .arg(QLatin1String(item), QString::fromUtf8(title ? title : ""))
                             .arg(note)
                             .toStdString());
        SendReaderRecord(logTarget_, &record);
        return -1;
    }

private:
    QString fileName_;
    QObject* logTarget_;
    int32_t shift_ = 0;
};

// Reads exactly N floats, so a non-null array must hold at least N. A null array leaves the
// defaults of out unchanged.
template <size_t N>
void TakeFloats(const float* values, std::array<double, N>* out) {
    if (values == nullptr) return;
    for (size_t i = 0; i < N; ++i) (*out)[i] = ShortestDecimal(values[i]);
}

// A null title from the reader becomes an empty string.
QString TextOf(const char* utf8) { return QString::fromUtf8(utf8 != nullptr ? utf8 : ""); }

// Walks every instrument index from 0 to 127 and skips the ones the reader lacks. Null samples are
// skipped too. Key, low pitch and high pitch go through NoteShift, and the cent value is truncated
// toward zero.
void ReadInstruments(IdtReader& reader, const NoteShift& shift, WaveTableDb* db) {
    for (int32_t index = kIndexRanges.instrumentMin; index <= kIndexRanges.instrumentMax; ++index) {
        IdtInstrument* source = reader.Instrument(index);
        if (source == nullptr) continue;
        InstrumentEntry entry;
        entry.index = source->Index();
        entry.readerTag = source->ReaderTag();
        TakeFloats(source->Envelope(), &entry.envelope);
        TakeFloats(source->Vibrato(), &entry.vibrato);
        const int32_t count = source->SampleCount();
        // A negative count reserves nothing, and the loop below then never runs.
        entry.samples.reserve(static_cast<size_t>(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i) {
            IdtInstrumentSample* sample = source->Sample(i);
            if (sample == nullptr) continue;
            WaveEntry wave;
            const char* title = sample->Title();
            wave.title = TextOf(title);
            wave.readerTag = sample->ReaderTag();
            wave.key = shift.Apply(sample->Key(), "UNOTE", title, wave.readerTag);
            // Example: a cent of -12.7 is stored as -12.
            wave.cent = TruncateToInt(std::trunc(sample->Cent()));
            wave.lowPitch = shift.Apply(sample->LowPitch(), "LPITCH", title, wave.readerTag);
            wave.highPitch = shift.Apply(sample->HighPitch(), "HPITCH", title, wave.readerTag);
            entry.samples.push_back(std::move(wave));
        }
        db->instruments.push_back(std::move(entry));
    }
}

// Walks drum indices 35 to 81. Each drum gets at most one sample; its notes are not shifted, but
// its sample rate is kept.
void ReadDrums(IdtReader& reader, WaveTableDb* db) {
    for (int32_t index = kIndexRanges.drumMin; index <= kIndexRanges.drumMax; ++index) {
        IdtDrum* source = reader.Drum(index);
        if (source == nullptr) continue;
        DrumEntry entry;
        entry.index = source->Index();
        entry.readerTag = source->ReaderTag();
        TakeFloats(source->Envelope(), &entry.envelope);
        if (IdtDrumSample* sample = source->Sample()) {
            WaveEntry wave;
            wave.title = TextOf(sample->Title());
            wave.sampleRate = sample->SampleRate();
            wave.readerTag = sample->ReaderTag();
            entry.samples.push_back(wave);
        }
        db->drums.push_back(entry);
    }
}

}  // namespace

// to_chars without a precision writes the shortest text that reads back as the same float, and
// from_chars then reads that text as a double. If to_chars fails, the plain widened value is
// returned.
double ShortestDecimal(float fromReader) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, fromReader);
    double value = fromReader;
    if (error == std::errc()) std::from_chars(digits, end, value);
    return value;
}

void ReportReaderError(const QString& text, QObject* logTarget, const QString& fileName, int32_t line) {
    LocateRecord record{};
    FillReaderRecord(&record, 3, fileName.toStdString(), line, text.toStdString());
    SendReaderRecord(logTarget, &record);
}

// The table is reset first, so any failure leaves it empty. The regular-file check, the library's
// presence, the load, the symbol lookup and the instance creation each report their own error
// record and return 0.
int32_t ImportIdtWithReader(const QString& idtPath, const IdtReaderSetup& setup, WaveTableDb* db) {
    if (db == nullptr) return 0;
    db->Reset();
    const QString fileName = QFileInfo(idtPath).fileName();
    // The reader opens the path itself: a FIFO or a device would hold it (and us) for ever.
    if (!platform::IsRegularFile(idtPath.toStdString())) {
        ReportReaderError(QStringLiteral("Can't read [%1]: not a regular file.").arg(idtPath), setup.logTarget,
                          fileName);
        return 0;
    }
    // cleanPath resolves ".." parts such as those in "plugin/..".
    const QString library = QDir::cleanPath(setup.readerFolder + u'/' + QLatin1String(kReaderFile));
    if (!QFileInfo(library).isFile()) {
        ReportReaderError(QStringLiteral("Can't find Idtload library on [%1].").arg(library), setup.logTarget,
                          fileName);
        return 0;
    }
    platform::LoadError error;
    platform::ModuleHandle module = platform::LoadModule(library.toStdString(), &error);
    if (module == nullptr) {
        ReportReaderError(QStringLiteral("Load Idtload library failed."), setup.logTarget, fileName);
        return 0;
    }
    // From here on, every return frees the module, and also the reader once it exists.
    LoadedReader loaded(module);
    auto create =
        reinterpret_cast<PFN_CreateIdtloadInstance>(platform::ModuleSymbol(module, "CreateIdtloadInstance", &error));
    if (create == nullptr) {
        ReportReaderError(QStringLiteral("Can't find CreateIdtloadInstance function on Idtload library."),
                          setup.logTarget, fileName);
        return 0;
    }
    // Success requires both the answer 1 and a filled slot.
    if (create(loaded.Slot(), setup.logTarget) != 1 || loaded.Get() == nullptr) {
        ReportReaderError(QStringLiteral("Run CreateIdtloadInstance function failed."), setup.logTarget, fileName);
        return 0;
    }
    IdtReader& reader = *loaded.Get();
    // A failed Open returns 0 without a record of its own here; the reader was handed the log
    // target when it was created.
    if (!reader.Open(idtPath.toUtf8().constData())) return 0;
    const int32_t octave = reader.MiddleCOctave();
    // The unshifted octave goes into the settings before the shift is built from it.
    db->settingValues[kSettingMiddleC] = octave;
    const NoteShift shift(octave, fileName, setup.logTarget);
    ReadInstruments(reader, shift, db);
    ReadDrums(reader, db);
    return 1;
}

// The search directory is added only after a successful import.
int32_t ImportIdtFile(const QString& idtPath, const IdtReaderSetup& reader, WaveTableDb* db) {
    if (ImportIdtWithReader(idtPath, reader, db) != 1) return 0;
    AddSearchDir(FolderOf(idtPath), &db->searchDirs);
    return 1;
}

// The suffix is the text after the last dot, compared without regard to case, so "T.IDT" imports
// and "a.json.bak" answers 0.
int32_t LoadWaveTableFile(const QString& path, WaveTableDb* db, Prompt* prompt, const IdtReaderSetup& reader) {
    const QFileInfo info(path);
    if (!info.exists()) return 0;
    if (info.suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        return ReadWaveTableJson(path, prompt, db);
    if (info.suffix().compare(QLatin1String("idt"), Qt::CaseInsensitive) == 0) return ImportIdtFile(path, reader, db);
    return 0;
}

}  // namespace wavetable
