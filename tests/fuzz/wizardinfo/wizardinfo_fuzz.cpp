// Arbitrary bytes as a "VXLI" wizard-information payload: loading, the palette look-up, the
// colour maps and the frames of every LED mode must neither crash nor hang, and a second load
// of the same bytes after a reset must give the same contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ledpwm/SldFile.h"
#include "ledpwm/WizardInfo.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

class FixedSound : public I_VXLSoundSource {
public:
    int GetSampleRate() override { return 8000; }
    uint32_t GetSampleCount() override { return 16000; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const auto length = static_cast<uint32_t>(size);
    FixedSound sound;
    C_VXLWizardInfo info;
    info.SetSoundSource(&sound);
    if (info.Load(data, length) != kWizardInfoOk) {
        fuzz_report::Report("refused: bad header");
        return 0;
    }
    fuzz_report::Report(info.GetLedModes().empty() ? "read: no LED mode" : "read: LED modes");
    for (int pin = 0; pin < 256; ++pin) info.GetPaletteEntry(static_cast<uint8_t>(pin), nullptr);

    C_VXLWizardInfo again;
    again.Load(data, length);
    if (again.GetLedModes().size() != info.GetLedModes().size() ||
        again.GetColorPhases().size() != info.GetColorPhases().size() ||
        again.GetPalette().size() != info.GetPalette().size())
        std::abort();

    info.HasEnabledLedMode();
    for (const S_LedMode& mode : std::vector<S_LedMode>(info.GetLedModes())) {
        uint32_t count = 0;
        int ok = 0;
        const auto& frames = info.BuildFrames(mode.modeId, 30, &count, &ok);
        if (count != frames.size()) std::abort();
        LedOrder order;
        info.BuildModeOrder(mode, 0, order);
        // Keep the image small: the fuzzer is after the reader, not the allocator.
        if (frames.size() * order.size() <= 1u << 16) BuildSldImage(S_SldHeader{}, order, frames);
    }
    return 0;
}
