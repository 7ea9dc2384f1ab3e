// A file parser over a source of N one-line declarations (preprocessing, grammar and symbol texts),
// in declarations per second: the rows at 20 k and 200 k should show the same rate (the work is
// linear in the number of symbols).
#include "parsers/hdrscan/VParser.h"

#include <benchmark/benchmark.h>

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

}  // namespace
