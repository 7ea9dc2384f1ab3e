/*
 * Reads the property template, a JSON document, into the property definitions, the supported ids,
 * the default notes of a new sample and the layout flag. Load and LoadText both empty the
 * definitions and the supported ids and then pass the text to ReadDocument. ReadDocument parses
 * the text, fills the fields and reports each problem through the prompt, if there is one. The
 * default notes and the layout flag are not reset here, so a later document only replaces what it
 * sets. Find, FindPropertyDef and IsSupported then answer lookups by scanning these vectors in
 * order.
 */
#include "PropertyTemplate.h"

#include "SharedFunctions.h"
#include "UnitFormat.h"
#include "WaveTableDb.h"
#include "common/JsonText.h"
#include "platform/SafeReplace.h"

#include <json/json.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>

namespace wavetable {

namespace {

// A null value reads as an empty string. A value jsoncpp cannot turn into text throws, and
// ReadDocument's catch reports it.
QString Text(const Json::Value& value) { return QString::fromUtf8(value.asString()); }

// Each definition key, read into its field.
struct DefKey {
    const char* key;
    QString PropertyDef::*field;
};
constexpr DefKey kDefKeys[] = {
    {"Name", &PropertyDef::name},           {"Shorthand", &PropertyDef::shorthand},
    {"UnitType", &PropertyDef::unitType},   {"UnitFormat", &PropertyDef::unitFormat},
    {"UnitRange", &PropertyDef::unitRange}, {"ControlMode", &PropertyDef::controlMode},
    {"Explain", &PropertyDef::explain},
};

}  // namespace

void PropertyTemplate::Load(const QString& path, Prompt* prompt) {
    definitions_.clear();
    supported_.clear();
    // A missing file is written from the shipped text and then read back from disk. Only a failed
    // write falls back to reading the shipped bytes straight from memory.
    if (!QFileInfo::exists(path)) {
        const QByteArray shipped = ShippedTemplateText();
        // A folder we may not write into is no error: the shipped text is read as it is.
        if (!platform::ReplaceFile(path.toStdString(), shipped.constData(), static_cast<size_t>(shipped.size()))) {
            ReadDocument(shipped, prompt);
            return;
        }
    }
    QFile file(path);
    QByteArray text;
    // A file that cannot be opened gives empty text to ReadDocument, which then does its usual
    // parse reporting.
    if (file.open(QIODevice::ReadOnly)) text = file.readAll();
    ReadDocument(text, prompt);
}

void PropertyTemplate::LoadText(const QByteArray& text, Prompt* prompt) {
    definitions_.clear();
    supported_.clear();
    ReadDocument(text, prompt);
}

void PropertyTemplate::ReadDocument(const QByteArray& text, Prompt* prompt) {
    // With a null prompt, every message is dropped and loading goes on silently.
    auto show = [prompt](const QString& message, const char* title, int32_t icon) {
        if (prompt != nullptr) prompt->Show(message, QString::fromLatin1(title), icon);
    };
    Json::Value root;
    std::string errors;
    // A parse failure returns before any field is touched, so the layout flag and the default
    // notes keep their earlier values.
    if (ParseJsonText(std::string_view(text.constData(), static_cast<size_t>(text.size())), &root, &errors) !=
        E_JsonParse::Parsed) {
        show(QStringLiteral("Exception to parse json data.\r\n%1").arg(QString::fromUtf8(errors)), "Exception",
             PLUGIN_LEVEL_ERROR);
        return;
    }
    try {
        const Json::Value& all = root["AllProperty"];
        QStringList badFormats;
        // When "AllProperty" is missing or is not an array, no definitions are loaded and no
        // message is shown.
        if (all.isArray()) {
            for (const Json::Value& element : all) {
                PropertyDef def;
                def.id = element["ID"].asInt();
                for (const DefKey& key : kDefKeys) def.*key.field = Text(element[key.key]);
                // For a "String" row, the range text holds its options. For example, "Off,On"
                // gives option 0 "Off" and option 1 "On".
                if (def.unitType == QLatin1String("String")) SplitString(def.unitRange, u',', &def.options);
                const QString shipped = ShippedUnitFormat(def.unitType);
                // Only types that have a shipped format are checked. A format that does not fit is
                // replaced, and all such replacements are reported together in one warning.
                if (!shipped.isEmpty() && !UnitFormatFits(def.unitFormat, def.unitType)) {
                    badFormats.append(QStringLiteral("Property %1 (%2): \"%3\" is replaced by \"%4\".")
                                          .arg(def.id)
                                          .arg(def.name, def.unitFormat, shipped));
                    def.unitFormat = shipped;
                }
                definitions_.push_back(def);
            }
        }
        if (!badFormats.isEmpty()) {
            show(QStringLiteral("Unsupported UnitFormat:\r\n") + badFormats.join(QStringLiteral("\r\n")),
                 "Unsupported Unit Format", PLUGIN_LEVEL_WARNING);
        }

        QStringList parts;
        SplitString(Text(root["SupportProperty"]), u',', &parts);
        QString unsupported;
        for (const QString& part : parts) {
            // Empty parts, as in "1,,2" or a trailing comma, are skipped without a message.
            if (part.isEmpty()) continue;
            const int32_t id = LeadingInt(part);
            // Ids out of range are gathered into one warning. For example, "1,20,30" keeps 1 and
            // reports "Unsupported Property ID: 20, 30".
            if (id < kFirstPropertyId || id > kLastPropertyId) {
                unsupported += unsupported.isEmpty() ? QStringLiteral("Unsupported Property ID: %1").arg(id)
                                                     : QStringLiteral(", %1").arg(id);
            } else {
                supported_.push_back(id);
            }
        }
        if (!unsupported.isEmpty()) show(unsupported, "Unsupported Property ID", PLUGIN_LEVEL_WARNING);

        const Json::Value& defaults = root["DefaultWavInfo"];
        if (defaults.isArray()) {
            for (const Json::Value& element : defaults) {
                // Each element overwrites the previous one, so the last element wins. An empty
                // array leaves the earlier notes in place.
                defaultNotes_.key = NoteNameToIndex(Text(element["Wave_Key"]));
                defaultNotes_.lowPitch = NoteNameToIndex(Text(element["Wave_LPitch"]));
                defaultNotes_.highPitch = NoteNameToIndex(Text(element["Wave_HPitch"]));
            }
        }
        // A missing key reads as "0", which gives a flag of 0.
        storeLayout_ = LeadingInt(Text(root.get("StorePropertyWidth", "0")));
    } catch (const std::exception& e) {
        show(QStringLiteral("Exception to parse json data.\r\n%1").arg(QString::fromUtf8(e.what())), "Exception",
             PLUGIN_LEVEL_ERROR);
    }
}

// This is a linear scan that returns the first matching id. The pointer is invalid after the next
// Load or LoadText, because both clear the vector.
const PropertyDef* PropertyTemplate::Find(int32_t id) const {
    for (const PropertyDef& def : definitions_) {
        if (def.id == id) return &def;
    }
    return nullptr;
}

bool PropertyTemplate::FindPropertyDef(int32_t id, PropertyDef* out) const {
    const PropertyDef* def = Find(id);
    if (def == nullptr) return false;
    if (out != nullptr) *out = *def;
    return true;
}

bool PropertyTemplate::IsSupported(int32_t id) const {
    // An id listed twice makes no difference here.
    return std::find(supported_.begin(), supported_.end(), id) != supported_.end();
}

}  // namespace wavetable
