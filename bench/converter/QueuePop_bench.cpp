// Taking one job from the converter's queue at 10, 1,000 and 4,000 entries: the in-place cut of
// later passes (through a block mapped for each job, or one mapping kept for the run), the
// whole-document round the first pass makes, and the memory-pass floor (one copy of the
// document, which the in-place benchmarks also pay to restore their text).
#include <cstring>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <json/json.h>

#include "converter/JobDocument.h"
#include "platform/NamedLock.h"
#include "platform/ShmQueue.h"

namespace {

// A written-back document of `entries` jobs, as converters leave it in the block.
std::string QueueDocument(int entries) {
    Json::Value root(Json::objectValue);
    root["TwpProj"] = "/home/user/projects/game/game.twp";
    root["Vexilon"] = Json::Value();
    for (const char* member : {"SilConEn", "SilLen", "PcmRng"}) root["SynLib"][member] = Json::Value();
    Json::Value& queue = root["ResInfo"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < entries; ++i) {
        Json::Value entry(Json::objectValue);
        entry["ResFile"] = "/home/user/projects/game/sounds/speech" + std::to_string(i) + ".wav";
        entry["Fmt"] = 5;
        entry["ReSmp"] = 8000;
        entry["BstVol"] = 2.0;
        entry["BitRate"] = 0.0;
        entry["Loop"] = false;
        entry["Eq"] = false;
        entry["LocIdx"] = 0;
        entry["ResIdx"] = i;
        queue.append(entry);
    }
    return StyledDocumentText(root);
}

void SetLabel(benchmark::State& state, const std::string& document) {
    state.SetLabel(std::to_string(document.size() / 1024) + " KiB");
}

void BM_QueuePopFloor(benchmark::State& state) {
    const std::string document = QueueDocument(static_cast<int>(state.range(0)));
    std::string work = document;
    for (auto _ : state) {
        std::memcpy(work.data(), document.data(), document.size());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetLabel(state, document);
}
BENCHMARK(BM_QueuePopFloor)->Arg(10)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_QueuePopInPlace(benchmark::State& state) {
    const std::string document = QueueDocument(static_cast<int>(state.range(0)));
    std::string work = document;
    S_JobEntry job;
    std::string error;
    for (auto _ : state) {
        std::memcpy(work.data(), document.data(), document.size());
        size_t length = document.size();
        if (PopQueueEntryInPlace(work.data(), length, job, error) != E_TextPop::Taken) state.SkipWithError("not taken");
        benchmark::DoNotOptimize(length);
    }
    SetLabel(state, document);
}
BENCHMARK(BM_QueuePopInPlace)->Arg(10)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// What every pass did before: parse all, take the entry, write all back.
void BM_QueuePopWholeDocument(benchmark::State& state) {
    const std::string document = QueueDocument(static_cast<int>(state.range(0)));
    S_JobEntry job;
    std::string error;
    for (auto _ : state) {
        Json::Value root;
        Json::Value* queue = nullptr;
        Json::Value entry;
        if (!ParseJobDocument(document, root) || !GetQueue(root, queue, error)) state.SkipWithError("not read");
        queue->removeIndex(0, &entry);
        ReadJobEntry(entry, job, error);
        benchmark::DoNotOptimize(StyledDocumentText(root));
    }
    SetLabel(state, document);
}
BENCHMARK(BM_QueuePopWholeDocument)->Arg(10)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The whole step of a later pass on a real block: take the lock, open and map the block, cut the
// entry; the floor restores the block's text the same way.
class C_BenchQueue {
public:
    C_BenchQueue() : m_token("queuepopbench" + std::to_string(getpid())) {
        C_NamedLock::CreateLockFile(QueueMutexName(m_token), nullptr);
        CreateSharedBlock(QueueBlockName(m_token), kJobQueueBlockSize, nullptr);
        m_lock.Open(QueueMutexName(m_token));
    }
    ~C_BenchQueue() {
        m_lock.Close();
        RemoveSharedBlock(QueueBlockName(m_token));
        C_NamedLock::RemoveLockFile(QueueMutexName(m_token));
    }
    std::string Block() const { return QueueBlockName(m_token); }
    C_NamedLock& Lock() { return m_lock; }

private:
    std::string m_token;
    C_NamedLock m_lock;
};

// `kept`: through one editor for the whole run, as a converter takes its jobs, rather than a
// block opened and mapped for each job.
void QueuePopShared(benchmark::State& state, bool pop, bool kept = false) {
    const std::string document = QueueDocument(static_cast<int>(state.range(0)));
    C_BenchQueue queue;
    C_SharedTextEditor editor(queue.Block());
    S_JobEntry job;
    std::string error;
    for (auto _ : state) {
        if (WriteSharedText(queue.Block(), document, kJobQueueBlockSize) != E_SharedWrite::Written)
            state.SkipWithError("block not written");
        if (!pop) continue;
        C_NamedLockGuard guard(queue.Lock());
        E_TextPop popped = E_TextPop::Unsure;
        const auto cut = [&](char* text, size_t length) {
            popped = PopQueueEntryInPlace(text, length, job, error);
            return length;
        };
        if (kept) editor.Edit(cut);
        else EditSharedText(queue.Block(), cut);
        if (popped != E_TextPop::Taken) state.SkipWithError("not taken");
    }
    SetLabel(state, document);
}

void BM_QueuePopSharedFloor(benchmark::State& state) { QueuePopShared(state, false); }
BENCHMARK(BM_QueuePopSharedFloor)->Arg(10)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_QueuePopShared(benchmark::State& state) { QueuePopShared(state, true); }
BENCHMARK(BM_QueuePopShared)->Arg(10)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_QueuePopSharedKeptOpen(benchmark::State& state) { QueuePopShared(state, true, true); }
BENCHMARK(BM_QueuePopSharedKeptOpen)->Arg(10)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
