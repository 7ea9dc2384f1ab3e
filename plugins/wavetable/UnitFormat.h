// The printf forms of property values. A template's "UnitFormat" is applied only when it holds
// exactly one conversion that fits its unit type (flags, width and precision allowed, "%%" as
// often as wanted); anything else would let a hand-edited template crash the plug-in.
//
//   FormatUnitValue("%.2f", "Float", 1.5)  -> "1.50"
//   UnitFormatFits("%s%s", "Float")        -> false   (ShippedUnitFormat("Float") == "%.2f")
#pragma once

#include <QString>

namespace wavetable {

// True when the format holds one conversion of the unit type's kind: Float a, e, f, g (either
// case), Integer d or i, Pitch, MiddleC and String s. Unit types without a form never fit.
bool UnitFormatFits(const QString& format, const QString& unitType);

// The form the shipped template gives a unit type ("%.2f", "%d", "%s"); empty for other types.
QString ShippedUnitFormat(const QString& unitType);

// The value in a format that fits the type: Float as a double, Integer truncated to an int. A
// format that does not fit gives the shipped form's text.
QString FormatUnitValue(const QString& format, const QString& unitType, double value);

// A text in a "%s" form (Pitch, MiddleC, String); the text itself when the format does not fit.
QString FormatUnitText(const QString& format, const QString& unitType, const QString& text);

}  // namespace wavetable
