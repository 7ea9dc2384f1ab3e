// The property template: which values of the wave table the page shows, under which names, units
// and ranges, and which short names the .idt text uses. It is a JSON document beside the plug-in
// ("wavetabler.json"); a missing one is written from the copy compiled into the plug-in.
//
//   {
//     "StorePropertyWidth" : "1",                      -- keep pane and column widths
//     "DefaultWavInfo" : [ { "Wave_Key" : "C4", "Wave_LPitch" : "C4", "Wave_HPitch" : "C4" } ],
//     "SupportProperty" : "1,2,3,4,5,6,7,8,9,10,11,12,13,16",
//     "AllProperty" : [ { "ID" : 1, "Name" : "Attack (second)", "Shorthand" : "A", "UnitType" : "Float",
//                         "UnitFormat" : "%.2f", "UnitRange" : "0,255", "ControlMode" : "Edit",
//                         "Explain" : "..." }, ... ]
//   }
//
//   PropertyTemplate tpl;
//   tpl.Load(pluginFolder + "/wavetabler.json", &prompt);   // problems go to message boxes
//   PropertyDef attack;
//   if (tpl.FindPropertyDef(kPropAttack, &attack) && tpl.IsSupported(kPropAttack)) ...
#pragma once

#include "HostLog.h"
#include "NoteTables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace wavetable {

// One element of "AllProperty". A missing key reads as 0 or empty.
struct PropertyDef {
    int32_t id = 0;
    QString name;
    QString shorthand;    // keyword in the .idt text
    QString unitType;     // "Float", "Integer", "Pitch", "MiddleC" or "String"
    QString unitFormat;   // printf form of one value; a form that does not fit the type is replaced
    QString unitRange;    // "min,max" (or "min~max"), or the options of a "String"
    QString controlMode;  // "Edit" or "Combobox"
    QString explain;
    QStringList options;  // "String" only: option i stands for the value i
};

// The template text compiled into the plug-in: the shipped wavetabler.json, byte for byte.
QByteArray ShippedTemplateText();

class PropertyTemplate {
public:
    // Reads the template file, writing it from the shipped text first when it is missing (and
    // reading the shipped text itself when it cannot be written). Parse and type errors, ids
    // outside 1..16 and unusable unit formats are shown through `prompt`; whatever was read
    // before an error stays.
    void Load(const QString& path, Prompt* prompt);

    // The same from a text in memory.
    void LoadText(const QByteArray& text, Prompt* prompt);

    // A copy of the first definition with the id; false when there is none.
    bool FindPropertyDef(int32_t id, PropertyDef* out) const;
    // The definition with the id, or null.
    const PropertyDef* Find(int32_t id) const;
    // Listed in "SupportProperty".
    bool IsSupported(int32_t id) const;

    const std::vector<PropertyDef>& Definitions() const { return definitions_; }
    const std::vector<int32_t>& SupportedIds() const { return supported_; }
    // The notes of a new sample ("DefaultWavInfo"; 60, 60, 60 until a template names others).
    const DefaultNotes& DefaultSampleNotes() const { return defaultNotes_; }
    // "StorePropertyWidth": 1 keeps pane and column widths in the layout file.
    int32_t StoreLayoutFlag() const { return storeLayout_; }

private:
    void ReadDocument(const QByteArray& text, Prompt* prompt);

    std::vector<PropertyDef> definitions_;
    std::vector<int32_t> supported_;
    DefaultNotes defaultNotes_;
    int32_t storeLayout_ = 0;
};

}  // namespace wavetable
