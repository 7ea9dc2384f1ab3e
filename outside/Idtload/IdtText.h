// The .idt text as the stand-in reader understands it (README.md has the grammar): a Middle C line
// and INS/DRUM blocks with their DEFADSR, DEFVBTO, DEFROOT and DEFDRUM lines. Notes are kept as
// note indexes (0 "C-1" .. 131 "B9"); the reader objects report them relative to Middle C.
//
//   IdtDocument doc;
//   std::vector<IdtMessage> messages;
//   if (!ParseIdtText(text, &doc, &messages)) ...   // messages hold every error with its line
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace idtload {

constexpr int32_t kNoteNotGiven = -1;

struct IdtSample {
    std::string title;  // UTF-8, as quoted in the file
    int32_t line = 0;   // 1-based line of its DEFROOT or DEFDRUM
    int32_t key = kNoteNotGiven;
    double cent = 0;
    int32_t lowPitch = kNoteNotGiven;
    int32_t highPitch = kNoteNotGiven;
    int32_t sampleRate = 10;
};

struct IdtBlock {
    int32_t index = 0;
    int32_t line = 0;  // 1-based line of its "INS<n>:" or "DRUM<n>:"
    bool hasEnvelope = false;
    std::array<float, 4> envelope{};  // A, D, S, R
    bool hasVibrato = false;
    std::array<float, 3> vibrato{};  // Delay, Depth, Rate
    std::vector<IdtSample> samples;
};

struct IdtDocument {
    int32_t middleCOctave = 5;  // without a MIDDLE_C line
    std::vector<IdtBlock> instruments;
    std::vector<IdtBlock> drums;
};

struct IdtMessage {
    int32_t type;  // 2 warning, 3 error
    int32_t line;
    std::string text;
};

// Parses the whole text; false when any line is in error (every error is in `messages`).
// Each block's sample list is held to its size when the text ends.
bool ParseIdtText(std::string_view text, IdtDocument* doc, std::vector<IdtMessage>* messages);

// The note index of a name ("C4", "c#-1"; the letter in either case), -1 when it is none.
int32_t NoteIndex(const std::string& name);

}  // namespace idtload
