/*
 * Converts between the numbers the wave table stores and the text a grid row shows or accepts. All
 * decisions depend on the row's definition, found by id through PropertyTemplate::Find, and on its
 * unit type and control mode strings. SetupPropertyValue builds the view of a row.
 * ValidatePropertyValue checks typed or chosen text by type and range. CheckHeldValue formats a
 * stored number into the row's text and applies the same checks, reusing ValidatePropertyValue for
 * choice rows. StorePropertyValue writes text into the selected drum or instrument, or else into a
 * global setting. GetStoredPropertyValue reads drum and instrument values back as text by the same
 * routing.
 */
#include "PropertyValues.h"

#include "NoteTables.h"
#include "SharedFunctions.h"
#include "UnitFormat.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/TextNumbers.h"

namespace wavetable {

namespace {

// Numbers are read the same in every locale, and a comma is never a group separator.
QLocale NumberLocale() {
    QLocale locale = QLocale::c();
    // Without this option, "1,5" would not be refused.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
}

// A range bound as the C library reads it; 0 when the text does not start with a number.
double RangeBound(const QString& text) { return LeadingReal(text.toUtf8().toStdString()); }

// The comparison is exact and case-sensitive, so "float" matches no type.
bool IsType(const PropertyDef& def, const char* type) { return def.unitType == QLatin1String(type); }

bool IsEdit(const PropertyDef& def) { return def.controlMode == QLatin1String("Edit"); }

// The rows whose value is a number checked against "UnitRange".
bool IsFloatRow(const PropertyDef& def) { return IsType(def, "Float") && IsEdit(def); }

// An Integer row is range-checked whatever its control mode, unlike a Float row, which must also
// be "Edit".
bool IsIntegerRow(const PropertyDef& def) { return IsType(def, "Integer"); }

// The range rule of a number row: the value (none when the text is no number of the row's kind)
// within "UnitRange", an Integer row's bounds truncated; `why` gets the refusal.
bool CheckNumber(const PropertyDef& def, std::optional<double> value, QString* why) {
    double min = 0, max = 0;
    if (!ParseRange(def.unitRange, &min, &max)) {
        *why = QStringLiteral("Not exist value range limit.");
        return false;
    }
    if (IsIntegerRow(def)) {
        min = TruncateToInt(min);
        max = TruncateToInt(max);
    }
    // The bounds are inclusive. A text that was not a number (an empty value) gets the range
    // message as well, not a parse message.
    if (value && *value >= min && *value <= max) return true;
    *why = QStringLiteral("The value range is %1 ~ %2")
               .arg(FormatUnitValue(def.unitFormat, def.unitType, min),
                    FormatUnitValue(def.unitFormat, def.unitType, max));
    return false;
}

// The text a held note, Middle C or option stands for: its name, or the bare number when it has
// none (nothing for a note that is not set).
QString HeldChoiceText(const PropertyDef& def, int32_t whole) {
    // A note that is not set (-1) has no name and gives empty text, which ValidatePropertyValue
    // then refuses as empty.
    if (IsType(def, "Pitch")) {
        const QString name = NoteIndexToName(whole);
        return name.isEmpty() && whole != -1 ? QString::number(whole) : name;
    }
    if (IsType(def, "MiddleC")) return QStringLiteral("C%1").arg(whole);
    // With options {"Off","On"}, 1 gives "On" and 5 gives "5". The "5" then fails the option
    // check.
    if (whole >= 0 && whole < def.options.size()) return def.options[whole];
    return QString::number(whole);
}

// The lists follow the order of the tables, so a drop-down position matches a table position.
QStringList AllNoteNames() {
    QStringList names;
    for (const NoteName& note : kNoteNames) names.append(QString::fromLatin1(note.name));
    return names;
}

QStringList MiddleCNames() {
    QStringList names;
    for (const MiddleCChoice& choice : kMiddleCChoices) names.append(QString::fromLatin1(choice.name));
    return names;
}

// The envelope (or vibrato) value a property id addresses in a record, or null.
template <size_t N>
double* ValueForId(std::array<double, N>& values, const std::array<int32_t, N>& ids, int32_t id) {
    // The first position whose id matches wins. The value and the id arrays are parallel.
    for (size_t i = 0; i < N; ++i) {
        if (ids[i] == id) return &values[i];
    }
    return nullptr;
}

template <typename Entry>
WaveEntry* SampleTitled(Entry& entry, const QString& title) {
    for (WaveEntry& sample : entry.samples) {
        if (sample.title == title) return &sample;
    }
    return nullptr;
}

// When the target is null or the text is not a number, the target is left unchanged and the result
// is false.
bool StoreReal(double* target, const QString& text) {
    double value = 0;
    if (target == nullptr || !ParseWholeReal(text, &value)) return false;
    *target = value;
    return true;
}

bool StoreInteger(int32_t* target, const QString& text) {
    double value = 0;
    if (target == nullptr || !ParseWholeReal(text, &value)) return false;
    *target = TruncateToInt(value);
    return true;
}

// Only the key, low pitch and high pitch ids map to a sample's note fields.
int32_t* NoteField(WaveEntry& sample, int32_t id) {
    switch (id) {
    case kPropKey: return &sample.key;
    case kPropLowPitch: return &sample.lowPitch;
    case kPropHighPitch: return &sample.highPitch;
    default: return nullptr;
    }
}

}  // namespace

bool ParseRange(const QString& text, double* min, double* max) {
    // Each bound is any one character followed by digits, '-' or '.', and the bounds are split by
    // '~' or ','. For example, "0,255" gives 0 and 255, and "-12~12" gives -12 and 12.
    static const QRegularExpression kRange(QStringLiteral("^(.[-\\d.]*)[~,](.[-\\d.]*)$"));
    const QRegularExpressionMatch match = kRange.match(text.trimmed());
    if (!match.hasMatch()) return false;
    if (min != nullptr) *min = RangeBound(match.captured(1));
    if (max != nullptr) *max = RangeBound(match.captured(2));
    return true;
}

bool ParseWholeReal(const QString& text, double* value) {
    bool ok = false;
    const double parsed = NumberLocale().toDouble(text.trimmed(), &ok);
    // NaN and infinities are refused even when they parse as numbers.
    ok = ok && std::isfinite(parsed);
    if (ok && value != nullptr) *value = parsed;
    return ok;
}

bool ParseWholeInteger(const QString& text, int32_t* value) {
    bool ok = false;
    // An integer parse refuses "1.5" and values that do not fit an int.
    const int parsed = NumberLocale().toInt(text.trimmed(), &ok);
    if (ok && value != nullptr) *value = parsed;
    return ok;
}

// A Float or Integer row whose mode is not "Edit" gets neither text nor options. A String value
// outside the options leaves the text empty.
PropertyView SetupPropertyValue(double value, const PropertyDef& def) {
    PropertyView view;
    const int32_t whole = TruncateToInt(value);
    if (IsType(def, "Float") && IsEdit(def)) {
        view.text = FormatUnitValue(def.unitFormat, def.unitType, value);
    } else if (IsType(def, "Integer") && IsEdit(def)) {
        view.text = FormatUnitValue(def.unitFormat, def.unitType, whole);
    } else if (IsType(def, "Pitch")) {
        view.options = AllNoteNames();
        view.text = NoteIndexToName(whole);
    } else if (IsType(def, "MiddleC")) {
        view.options = MiddleCNames();
        view.text = MiddleCName(whole);
    } else if (IsType(def, "String")) {
        view.options = def.options;
        if (whole >= 0 && whole < def.options.size()) view.text = def.options[whole];
    }
    view.editable = IsEdit(def);
    view.description = def.explain;
    view.id = def.id;
    return view;
}

bool ValidatePropertyValue(const PropertyTemplate& tpl, const QString& text, QString* normalised, QString* error,
                           int32_t id) {
    QString normal, why;
    bool accepted = false;
    const PropertyDef* def = tpl.Find(id);
    // The checks run in order: empty text, text longer than 10 characters (so "12345678901" is
    // refused), unknown id, then the type rules.
    if (text.isEmpty()) {
        why = QStringLiteral("The value string is empty.");
    } else if (text.size() > 10) {
        why = QStringLiteral("The value string is too bigger.");
    } else if (def == nullptr) {
        why = QStringLiteral("Unknown property type id(%1).").arg(id);
    } else if (IsFloatRow(*def) || IsIntegerRow(*def)) {
        std::optional<double> value;
        if (IsIntegerRow(*def)) {
            int32_t whole = 0;
            // Integer rows read only whole numbers, so "1.5" reaches CheckNumber as no value and
            // gets the range message.
            if (ParseWholeInteger(text, &whole)) value = whole;
        } else {
            double real = 0;
            if (ParseWholeReal(text, &real)) value = real;
        }
        accepted = CheckNumber(*def, value, &why);
        if (accepted) normal = FormatUnitValue(def->unitFormat, def->unitType, *value);
    } else if (IsType(*def, "Pitch")) {
        accepted = NoteNameToIndex(text) >= 0;
    } else if (IsType(*def, "MiddleC")) {
        accepted = MiddleCNameToOctave(text) != kNoMiddleC;
    } else if (IsType(*def, "String")) {
        // The option text must match exactly, including letter case.
        accepted = def->options.contains(text);
    }
    // This catches refused choices and unknown unit types, which set no reason of their own.
    if (!accepted && why.isEmpty()) why = QStringLiteral("Unexception value checking.");
    if (normalised != nullptr) *normalised = normal;
    if (error != nullptr) *error = accepted ? QString() : why;
    return accepted;
}

bool CheckHeldValue(const PropertyTemplate& tpl, int32_t id, double value, QString* shown, QString* error) {
    const PropertyDef* def = tpl.Find(id);
    QString text, why;
    bool accepted = true;
    // An unknown id, or a type matched by neither branch, passes with empty shown text.
    if (def == nullptr) {
        // No row shows it: nothing to hold it to.
    } else if (IsFloatRow(*def) || IsIntegerRow(*def)) {
        // An Integer row's value is truncated before both formatting and the range check, so the
        // shown text is exactly the value that was checked.
        const double number = IsIntegerRow(*def) ? TruncateToInt(value) : value;
        text = FormatUnitValue(def->unitFormat, def->unitType, number);
        accepted = CheckNumber(*def, number, &why);
    } else if (IsType(*def, "Pitch") || IsType(*def, "MiddleC") || IsType(*def, "String")) {
        text = HeldChoiceText(*def, TruncateToInt(value));
        accepted = ValidatePropertyValue(tpl, text, nullptr, &why, id);
    }
    if (shown != nullptr) *shown = text;
    if (error != nullptr) *error = accepted ? QString() : why;
    return accepted;
}

bool StorePropertyValue(const PropertyTemplate& tpl, WaveTableDb* db, const PropertySelection& selection, int32_t id,
                        const QString& group, const QString& text) {
    // A drum selection takes precedence over an instrument. Envelope ids are tried before sample
    // values.
    if (DrumEntry* drum = selection.drum) {
        if (double* value = ValueForId(drum->envelope, drum->envelopeIds, id)) return StoreReal(value, text);
        WaveEntry* sample = SampleTitled(*drum, group);
        // For a drum, the sample id property addresses the sample rate of the sample titled
        // `group`.
        if (sample != nullptr && id == drum->sampleId) return StoreInteger(&sample->sampleRate, text);
        return false;
    }
    if (InstrumentEntry* instrument = selection.instrument) {
        if (double* value = ValueForId(instrument->envelope, instrument->envelopeIds, id))
            return StoreReal(value, text);
        if (double* value = ValueForId(instrument->vibrato, instrument->vibratoIds, id)) return StoreReal(value, text);
        WaveEntry* sample = SampleTitled(*instrument, group);
        if (sample == nullptr) return false;
        if (int32_t* note = NoteField(*sample, id)) {
            *note = NoteNameToIndex(text);
            return true;
        }
        if (id == kPropCent) return StoreInteger(&sample->cent, text);
        return false;
    }
    if (db == nullptr) return false;
    const auto slot = std::find(db->settingIds.begin(), db->settingIds.end(), id);
    if (slot == db->settingIds.end()) return false;
    // The setting ids and setting values are parallel vectors, matched by position.
    double& value = db->settingValues[static_cast<size_t>(slot - db->settingIds.begin())];
    if (id == kPropMiddleC) {
        // Only a Middle C name is stored; anything else would leave a value with no name.
        const int32_t octave = MiddleCNameToOctave(text);
        if (octave == kNoMiddleC) return false;
        value = octave;
        return true;
    }
    const PropertyDef* def = tpl.Find(id);
    // Any other global setting is stored only when it is a String row, as its option index. For
    // example, options {"Off","On"} and "On" store 1.0.
    if (def == nullptr || !IsType(*def, "String")) return false;
    const qsizetype option = def->options.indexOf(text);
    if (option < 0) return false;
    value = static_cast<double>(option);
    return true;
}

bool GetStoredPropertyValue(const PropertyTemplate& tpl, const PropertySelection& selection, int32_t id,
                            const QString& group, QString* text) {
    const PropertyDef* def = tpl.Find(id);
    if (def == nullptr || text == nullptr) return false;
    // Every value is shown in the row's unit format, except notes, which are shown by name.
    auto formatted = [def, text](double value) {
        *text = FormatUnitValue(def->unitFormat, def->unitType, value);
        return true;
    };
    if (DrumEntry* drum = selection.drum) {
        if (double* value = ValueForId(drum->envelope, drum->envelopeIds, id)) return formatted(*value);
        WaveEntry* sample = SampleTitled(*drum, group);
        if (sample != nullptr && id == drum->sampleId) return formatted(sample->sampleRate);
        return false;
    }
    if (InstrumentEntry* instrument = selection.instrument) {
        if (double* value = ValueForId(instrument->envelope, instrument->envelopeIds, id)) return formatted(*value);
        if (double* value = ValueForId(instrument->vibrato, instrument->vibratoIds, id)) return formatted(*value);
        WaveEntry* sample = SampleTitled(*instrument, group);
        if (sample == nullptr) return false;
        if (int32_t* note = NoteField(*sample, id)) {
            *text = NoteIndexToName(*note);
            return true;
        }
        if (id == kPropCent) return formatted(sample->cent);
        return false;
    }
    // Global settings are never read back, so with no record selected the result is false.
    return false;
}

}  // namespace wavetable
