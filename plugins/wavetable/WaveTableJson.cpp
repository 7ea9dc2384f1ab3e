#include "WaveTableJson.h"

#include "DualPath.h"
#include "NoteTables.h"
#include "SearchPath.h"
#include "WaveTableFile.h"
#include "platform/RegularFile.h"
#include "common/JsonText.h"
#include "platform/SafeReplace.h"

#include <json/json.h>

#include <cerrno>
#include <charconv>
#include <cmath>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace wavetable {

namespace {

// A member that must be a text when present in a sample object.
QString RequiredText(const Json::Value& object, const char* member) {
    const Json::Value& value = object[member];
    if (!value.isString()) throw std::runtime_error(std::string("\"") + member + "\" is missing or not a text");
    return QString::fromUtf8(value.asString());
}

void ReadInt(const Json::Value& object, const char* member, int32_t* field) {
    const Json::Value& value = object[member];
    if (!value.isNull()) *field = value.asInt();
}

void ReadFlag(const Json::Value& object, const char* member, int32_t* field) {
    const Json::Value& value = object[member];
    if (!value.isNull()) *field = value.asBool() ? 1 : 0;
}

// The first N numbers of an array member; elements beyond them are ignored, missing ones stay.
template <size_t N>
void ReadReals(const Json::Value& object, const char* member, std::array<double, N>* values) {
    const Json::Value& array = object[member];
    if (array.isNull()) return;
    if (!array.isArray()) throw std::runtime_error(std::string("\"") + member + "\" is not an array");
    for (Json::ArrayIndex i = 0; i < array.size() && i < N; ++i) (*values)[i] = array[i].asDouble();
}

const Json::Value& ArrayMember(const Json::Value& root, const char* member) {
    const Json::Value& array = root[member];
    if (!array.isNull() && !array.isArray())
        throw std::runtime_error(std::string("\"") + member + "\" is not an array");
    return array;
}

std::vector<WaveEntry> ReadWaves(const Json::Value& entry) {
    std::vector<WaveEntry> waves;
    for (const Json::Value& object : ArrayMember(entry, "WaveInfo")) {
        WaveEntry wave;
        wave.title = RequiredText(object, "Wave_FileName");
        wave.extension = RequiredText(object, "Wave_ExtName");
        ReadInt(object, "Wave_Key", &wave.key);
        ReadInt(object, "Wave_Cent", &wave.cent);
        ReadInt(object, "Wave_LPitch", &wave.lowPitch);
        ReadInt(object, "Wave_HPitch", &wave.highPitch);
        ReadInt(object, "Wave_SampleRate", &wave.sampleRate);
        waves.push_back(wave);
    }
    return waves;
}

template <typename Entry>
Entry ReadEntryHead(const Json::Value& object) {
    Entry entry;
    ReadInt(object, "Instrument_Index", &entry.index);
    ReadFlag(object, "Instrument_Enable", &entry.enabled);
    ReadFlag(object, "Instrument_Expand", &entry.expanded);
    ReadReals(object, "VolumeEnvelop", &entry.envelope);
    return entry;
}

void ReadDocument(const Json::Value& root, const QString& baseFolder, WaveTableDb* db) {
    if (!root.isObject()) throw std::runtime_error("the document is not an object");
    ReadFlag(root, "Instruments_Expand", &db->instrumentsExpanded);
    ReadFlag(root, "Drums_Expand", &db->drumsExpanded);
    for (const Json::Value& object : ArrayMember(root, "IDT_Instruments")) {
        InstrumentEntry entry = ReadEntryHead<InstrumentEntry>(object);
        ReadReals(object, "Vibrato", &entry.vibrato);
        entry.samples = ReadWaves(object);
        db->instruments.push_back(entry);
    }
    for (const Json::Value& object : ArrayMember(root, "IDT_Drums")) {
        DrumEntry entry = ReadEntryHead<DrumEntry>(object);
        entry.samples = ReadWaves(object);
        db->drums.push_back(entry);
    }
    for (const Json::Value& value : ArrayMember(root, "IDT_SearchPath")) {
        if (!value.isString()) throw std::runtime_error("a search path is not a text");
        const QString folder = ResolveDualPath(QString::fromUtf8(value.asString()), baseFolder);
        if (!folder.isEmpty()) AddSearchDir(folder, &db->searchDirs);
    }
    ReadReals(root, "IDT_Content", &db->settingValues);
}

void ShowException(Prompt* prompt, const QString& text) {
    if (prompt != nullptr) prompt->Show(text, QStringLiteral("Exception"), PLUGIN_LEVEL_ERROR);
}

// The document written piece by piece in the layout the files have always had (jsoncpp's styled
// writer): members in name order, a tab a level, " : " after a name, each value of a non-empty
// array on a line of its own at one level deeper than its brackets, "[]" for an empty one, no line
// end after the last "}". Reals take their shortest form that reads back as the same double
// (0.1, not 0.10000000000000001), with ".0" kept on whole numbers. No tree of values is built, so a
// table of any size costs only its text, which goes to the sink in pieces.
class DocumentWriter {
public:
    // Takes each piece of the text; false stops the writing.
    using Sink = std::function<bool(const std::string&)>;

    explicit DocumentWriter(Sink sink)
        : sink_(std::move(sink)), quoter_(Json::StreamWriterBuilder().newStreamWriter()) {}

    bool Write(const WaveTableDb& db, const QString& baseFolder) {
        text_ += '{';
        Member(1, "Drums_Expand");
        Int(db.drumsExpanded ? 1 : 0);
        text_ += ',';
        Member(1, "IDT_Content");
        Reals(1, db.settingValues);
        text_ += ',';
        Member(1, "IDT_Drums");
        Array(1, db.drums.size(), [&](size_t i, int depth) { TableEntry(depth, db.drums[i], nullptr); });
        text_ += ',';
        Member(1, "IDT_Instruments");
        Array(1, db.instruments.size(),
              [&](size_t i, int depth) { TableEntry(depth, db.instruments[i], &db.instruments[i].vibrato); });
        text_ += ',';
        Member(1, "IDT_SearchPath");
        Array(1, static_cast<size_t>(db.searchDirs.size()),
              [&](size_t i, int) { Text(MakeDualPath(db.searchDirs[static_cast<qsizetype>(i)], baseFolder)); });
        text_ += ',';
        Member(1, "Instruments_Expand");
        Int(db.instrumentsExpanded ? 1 : 0);
        NewLine(0);
        text_ += '}';
        return Flush();
    }

private:
    static constexpr size_t kPiece = 64 * 1024;

    bool Flush() {
        if (ok_ && !text_.empty()) ok_ = sink_(text_);
        text_.clear();
        return ok_;
    }

    void NewLine(int depth) {
        text_ += '\n';
        text_.append(static_cast<size_t>(depth), '\t');
    }

    // A member's name (ours, plain ASCII) on a new line; its value follows.
    void Member(int depth, const char* name) {
        NewLine(depth);
        text_ += '"';
        text_ += name;
        text_ += "\" : ";
    }

    void Int(int32_t value) { text_ += std::to_string(value); }

    void Real(double value) {
        if (std::isnan(value)) {
            text_ += "null";
        } else if (std::isinf(value)) {
            text_ += value < 0 ? "-1e+9999" : "1e+9999";
        } else {
            char digits[32];
            const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            const std::string_view shortest(digits, static_cast<size_t>(end - digits));
            text_ += shortest;
            if (shortest.find_first_of(".e") == std::string_view::npos) text_ += ".0";
        }
    }

    // Quoted and escaped by jsoncpp itself (non-ASCII characters as \u escapes, as ever).
    void Text(const QString& value) {
        quoted_.str(std::string());
        quoter_->write(Json::Value(value.toUtf8().toStdString()), &quoted_);
        text_ += quoted_.str();
    }

    // A non-empty array: its brackets on lines of their own at `depth`, each value on a new line
    // one level deeper, written by value(index, depth + 1).
    template <typename Value>
    void Array(int depth, size_t size, Value value) {
        if (size == 0) {
            text_ += "[]";
            return;
        }
        NewLine(depth);
        text_ += '[';
        for (size_t i = 0; i < size; ++i) {
            if (i > 0) text_ += ',';
            NewLine(depth + 1);
            value(i, depth + 1);
            if (text_.size() >= kPiece) Flush();
        }
        NewLine(depth);
        text_ += ']';
    }

    template <size_t N>
    void Reals(int depth, const std::array<double, N>& values) {
        Array(depth, N, [&](size_t i, int) { Real(values[i]); });
    }

    // An object that starts where the array put it and closes at `depth`.
    template <typename Members>
    void Object(int depth, Members members) {
        text_ += '{';
        members(depth + 1);
        NewLine(depth);
        text_ += '}';
    }

    void Wave(int depth, const WaveEntry& wave) {
        Object(depth, [&](int in) {
            Member(in, "Wave_Cent");
            Int(wave.cent);
            text_ += ',';
            Member(in, "Wave_ExtName");
            Text(wave.extension);
            text_ += ',';
            Member(in, "Wave_FileName");
            Text(wave.title);
            text_ += ',';
            Member(in, "Wave_HPitch");
            Int(wave.highPitch);
            text_ += ',';
            Member(in, "Wave_Key");
            Int(wave.key);
            text_ += ',';
            Member(in, "Wave_LPitch");
            Int(wave.lowPitch);
            text_ += ',';
            Member(in, "Wave_SampleRate");
            Int(wave.sampleRate);
        });
    }

    // An instrument or a drum; only instruments have `vibrato`.
    template <typename Entry>
    void TableEntry(int depth, const Entry& entry, const std::array<double, 3>* vibrato) {
        Object(depth, [&](int in) {
            Member(in, "Instrument_Enable");
            Int(entry.enabled ? 1 : 0);
            text_ += ',';
            Member(in, "Instrument_Expand");
            Int(entry.expanded ? 1 : 0);
            text_ += ',';
            Member(in, "Instrument_Index");
            Int(entry.index);
            text_ += ',';
            if (vibrato != nullptr) {
                Member(in, "Vibrato");
                Reals(in, *vibrato);
                text_ += ',';
            }
            Member(in, "VolumeEnvelop");
            Reals(in, entry.envelope);
            text_ += ',';
            Member(in, "WaveInfo");
            Array(in, entry.samples.size(), [&](size_t i, int at) { Wave(at, entry.samples[i]); });
        });
    }

    Sink sink_;
    std::unique_ptr<Json::StreamWriter> quoter_;
    std::ostringstream quoted_;
    std::string text_;
    bool ok_ = true;
};

}  // namespace

int32_t ReadWaveTableJsonText(const QByteArray& text, const QString& baseFolder, const QString& fileName,
                              Prompt* prompt, WaveTableDb* db) {
    if (db == nullptr) return 0;
    Json::Value root;
    std::string errors;
    const E_JsonParse parse = ParseJsonText(std::string_view(text.constData(), static_cast<size_t>(text.size())), &root,
                                            &errors, {.stackLimit = kMaxJsonNesting});
    if (parse == E_JsonParse::TooDeep)
        errors = "A value is nested deeper than " + std::to_string(kMaxJsonNesting) + " levels.";
    if (parse != E_JsonParse::Parsed) {
        ShowException(
            prompt,
            QStringLiteral("Exception to parse json data.\r\nFile:%1\r\n%2").arg(fileName, QString::fromUtf8(errors)));
        return 0;
    }
    // Read into a table of our own: a read that fails part-way leaves the caller's table whole.
    WaveTableDb read;
    try {
        ReadDocument(root, baseFolder, &read);
    } catch (const std::exception& e) {
        ShowException(prompt, QStringLiteral("Exception to parse json data.\r\n%1").arg(QString::fromUtf8(e.what())));
        return 0;
    }
    // The file is taken as it is, but a record the text and the build can't hold is said at once,
    // not first when the table is saved, shown as text or built.
    const QStringList outside = RecordsOutOfRange(read);
    if (!outside.isEmpty() && prompt != nullptr)
        prompt->Show(
            QStringLiteral("%1: %2 %3 an index outside %4 to %5 (drums %6 to %7). The table can't be saved, "
                           "shown as text or built until each is moved to a free index or deleted.")
                .arg(fileName, outside.join(QStringLiteral(", ")), QLatin1String(outside.size() == 1 ? "has" : "have"))
                .arg(kIndexRanges.instrumentMin)
                .arg(kIndexRanges.instrumentMax)
                .arg(kIndexRanges.drumMin)
                .arg(kIndexRanges.drumMax),
            QStringLiteral("MIDI Wave Table"), PLUGIN_LEVEL_WARNING);
    *db = std::move(read);
    return 1;
}

int32_t ReadWaveTableJson(const QString& path, Prompt* prompt, WaveTableDb* db) {
    std::string bytes, why;
    if (!platform::ReadRegularFile(path.toStdString(), &bytes, &why)) {
        // A missing file is no table and no news; anything else there that cannot be read is.
        if (errno != ENOENT)
            ShowException(
                prompt,
                QStringLiteral("Can't read the wave table file %1: %2.").arg(path, QString::fromStdString(why)));
        return 0;
    }
    return ReadWaveTableJsonText(QByteArray::fromStdString(bytes), FolderOf(path), path, prompt, db);
}

QByteArray WaveTableJsonText(const WaveTableDb& db, const QString& baseFolder) {
    QByteArray text;
    DocumentWriter([&](const std::string& piece) {
        text.append(piece.data(), static_cast<qsizetype>(piece.size()));
        return true;
    }).Write(db, baseFolder);
    return text;
}

int32_t WriteWaveTableJson(const WaveTableDb& db, const QString& path, QString* why) {
    platform::SafeReplace out(path.toStdString());
    const bool written = out.Ok() && DocumentWriter([&](const std::string& piece) {
                                         return out.Write(piece.data(), piece.size());
                                     }).Write(db, FolderOf(path));
    if (written && out.Commit()) return 1;
    if (why) *why = QString::fromStdString(out.Error());
    return 0;
}

}  // namespace wavetable
