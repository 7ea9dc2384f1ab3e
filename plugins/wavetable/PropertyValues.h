// Property values between the grid and the wave table: what a grid row shows for a stored value,
// whether a typed or chosen text is acceptable, storing it into the selected record and reading
// the stored value back when an edit is refused.
//
//   QString normal, error;
//   if (ValidatePropertyValue(tpl, "300", &normal, &error, kPropAttack)) ...
//   // error == "The value range is 0.00 ~ 255.00"
//   PropertySelection sel{&db.instruments[0], nullptr};
//   StorePropertyValue(tpl, &db, sel, kPropKey, "piano_c4", "C5");   // the sample titled piano_c4
#pragma once

#include "PropertyTemplate.h"
#include "WaveTableDb.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace wavetable {

// Splits a "min,max" or "min~max" range (blanks around it ignored); false when it does not match.
bool ParseRange(const QString& text, double* min, double* max);

// A number typed into the grid: the whole text (blanks around it allowed) must be the number;
// false for "abc", "1x", "", "nan" or "inf".
bool ParseWholeReal(const QString& text, double* value);
bool ParseWholeInteger(const QString& text, int32_t* value);

// What one grid row shows for a stored value.
struct PropertyView {
    QString text;           // the value as shown
    QStringList options;    // choices of a drop-down row
    bool editable = false;  // typed in ("Edit") rather than chosen
    QString description;
    int32_t id = 0;
};

// The grid row of a definition and a stored value.
PropertyView SetupPropertyValue(double value, const PropertyDef& def);

// The record the grid shows: an instrument, a drum, or neither (the global page).
struct PropertySelection {
    InstrumentEntry* instrument = nullptr;
    DrumEntry* drum = nullptr;
};

// True when the text is acceptable for the property; `normalised` gets the formatted number of a
// "Float" or "Integer" (empty otherwise), `error` the reason of a refusal.
bool ValidatePropertyValue(const PropertyTemplate& tpl, const QString& text, QString* normalised, QString* error,
                           int32_t id);

// The same rules for a value the table already holds (read from a file, typed into a sample list,
// brought back from the .idt text): a number of an "Edit" or "Integer" row within its range (an
// Integer row's value truncated), a note, Middle C or option one the row offers. True when the
// grid would take it; `shown` gets the value as the row shows it (a bare number for a note or
// option that has no name), `error` the grid's refusal. Rows the grid checks no value of pass.
bool CheckHeldValue(const PropertyTemplate& tpl, int32_t id, double value, QString* shown, QString* error);

// Stores an accepted text: into the selected drum or instrument (a sample's values into the sample
// titled `group`), else into a global setting. False when nothing was stored.
bool StorePropertyValue(const PropertyTemplate& tpl, WaveTableDb* db, const PropertySelection& selection, int32_t id,
                        const QString& group, const QString& text);

// The stored value of a record's property as the grid shows it; false when there is none (the
// global settings are not read back).
bool GetStoredPropertyValue(const PropertyTemplate& tpl, const PropertySelection& selection, int32_t id,
                            const QString& group, QString* text);

}  // namespace wavetable
