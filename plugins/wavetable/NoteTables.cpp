/*
 * Lookups over the constant note and Middle C tables, each a linear scan by exact, case-sensitive
 * match, for example "c4" gives -1.
 */
#include "NoteTables.h"

namespace wavetable {

// These checks fix the generated table's layout (C-1 at 0, C4 at 60, B9 at 131) at compile time,
// which NoteShift relies on.
static_assert(kNoteNames[0].name[0] == 'C' && kNoteNames[0].name[1] == '-' && kNoteNames[0].name[2] == '1');
static_assert(kNoteNames[60].name[0] == 'C' && kNoteNames[60].name[1] == '4');
static_assert(kNoteNames[131].name[0] == 'B' && kNoteNames[131].name[1] == '9');

int32_t NoteNameToIndex(const QString& name) {
    for (const NoteName& note : kNoteNames) {
        if (name == QLatin1String(note.name)) return note.index;
    }
    return -1;
}

QString NoteIndexToName(int32_t index) {
    if (index < 0 || index >= kNoteCount) return {};
    return QString::fromLatin1(kNoteNames[index].name);
}

int32_t MiddleCNameToOctave(const QString& name) {
    for (const MiddleCChoice& choice : kMiddleCChoices) {
        if (name == QLatin1String(choice.name)) return choice.octave;
    }
    return kNoMiddleC;
}

QString MiddleCName(int32_t octave) {
    for (const MiddleCChoice& choice : kMiddleCChoices) {
        if (choice.octave == octave) return QString::fromLatin1(choice.name);
    }
    return {};
}

}  // namespace wavetable
