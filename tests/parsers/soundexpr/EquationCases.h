// The equations every test of the sound-equation parser runs, in-process and through soundexpr.so:
// (equation, chip, expected entries or failure). An entry reads "name/rate/mode" for a file and
// "[length]/rate/mode" for a silence, entries joined by ", ".
#pragma once

#include "interfaces/EquParser.h"

#include <gtest/gtest.h>

#include <string>

struct S_EquationCase {
    const char* equation;
    const char* chip;  // null: SetChip never called
    bool parses;
    const char* entries;
};

// W318 rates: 4000, 4800, 6000, 8000; W373: 4800, 6000, 8000, 12000; default rate 6000, mode 0.
inline const S_EquationCase kEquationCases[] = {
    {"intro + [500msec] + 3*(a_21 + b)", "W373", true,
     "intro/6000/0, [500]/6000/0, a/8000/1, b/6000/0, a/8000/1, b/6000/0, a/8000/1, b/6000/0"},
    {"[1.5sec]", "W318", true, "[1500]/6000/0"},
    {"[2min]", "W318", true, "[120000]/6000/0"},
    {"[1000]", "W318", true, "[1000]/6000/0"},
    {"[101b]", "W318", true, "[5]/6000/0"},
    {"[10b] + [7]", "W318", true, "[2]/6000/0, [7]/6000/0"},
    {"[1F]", "W318", false, ""},
    {"[FF]", "W318", false, ""},
    // A silence is 0 to 2147483647 ms; what lies outside is refused, never wrapped or cut.
    {"[2147483647]", "W318", true, "[2147483647]/6000/0"},
    {"[35791min]", "W318", true, "[2147460000]/6000/0"},
    {"[2147483648]", "W318", false, ""},
    {"[4294967296]", "W318", false, ""},
    {"[99999999999]", "W318", false, ""},
    {"[2147483648msec]", "W318", false, ""},
    {"[2147484sec]", "W318", false, ""},
    {"[-1msec]", "W318", false, ""},
    {"[0xFF]", "W318", false, ""},
    {"[1sec]_2", "W373", true, "[1000]/8000/0"},
    {"[1sec]_x1 + [2sec]_0", "W373", true, "[1000]/6000/1, [2000]/4800/0"},
    {"my sound", "W318", true, "my sound/6000/0"},
    {"a_b_c", "W318", false, ""},
    {"0*a", "W318", false, "a/6000/0"},
    {"2*3", "W318", true, "3/6000/0, 3/6000/0"},
    {"", "W318", true, ""},
    {"CH1 a", "W318", false, ""},
    {"ch2a", "W318", false, ""},
    {"intro + ch1_1", "W318", true, "intro/6000/0, ch1/4800/0"},
    // The suffixes on a W318 parser.
    {"a_x1", "W318", true, "a/6000/1"},
    {"a_3x", "W318", true, "a/8000/0"},
    {"a_0 + b_11 + c_2", "W318", true, "a/4000/0, b/4800/1, c/6000/0"},
    {"a_4", "W318", false, ""},
    {"a_123", "W318", false, ""},
    {"_abc", "W318", false, ""},
    {"x + _21", "W318", false, "x/6000/0"},
    {"a_3 + b_0", nullptr, true, "a/6000/0, b/6000/0"},
    {"a_0", "w318 and more", true, "a/4000/0"},
    // Precedence and grouping.
    {"a + 2*b + c", "W318", true, "a/6000/0, b/6000/0, b/6000/0, c/6000/0"},
    {"2*(a + b) + (c)", "W318", true, "a/6000/0, b/6000/0, a/6000/0, b/6000/0, c/6000/0"},
    {"a +", "W318", false, "a/6000/0"},
    {"(a", "W318", false, "a/6000/0"},
    {"a \"b\"", "W318", false, "a/6000/0"},
    {"4294967296*a", "W318", false, "a/6000/0"},
};

// The entries of a parser's result in the cases' notation.
inline std::string DumpEntries(I_EquParser* parser) {
    std::string out;
    for (unsigned i = 0; i < static_cast<unsigned>(parser->GetCount()); ++i) {
        I_AudioInfo* e = parser->GetAudioInfo(i);
        if (!out.empty()) out += ", ";
        out += e->IsSilence() ? "[" + std::to_string(e->GetSilenceLength()) + "]" : std::string(e->GetName());
        out += "/" + std::to_string(e->GetSampleRate()) + "/" + std::to_string(e->GetMode());
    }
    return out;
}

// Runs every case on parsers from the factory (one per case, released after it).
template <class Make>
void RunEquationCases(Make make) {
    for (const S_EquationCase& c : kEquationCases) {
        SCOPED_TRACE(c.equation);
        I_EquParser* parser = make();
        ASSERT_NE(parser, nullptr);
        if (c.chip) parser->SetChip(c.chip);
        EXPECT_EQ(parser->Parse(c.equation), c.parses);
        EXPECT_EQ(DumpEntries(parser), c.entries);
        parser->Release();
    }
}
