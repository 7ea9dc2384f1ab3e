// Arbitrary bytes as a deciphered "WIOD" payload (read into the curves of a small sound, with
// and without time scaling) and as a deciphered "VXLW" payload (read into a pin map): neither
// may crash, hang or read outside the bytes. The first two bytes choose the sound's length and
// the scaling; the rest is the payload, given with the "WIO"/"VXL" 1.00 header the readers expect.
// The report names each reader's road: the curves read, a curve that could not be made, or the
// box the reader shows for a record outside the payload; the pin settings read, or the block that
// lies outside the payload.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/model/WavData.h"
#include "ledpwm/CurveAgent.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "ledpwm/WizardChunk.h"
#include "platform/MessageBox.h"
#include "tests/fuzz/FuzzReport.h"
#include "tests/ledpwm/PinMapOnlyModuleInfo.h"

namespace {

std::string g_box;  // the text of the last box the readers showed

int SilentBox(platform::WindowHandle, const std::string& text, const std::string&, unsigned int) {
    g_box = text;
    return platform::IDOK;
}

// The pin-settings reader's code for a block outside the payload.
constexpr int kOutsidePayload = 6;

std::vector<uint8_t> WithMagic(const uint8_t* data, size_t size, const char* magic) {
    std::vector<uint8_t> payload(data, data + size);
    if (payload.size() < 7) payload.resize(7, 0);
    std::memcpy(payload.data(), magic, 3);
    payload[5] = 1;
    payload[6] = 0;
    return payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    platform::SetMessageBoxHook(SilentBox);
    const uint32_t samples = 1 + data[0] * 2u;
    const bool scaled = (data[1] & 1) != 0;
    data += 2;
    size -= 2;

    C_WavData sound;
    sound.SetFormat(8000, samples * 2, 1, 16, 16, 1);
    if (!sound.AllocateData(samples * 2)) return 0;
    C_VXLWaveformPresentationData presentation;
    presentation.Attach(&sound);
    C_VXLCtrlCurveAgent agent(presentation);
    if (agent.Reset(1) == 0) {
        std::vector<uint8_t> wiod = WithMagic(data, size, "WIO");
        g_box.clear();
        const auto length = static_cast<uint32_t>(wiod.size());
        const int result = agent.ParseCurveData(wiod.data(), 0, scaled ? 1 : 0, scaled ? 1.5 : 1.0, length);
        if (result != 0) fuzz_report::Report("curves: a curve could not be made");
        else fuzz_report::Report(g_box.empty() ? "curves: read" : "curves: " + g_box);
    }

    std::vector<uint8_t> vxlw = WithMagic(data, size, "VXL");
    if (vxlw.size() >= 32) {
        C_VexilonPinMapInfoMgr pins;
        C_PinMapOnlyModuleInfo module(&pins);
        auto reader = C_VXLWizardFileDataV1_00::Create(vxlw.data(), static_cast<uint32_t>(vxlw.size()), &module);
        if (reader) {
            const uint32_t length = static_cast<uint32_t>(vxlw.size());
            reader->ReadHeader(vxlw.data());
            const char* road = "pins: global block outside the payload";
            if (reader->ReadGlobalBlock(vxlw.data(), length) == 0) {
                road = "pins: a pin record or point outside the payload";
                if (const int r = reader->ReadPinRecords(vxlw.data(), length); r == 0) {
                    road = reader->ReadOptionBlock(vxlw.data(), length) == kOutsidePayload
                               ? "pins: option block outside the payload"
                               : "pins: read";
                } else if (r != kOutsidePayload) {
                    road = "pins: no memory for the pin records";
                }
            }
            fuzz_report::Report(road);
        }
    }
    return 0;
}
