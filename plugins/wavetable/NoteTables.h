// The note names of the wave table (index 0 "C-1" .. 131 "B9", sharps only), the Middle C choices
// and the index ranges of instruments and drums, each one constant table.
//
//   NoteNameToIndex(u"C4")  -> 60      NoteIndexToName(131) -> "B9"
//   MiddleCName(5)          -> "C5"    MiddleCNameToOctave(u"C7") -> kNoMiddleC
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace wavetable {

constexpr int32_t kNoteCount = 132;

struct NoteName {
    int32_t index;
    char name[5];  // "C#-1" is the longest
};

namespace detail {
constexpr std::array<NoteName, kNoteCount> MakeNoteNames() {
    constexpr const char* kSemitones[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::array<NoteName, kNoteCount> table{};
    for (int32_t n = 0; n < kNoteCount; ++n) {
        NoteName& entry = table[n];
        entry.index = n;
        int pos = 0;
        for (const char* s = kSemitones[n % 12]; *s; ++s) entry.name[pos++] = *s;
        const int octave = n / 12 - 1;
        if (octave < 0) entry.name[pos++] = '-';
        entry.name[pos++] = static_cast<char>('0' + (octave < 0 ? -octave : octave));
        entry.name[pos] = '\0';
    }
    return table;
}
}  // namespace detail

// The 132 note names in index order.
inline constexpr std::array<NoteName, kNoteCount> kNoteNames = detail::MakeNoteNames();

// The position of the name in the table (exact, case-sensitive); -1 when it is none.
int32_t NoteNameToIndex(const QString& name);

// The name of a note index; empty outside 0..131.
QString NoteIndexToName(int32_t index);

// Middle C octave values and their names.
struct MiddleCChoice {
    int32_t octave;
    const char* name;
};
inline constexpr std::array<MiddleCChoice, 4> kMiddleCChoices = {{{3, "C3"}, {4, "C4"}, {5, "C5"}, {6, "C6"}}};

// What MiddleCNameToOctave answers for a text that is no Middle C name.
constexpr int32_t kNoMiddleC = -100;

// 3..6 for "C3".."C6" (exact), else kNoMiddleC.
int32_t MiddleCNameToOctave(const QString& name);

// The name of a Middle C octave; empty outside 3..6.
QString MiddleCName(int32_t octave);

// Index ranges, bounds included: instruments, then drums.
struct IndexRanges {
    int32_t instrumentMin, instrumentMax, drumMin, drumMax;
};
inline constexpr IndexRanges kIndexRanges = {0, 127, 35, 81};

// The notes a sample added from a file starts with until the property template says otherwise.
struct DefaultNotes {
    int32_t key = 60;
    int32_t lowPitch = 60;
    int32_t highPitch = 60;
};

}  // namespace wavetable
