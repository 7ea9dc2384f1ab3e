// The sound-equation parser over an equation of N terms joined by "+", in terms per second: N
// distinct names (each a new pooled entry) against N times one name (one pooled entry). With the
// pool searched by hash, the two rows should show about the same rate at 4 k and 64 k terms.
#include "parsers/soundexpr/EquParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Terms(int count, bool distinct) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 10);
    for (int i = 0; i < count; ++i) {
        if (i) text += " + ";
        text += distinct ? "s" + std::to_string(i) : std::string("speech");
    }
    return text;
}

void Parse(benchmark::State& state, bool distinct) {
    const int count = static_cast<int>(state.range(0));
    const std::string text = Terms(count, distinct);
    for (auto _ : state) {
        C_KQEquParser parser;
        if (!parser.Parse(text.c_str()) || parser.GetCount() != count ||
            parser.PoolSize() != (distinct ? static_cast<size_t>(count) : 1u))
            state.SkipWithError("the equation did not parse into its terms");
    }
    state.counters["terms/s"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SoundexprDistinctNames(benchmark::State& state) { Parse(state, true); }
void BM_SoundexprOneName(benchmark::State& state) { Parse(state, false); }
BENCHMARK(BM_SoundexprDistinctNames)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SoundexprOneName)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
