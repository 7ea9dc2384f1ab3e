// Parses arbitrary bytes as a sound equation: whatever the outcome, the result reads back, stays
// within the group limit, and an equation made from it holds the same entries.
#include "parsers/soundexpr/EquParser.h"
#include "tests/fuzz/FuzzReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks a chip; the rest is the equation (a C string: it ends at the first zero).
    static const char* const kChips[] = {nullptr, "W318", "W373", "N420"};
    C_KQEquParser parser;
    if (size > 0) {
        if (const char* chip = kChips[data[0] % 4]) parser.SetChip(chip);
        ++data;
        --size;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_report::Report(parser.Parse(text.c_str()) ? "equation read" : parser.ParseStop());
    const int count = parser.GetCount();
    if (count < 0 || static_cast<size_t>(count) > kMaxGroupEntries) std::abort();
    I_Equation* equation = parser.CreateEquation();
    if (!equation || equation->GetCount() != static_cast<unsigned>(count)) std::abort();
    for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
        I_AudioInfo* a = parser.GetAudioInfo(i);
        I_AudioInfo* b = equation->GetAt(i);
        if (!a || !b || std::strcmp(a->GetName(), b->GetName()) != 0 || a->GetSampleRate() != b->GetSampleRate())
            std::abort();
    }
    equation->Release();
    return 0;
}
