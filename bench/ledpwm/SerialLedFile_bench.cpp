// The serial-LED file of one LED mode: 32 key frames for 1,000 to 10,000 LEDs (frames, the file
// image and the write), and the pin-map section whose six list counts a hand edit set to two
// billion (load and save). Both should grow no faster than their input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/CUIniFile.h"
#include "ledpwm/SldFile.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "ledpwm/WizardInfo.h"
#include "testkit/WizardInfoBuilder.h"

namespace {

constexpr uint32_t kFrames = 32;

void BM_SldFileOf32Frames(benchmark::State& state) {
    const auto leds = static_cast<uint32_t>(state.range(0));
    // A grouped order of that many LEDs; every phase colours each of them.
    LedOrder order;
    BuildGroupedScanOrder(order, leds);
    std::vector<S_ColorEntry> colours;
    for (const S_LedOrderEntry& e : order) colours.push_back(Colour(e.column, e.row, e.sequence * 2654435761u));
    WizardInfoBuilder chunk;
    chunk.Mode(MakeMode(1, 0, leds));
    for (uint32_t f = 0; f < kFrames; ++f) chunk.Phase(1, 100 * f, 0, {}, colours);

    FakeSoundSource sound(16000, 16000);
    C_VXLWizardInfo info;
    info.SetSoundSource(&sound);
    C_VexilonPinMapInfoMgr pins;
    pins.GetSerialLEDMgr()->SetSampleFreq(30);
    const std::string path = (std::filesystem::temp_directory_path() / "ledpwm_bench.sld").string();
    for (auto _ : state) {
        state.PauseTiming();
        info.Reset();
        info.Load(chunk.Bytes().data(), static_cast<uint32_t>(chunk.Bytes().size()));
        state.ResumeTiming();
        S_SerialLedResult result;
        if (info.WriteSerialLedFile(&pins, path.c_str(), &result) != 0 || result.frameCount != kFrames) {
            state.SkipWithError("the .sld file was not written");
            break;
        }
    }
    std::remove(path.c_str());
    state.SetComplexityN(leds);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * leds * kFrames);
}
BENCHMARK(BM_SldFileOf32Frames)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_HostilePinMapSection(benchmark::State& state) {
    C_CUIniFile ini;
    ini.LoadText(
        "[VexilonPinMapInfo]\n"
        "MaxEventColorNumber=2000000000\n"
        "DynamicCurveNumber=2000000000\n"
        "DynamicCurveTableCPNum=2000000000\n"
        "IOExpanderNum=2000000000\n"
        "HwPwmSourceClkGrpNum=2000000000\n"
        "RuntimeEnvelopGammaCPNum=2000000000\n");
    for (auto _ : state) {
        C_VexilonPinMapInfoMgr pins;
        pins.LoadFromIni(&ini);
        C_CUIniFile saved;
        pins.SaveToIni(&saved);
        benchmark::DoNotOptimize(&saved);
    }
}
BENCHMARK(BM_HostilePinMapSection)->Unit(benchmark::kMillisecond);

}  // namespace
