// Progress of long operations: I_ProgressCallback is the caller's sink; C_ProgressCallbackAgent is
// what an operation keeps on its stack to drive it, so the sink sees one Begin, percentages that
// only grow, a final 100 and one End. A null sink is allowed and nothing is called.
//
//   C_ProgressCallbackAgent progress(sink);
//   progress.Begin(count);
//   for (...) { ...; progress.Step(); }
//   progress.Finish();
#pragma once

#include <cstdint>

class I_ProgressCallback {
public:
    virtual void Begin() = 0;
    virtual void SetPercent(int percent) = 0;
    // The operation has finished with this result (0 for success where the operation has none).
    virtual void End(int result) = 0;

protected:
    ~I_ProgressCallback() = default;
};

class C_ProgressCallbackAgent {
public:
    explicit C_ProgressCallbackAgent(I_ProgressCallback* sink = nullptr) : sink_(sink) {}
    // Calls nothing on the sink.
    virtual ~C_ProgressCallbackAgent() = default;

    // Starts an operation of `units` units of work and calls Begin. 0 units reports nothing until
    // Finish, which still reports 100.
    void Begin(std::uint64_t units);
    // `count` more units are done; reports the integer percentage when it grew.
    void Step(std::uint64_t count = 1);
    // Sets 100, reports SetPercent(100), then End(result).
    void Finish(int result = 0);

    int LastPercent() const { return lastReported_; }

private:
    I_ProgressCallback* sink_;
    int lastReported_ = 0;
    double running_ = 0.0;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
};
