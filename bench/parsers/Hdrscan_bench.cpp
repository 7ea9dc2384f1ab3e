// A file parser over a source of N one-line declarations (preprocessing, grammar and symbol texts),
// in declarations per second: the rows at 20 k and 200 k should show the same rate (the work is
// linear in the number of symbols).
//
// The system's math.h, as a host asks for it: its preprocessed text (the "-E" of hdrscan-dump)
// against a parse. The text takes one preprocessor run as the parse does, so its row should stay
// within the parse's time.
#include "parsers/hdrscan/QxCParser.h"
#include "parsers/hdrscan/VParser.h"
#include "common/CUStringList.h"
#include "testkit/CompilerDirectives.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

namespace {

std::string Declarations(int count) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 48);
    for (int i = 0; i < count; ++i) {
        if (i % 2) text += "int counter_" + std::to_string(i) + ";\n";
        else text += "extern long handler_" + std::to_string(i) + "(int a, char* b);\n";
    }
    return text;
}

void BM_HdrscanDeclarations(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string text = Declarations(count);
    for (auto _ : state) {
        C_VParser parser;
        parser.SetText(text.c_str());
        I_SymbolList* symbols = parser.Parse();
        if (!symbols || symbols->Count() != count) state.SkipWithError("the declarations did not all parse");
        benchmark::DoNotOptimize(symbols);
    }
    state.counters["declarations/s"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_HdrscanDeclarations)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr char kMathHeader[] = "/usr/include/math.h";

// Arg 0: the preprocessed text; arg 1: a parse.
void BM_HdrscanMathHeader(benchmark::State& state) {
    if (access(kMathHeader, R_OK) != 0) {
        state.SkipWithError("no /usr/include/math.h on this system");
        return;
    }
    const bool text = state.range(0) == 0;
    state.SetLabel(text ? "preprocessed text (-E)" : "parse");
    C_CUStringList folders;
    for (const std::string& folder : testkit::SystemIncludeFolders()) folders.Add(folder.c_str());
    C_ParserFactory factory;
    for (auto _ : state) {
        C_QxCParser* parser = new C_QxCParser(&factory);
        parser->SetIncludeFolders(&folders);
        parser->AddFile(kMathHeader);
        const char* out = nullptr;
        const bool done = text ? parser->GetPreprocessedText(kMathHeader, &out) == 1 && out && *out
                               : parser->Parse(kMathHeader) != nullptr;
        if (!done) state.SkipWithError(parser->GetLastError());
        parser->Release();
    }
}
BENCHMARK(BM_HdrscanMathHeader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
