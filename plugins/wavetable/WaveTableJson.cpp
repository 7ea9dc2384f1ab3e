#include "WaveTableJson.h"

#include "DualPath.h"
#include "SearchPath.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <json/json.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include <memory>
#include <sstream>
#include <stdexcept>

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
    if (!array.isNull() && !array.isArray()) throw std::runtime_error(std::string("\"") + member + "\" is not an array");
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

Json::Value WaveArray(const std::vector<WaveEntry>& waves) {
    Json::Value array(Json::arrayValue);
    for (const WaveEntry& wave : waves) {
        Json::Value object(Json::objectValue);
        object["Wave_FileName"] = wave.title.toUtf8().toStdString();
        object["Wave_ExtName"] = wave.extension.toUtf8().toStdString();
        object["Wave_Key"] = wave.key;
        object["Wave_Cent"] = wave.cent;
        object["Wave_LPitch"] = wave.lowPitch;
        object["Wave_HPitch"] = wave.highPitch;
        object["Wave_SampleRate"] = wave.sampleRate;
        array.append(object);
    }
    return array;
}

template <size_t N>
Json::Value RealArray(const std::array<double, N>& values) {
    Json::Value array(Json::arrayValue);
    for (double value : values) array.append(value);
    return array;
}

// The writer prints reals with 17 digits (0.1 as 0.10000000000000001); each real of the text is
// put in its shortest form that reads back as the same double, keeping the writer's ".0" on whole
// numbers. Integers and texts stay as they are.
std::string ShortestReals(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size()) out += text[++i];
            else if (c == '"') inString = false;
            ++i;
            continue;
        }
        if (c == '"') inString = true;
        if (c != '-' && (c < '0' || c > '9')) {
            out += c;
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) != nullptr) ++end;
        const std::string token = text.substr(i, end - i);
        double value = 0;
        const auto [parsedEnd, parseError] = std::from_chars(token.data(), token.data() + token.size(), value);
        char digits[32];
        const auto [digitsEnd, printError] = std::to_chars(digits, digits + sizeof digits, value);
        const bool real = token.find_first_of(".eE") != std::string::npos;
        if (!real || parseError != std::errc() || parsedEnd != token.data() + token.size() || printError != std::errc()) {
            out += token;
        } else {
            std::string shortest(digits, digitsEnd);
            if (shortest.find_first_of(".eE") == std::string::npos) shortest += ".0";
            out += shortest;
        }
        i = end;
    }
    return out;
}

template <typename Entry>
Json::Value EntryObject(const Entry& entry) {
    Json::Value object(Json::objectValue);
    object["Instrument_Index"] = entry.index;
    object["Instrument_Enable"] = entry.enabled ? 1 : 0;
    object["Instrument_Expand"] = entry.expanded ? 1 : 0;
    object["VolumeEnvelop"] = RealArray(entry.envelope);
    object["WaveInfo"] = WaveArray(entry.samples);
    return object;
}

}  // namespace

int32_t ReadWaveTableJsonText(const QByteArray& text, const QString& baseFolder, const QString& fileName,
                              Prompt* prompt, WaveTableDb* db) {
    if (db == nullptr) return 0;
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kMaxJsonNesting;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.constData(), text.constData() + text.size(), &root, &errors);
    } catch (const Json::Exception&) {
        // The parser throws only when a value lies deeper than its stack limit.
        errors = "A value is nested deeper than " + std::to_string(kMaxJsonNesting) + " levels.";
    }
    if (!parsed) {
        ShowException(prompt, QStringLiteral("Exception to parse json data.\r\nFile:%1\r\n%2")
                                  .arg(fileName, QString::fromUtf8(errors)));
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
    *db = std::move(read);
    return 1;
}

int32_t ReadWaveTableJson(const QString& path, Prompt* prompt, WaveTableDb* db) {
    std::string bytes, why;
    if (!platform::ReadRegularFile(path.toStdString(), &bytes, &why)) {
        // A missing file is no table and no news; anything else there that cannot be read is.
        if (errno != ENOENT)
            ShowException(prompt, QStringLiteral("Can't read the wave table file %1: %2.").arg(path, QString::fromStdString(why)));
        return 0;
    }
    return ReadWaveTableJsonText(QByteArray::fromStdString(bytes), FolderOf(path), path, prompt, db);
}

QByteArray WaveTableJsonText(const WaveTableDb& db, const QString& baseFolder) {
    Json::Value root(Json::objectValue);
    root["Instruments_Expand"] = db.instrumentsExpanded ? 1 : 0;
    root["Drums_Expand"] = db.drumsExpanded ? 1 : 0;
    Json::Value instruments(Json::arrayValue);
    for (const InstrumentEntry& entry : db.instruments) {
        Json::Value object = EntryObject(entry);
        object["Vibrato"] = RealArray(entry.vibrato);
        instruments.append(object);
    }
    root["IDT_Instruments"] = instruments;
    Json::Value drums(Json::arrayValue);
    for (const DrumEntry& entry : db.drums) drums.append(EntryObject(entry));
    root["IDT_Drums"] = drums;
    Json::Value dirs(Json::arrayValue);
    for (const QString& dir : db.searchDirs) dirs.append(MakeDualPath(dir, baseFolder).toUtf8().toStdString());
    root["IDT_SearchPath"] = dirs;
    root["IDT_Content"] = RealArray(db.settingValues);
    Json::StreamWriterBuilder builder;
    const std::string text = ShortestReals(Json::writeString(builder, root));
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

int32_t WriteWaveTableJson(const WaveTableDb& db, const QString& path) {
    const QByteArray text = WaveTableJsonText(db, FolderOf(path));
    return platform::ReplaceFile(path.toStdString(), text.constData(), static_cast<size_t>(text.size())) ? 1 : 0;
}

}  // namespace wavetable
