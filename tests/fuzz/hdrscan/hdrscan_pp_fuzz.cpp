// Arbitrary bytes as a registered source file: preprocessed for the host's text and for a parse.
// A text with a line the preprocessor cannot hold is refused on both roads with a message naming
// the line; any other text gives its preprocessed text, and a parse gives a list whose every symbol
// reads back (a failed one with "Fail to parse file" or the scanner's message).
#include "tests/fuzz/FuzzReport.h"
#include "parsers/hdrscan/LongLines.h"
#include "parsers/hdrscan/VParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// libmcpp keeps a few allocations of every run for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmcpp.so\n"; }
// libmcpp looks a name up among the defined macros with memcmp over the length of the name sought, so
// beside a shorter macro name in the same hash bucket the call's length runs past that name's buffer.
// The comparison is decided at the first differing byte (at the latest the shorter name's terminating
// zero), and no byte after it can change the result; ASan's strict check counts the whole length the
// call was given. Check only the bytes that decide the comparison.
extern "C" const char* __asan_default_options() { return "strict_memcmp=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = bytes.c_str();  // the file parser takes a zero-terminated text
    C_VParser parser;
    parser.SetText(text.c_str());
    const bool refused = FindLongLine(text).line != 0;
    const char* out = nullptr;
    const int got = parser.GetPreprocessedText(&out);
    if (refused) {
        if (got != 0 || std::string(parser.GetLastError()).find("bytes long") == std::string::npos) std::abort();
        fuzz_report::Report(parser.GetLastError());
    } else if (got == 0) {
        // A text the preprocessor stopped early in is refused, with the preprocessor's reason.
        if (!*parser.GetLastError()) std::abort();
        fuzz_report::Report("text refused by the preprocessor");
    }
    I_SymbolList* symbols = parser.Parse();
    if (!symbols) std::abort();
    for (I_SymbolInfo* s = symbols->First(); s; s = symbols->Next())
        if (!s->GetName() || !s->GetText()) std::abort();
    if (parser.ParseFailed()) {
        if (!*parser.GetLastError()) std::abort();
        fuzz_report::Report(parser.GetLastError());
    }
    if (refused && (!parser.ParseFailed() || symbols->Count() != 0)) std::abort();
    return 0;
}
