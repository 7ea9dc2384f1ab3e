/*
 * Checks a printf form against a unit type before it reaches QString::asprintf. The form must hold
 * exactly one conversion, and the type's row must list its letter; otherwise the row's shipped
 * form or the bare text is used. FindKind picks the row, OnlyConversion parses the form, and each
 * Format function passes the argument type its row implies.
 */
#include "UnitFormat.h"

#include "SharedFunctions.h"

namespace wavetable {

namespace {

struct UnitKind {
    const char* unitType;
    const char* shippedFormat;
    const char* conversions;  // the conversion letters that fit the type
};

// Float passes a double, Integer an int, and the other three a string, so each row's letters must
// match what the Format functions pass.
constexpr UnitKind kUnitKinds[] = {
    {"Float", "%.2f", "aAeEfFgG"}, {"Integer", "%d", "di"}, {"Pitch", "%s", "s"},
    {"MiddleC", "%s", "s"},        {"String", "%s", "s"},
};

// The match is exact and case-sensitive. An unknown type gives nullptr, and then every fit check
// fails.
const UnitKind* FindKind(const QString& unitType) {
    for (const UnitKind& kind : kUnitKinds) {
        if (unitType == QLatin1String(kind.unitType)) return &kind;
    }
    return nullptr;
}

// Width and precision of more than three digits are refused: nobody needs them, and a huge
// field is a way to make the formatter fail.
constexpr int kMaxDigits = 3;

bool SkipDigits(const QString& format, qsizetype& i) {
    int digits = 0;
    // Only ASCII digits count, because isDigit also accepts digits of other scripts. "%1000d" is
    // refused at its fourth digit.
    while (i < format.size() && format[i].isDigit() && format[i].unicode() < 128) {
        ++i;
        if (++digits > kMaxDigits) return false;
    }
    return true;
}

// The conversion letter of the one conversion, or 0 when there is not exactly one well-formed one.
char16_t OnlyConversion(const QString& format) {
    char16_t found = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') continue;
        ++i;
        // "%%" prints a percent sign; this continue and the loop's own step skip both characters.
        if (i < format.size() && format[i] == u'%') continue;
        while (i < format.size() && QStringView(u"-+ #0").contains(format[i])) ++i;
        if (!SkipDigits(format, i)) return 0;
        if (i < format.size() && format[i] == u'.') {
            ++i;
            if (!SkipDigits(format, i)) return 0;
        }
        // A form that ends after "%" or its flags fails, and so does a second conversion. A length
        // modifier is taken as the letter: "%ld" yields 'l', which no row lists.
        if (i >= format.size() || found != 0) return 0;
        found = format[i].unicode();
        if (found == 0) return 0;
    }
    return found;
}

}  // namespace

bool UnitFormatFits(const QString& format, const QString& unitType) {
    const UnitKind* kind = FindKind(unitType);
    if (kind == nullptr) return false;
    const char16_t conversion = OnlyConversion(format);
    // Letters above 127 are refused before the narrowing cast below, so a non-ASCII letter cannot
    // match through truncation.
    if (conversion == 0 || conversion > 127) return false;
    for (const char* c = kind->conversions; *c; ++c) {
        if (*c == static_cast<char>(conversion)) return true;
    }
    return false;
}

QString ShippedUnitFormat(const QString& unitType) {
    const UnitKind* kind = FindKind(unitType);
    return kind != nullptr ? QString::fromLatin1(kind->shippedFormat) : QString();
}

QString FormatUnitValue(const QString& format, const QString& unitType, double value) {
    const QString used = UnitFormatFits(format, unitType) ? format : ShippedUnitFormat(unitType);
    const QByteArray form = used.toUtf8();
    if (unitType == QLatin1String("Float")) return QString::asprintf(form.constData(), value);
    if (unitType == QLatin1String("Integer")) return QString::asprintf(form.constData(), TruncateToInt(value));
    // Pitch, MiddleC and String ignore the format here and give the plain number.
    return QString::number(value);
}

QString FormatUnitText(const QString& format, const QString& unitType, const QString& text) {
    // Only the "%s" types take a text, and a form that fits them holds exactly one s, so exactly
    // one UTF-8 pointer is passed. Float and Integer texts come back unchanged.
    if (!UnitFormatFits(format, unitType) || ShippedUnitFormat(unitType) != QLatin1String("%s")) return text;
    return QString::asprintf(format.toUtf8().constData(), text.toUtf8().constData());
}

}  // namespace wavetable
