#include "ProgressCallback.h"

void C_ProgressCallbackAgent::Begin(std::uint64_t units) {
    lastReported_ = 0;
    running_ = 0.0;
    total_ = units;
    done_ = 0;
    if (sink_) sink_->Begin();
}

void C_ProgressCallbackAgent::Step(std::uint64_t count) {
    if (!sink_ || total_ == 0) return;
    done_ += count;
    // From the count of units done rather than a running sum of steps, so no rounding drift
    // keeps an integer from being reached.
    running_ = static_cast<double>(done_) * 100.0 / static_cast<double>(total_);
    if (running_ > 100.0) running_ = 100.0;
    const int percent = static_cast<int>(running_);
    if (percent > lastReported_) {
        lastReported_ = percent;
        sink_->SetPercent(percent);
    }
}

void C_ProgressCallbackAgent::Finish(int result) {
    if (!sink_) return;
    lastReported_ = 100;
    running_ = 100.0;
    sink_->SetPercent(100);
    sink_->End(result);
}
