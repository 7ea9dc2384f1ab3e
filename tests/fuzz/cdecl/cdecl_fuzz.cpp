// Runs the C declaration grammar over arbitrary bytes as the file parser does: a runtime error is
// caught, the symbols made before any failure get their texts, and every symbol reads back.
#include "parsers/hdrscan/QxCPass2.h"
#include "parsers/hdrscan/SourceLines.h"
#include "parsers/ParserRuntime.h"
#include "tests/fuzz/FuzzReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    QxCPass2LexClass lexer(text);
    QxCPass2YaccClass parser(lexer);
    try {
        fuzz_report::Report(parser.Parse() ? "declarations read" : parser.Message());
    } catch (const C_ParserRuntimeError& e) {
        fuzz_report::Report(e.what());
    }
    FillSymbolTexts(text.c_str(), &parser.Symbols());
    I_SymbolList& list = parser.Symbols();
    int seen = 0;
    for (I_SymbolInfo* s = list.First(); s; s = list.Next()) {
        if (!s->GetName() || !s->GetText() || s->GetKind() < 0 || s->GetKind() > 2) std::abort();
        ++seen;
    }
    if (seen != list.Count()) std::abort();
    return 0;
}
