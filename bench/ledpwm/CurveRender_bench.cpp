// Rendering one minute of a spline curve at 16 kHz (960,000 levels), reported in samples per
// second: the cost the converter pays per pin for a designed light course.
#include "ledpwm/UnitCurve.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kSamples = 16000 * 60;

// A control point every quarter second, levels swinging across the whole range.
std::vector<tagVXLCurveCtrlPoint> Points() {
    std::vector<tagVXLCurveCtrlPoint> pts;
    for (uint32_t x = 0; x < kSamples; x += 4000) {
        tagVXLCurveCtrlPoint p{};
        vxl::SetPointPos(p, x);
        p.y = static_cast<uint8_t>((x / 4000) * 97 % 256);
        pts.push_back(p);
    }
    tagVXLCurveCtrlPoint last{};
    vxl::SetPointPos(last, kSamples - 1);
    last.y = 0;
    pts.push_back(last);
    return pts;
}

void BM_SplineMinute(benchmark::State& state) {
    std::vector<tagVXLCurveCtrlPoint> pts = Points();
    C_VXLSplineCtrlCurve spline(0, kSamples - 1, 0, pts.data(), static_cast<uint32_t>(pts.size()));
    std::vector<uint16_t> out(kSamples);
    for (auto _ : state) {
        spline.Render(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
}
BENCHMARK(BM_SplineMinute)->Unit(benchmark::kMillisecond);

}  // namespace
