// Coding one long stream in stretches side by side, with the result of one run from the start.
//
// For coders whose state at a place (with the input from there on) decides everything they code
// after it. The stretch from start[j] on is coded by a part of its own that sets out `warmUp`
// samples earlier from the start state. Its codes count only from the first of its marks (its
// state, looked at every `markEvery` samples) that equals, exactly, the state the coding before
// it arrives there with; up to that mark the part that coded the stretch before goes on itself,
// writing over what the new part wrote. So the codes are those of one run, whatever the timing.
// Coders that keep settling on the same state (as ADPCM coders do after a few quiet samples)
// gain nearly the number of stretches; where the states never meet, the work is done twice.
//
//   auto makePart = [&](unsigned j, uint32_t origin, uint32_t keepFrom) { return std::make_unique<Part>(...); };
//   bool ok = CodeInStretches(count, stretches, 512, 16384, 4096, makePart);
//
// Part: `bool CodeTo(uint32_t at)` codes on up to sample `at` (the stream's end when at is
// `count`), writing the codes of samples from `keepFrom` on, false when the coder gives up;
// `StateMark()` answers a value comparable with ==. Part 0 (origin 0) is the caller's own coder in
// its true state. Answers false when a part gave up: the caller then codes in one run. On success
// atEnd(part) is shown the part whose coder ended the stream, in the one-run end state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Processors.h"

// How many stretches a stream of `count` samples is coded in: one per core, at most `most`, each
// at least `least` samples long (1: one run).
inline unsigned StretchCount(uint32_t count, uint32_t least, unsigned most) {
    const auto cores = static_cast<unsigned>(platform::UsableProcessors());
    return std::min({cores, most, std::max(1u, count / least)});
}

struct NothingAtTheEnd {
    template <class Part>
    void operator()(Part&) const {}
};

template <class MakePart, class AtEnd = NothingAtTheEnd>
bool CodeInStretches(uint32_t count, unsigned stretches, uint32_t grid, uint32_t warmUp, uint32_t markEvery,
                     MakePart makePart, AtEnd atEnd = {}) {
    // Stretch j covers [start[j], start[j + 1]); every start lies on the coder's grid, and each
    // stretch is longer than the warm-up before it.
    const uint64_t units = (uint64_t{count} + grid - 1) / grid;
    std::vector<uint32_t> start(stretches + 1);
    for (unsigned j = 0; j < stretches; ++j) start[j] = static_cast<uint32_t>(units * j / stretches * grid);
    start[stretches] = count;
    for (unsigned j = 1; j < stretches; ++j)
        if (start[j] < warmUp || start[j] <= start[j - 1]) return false;

    using Part = typename decltype(makePart(0u, 0u, 0u))::element_type;
    using Mark = decltype(std::declval<const Part&>().StateMark());
    std::vector<std::unique_ptr<Part>> parts;
    for (unsigned j = 0; j < stretches; ++j)
        parts.push_back(j == 0 ? makePart(0u, 0u, 0u) : makePart(j, start[j] - warmUp, start[j]));
    std::vector<std::vector<Mark>> marks(stretches);
    std::vector<char> ok(stretches, 1);

    auto work = [&](unsigned j) {
        Part& part = *parts[j];
        if (j == 0) {
            ok[0] = part.CodeTo(start[1]);
            return;
        }
        if (!part.CodeTo(start[j])) {
            ok[j] = 0;
            return;
        }
        for (uint32_t at = start[j]; at < start[j + 1];) {
            marks[j].push_back(part.StateMark());
            at = std::min(at + markEvery, start[j + 1]);
            if (!part.CodeTo(at)) {
                ok[j] = 0;
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned j = 1; j < stretches; ++j) {
        try {
            threads.emplace_back(work, j);
        } catch (const std::system_error&) {
            work(j);  // no thread to be had: that stretch here and now
        }
    }
    work(0);
    for (std::thread& t : threads) t.join();
    for (char good : ok)
        if (!good) return false;

    // `truth` is the part whose state is the one-run state at start[j].
    unsigned truth = 0;
    for (unsigned j = 1; j < stretches; ++j) {
        uint32_t at = start[j];
        for (const Mark& mark : marks[j]) {
            if (parts[truth]->StateMark() == mark) break;
            at = std::min(at + markEvery, start[j + 1]);
            if (!parts[truth]->CodeTo(at)) return false;
        }
        if (at < start[j + 1]) truth = j;
    }
    atEnd(*parts[truth]);  // the part that coded the stream's end
    return true;
}
