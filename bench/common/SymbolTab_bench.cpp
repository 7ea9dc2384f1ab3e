// Symbol-table insert and lookup of 100,000 names, against std::unordered_map keyed by the
// upper-cased name (what a case-insensitive map costs without a folding hash). Both report
// names per second, so their ratio shows in one run.
#include "common/SymbolTab.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kNames = 100000;

const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        v.reserve(kNames);
        // The product wraps modulo 2^32 before the remainder, so each number lies in 0 to 1000002;
        // i = 0 gives "Key_0_x" and i = 1 gives "Key_427799_x".
        for (int i = 0; i < kNames; ++i) v.push_back("Key_" + std::to_string(i * 2654435761u % 1000003u) + "_x");
        return v;
    }();
    return names;
}

// The same names in another case, as lookups from a hand-written file would spell them.
const std::vector<std::string>& LookupNames() {
    static const std::vector<std::string> names = [] {
        // A copy of Names() lower-cased letter by letter, so "Key_0_x" is looked up as "key_0_x"
        // and every lookup differs in case from its inserted name.
        std::vector<std::string> v = Names();
        for (std::string& s : v)
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return v;
    }();
    return names;
}

std::string Upper(const std::string& s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return u;
}

// The record handed to the symbol table; its name points into the static Names() strings, which
// live for the whole run.
struct Entry {
    const char* name;
    int value;
};

// kIsRate divides the summed count by the elapsed time, giving names per second.
void RateCounter(benchmark::State& state, int64_t names) {
    state.counters["names/s"] = benchmark::Counter(double(names), benchmark::Counter::kIsRate);
}

void BM_SymbolTabInsert(benchmark::State& state) {
    const auto& names = Names();
    std::vector<Entry> entries(names.size());
    for (size_t i = 0; i < names.size(); ++i) entries[i] = {names[i].c_str(), int(i)};
    int64_t done = 0;
    for (auto _ : state) {
        // A fresh table each pass, so every pass inserts all kNames names starting from an empty
        // table.
        C_SymbolTab tab(1000, 2, nullptr);
        for (Entry& e : entries) benchmark::DoNotOptimize(tab.Insert(&e));
        done += kNames;
    }
    RateCounter(state, done);
}

void BM_UnorderedMapInsert(benchmark::State& state) {
    const auto& names = Names();
    int64_t done = 0;
    for (auto _ : state) {
        std::unordered_map<std::string, int> map;
        // Upper-casing happens inside the timed loop, so the map's figure includes building each
        // folded key.
        for (size_t i = 0; i < names.size(); ++i) benchmark::DoNotOptimize(map.emplace(Upper(names[i]), int(i)));
        done += kNames;
    }
    RateCounter(state, done);
}

void BM_SymbolTabLookup(benchmark::State& state) {
    const auto& names = Names();
    const auto& lookups = LookupNames();
    std::vector<Entry> entries(names.size());
    // Built once before timing, so only Find calls are measured below.
    C_SymbolTab tab(1000, 2, nullptr);
    for (size_t i = 0; i < names.size(); ++i) {
        entries[i] = {names[i].c_str(), int(i)};
        tab.Insert(&entries[i]);
    }
    int64_t done = 0;
    for (auto _ : state) {
        for (const std::string& name : lookups) {
            // Only the name matters to the search; it points at the lower-case spelling.
            Entry search{name.c_str(), 0};
            benchmark::DoNotOptimize(tab.Find(&search));
        }
        done += kNames;
    }
    RateCounter(state, done);
}

void BM_UnorderedMapLookup(benchmark::State& state) {
    const auto& names = Names();
    const auto& lookups = LookupNames();
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < names.size(); ++i) map.emplace(Upper(names[i]), int(i));
    int64_t done = 0;
    for (auto _ : state) {
        // Each lookup builds a new upper-cased string, and that cost is counted as part of the
        // map's lookup.
        for (const std::string& name : lookups) benchmark::DoNotOptimize(map.find(Upper(name)));
        done += kNames;
    }
    RateCounter(state, done);
}

}  // namespace

BENCHMARK(BM_SymbolTabInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymbolTabLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);
