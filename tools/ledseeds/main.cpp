// ledseeds OUTDIR: writes seed inputs for the four LED/PWM fuzz targets into OUTDIR/curvedata,
// OUTDIR/ledset, OUTDIR/wio and OUTDIR/wizardinfo, built with the test builders, so that a short
// fuzzing run starts inside the record readers instead of at their header checks:
//
//   build/tools/bin/ledseeds seeds && build-fuzz/fuzz/fuzz_wio seeds/wio -max_total_time=60
#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/EncryptPC1.h"
#include "ledpwm/VexilonPinUtil.h"
#include "testkit/WioFileBuilder.h"
#include "testkit/WizardInfoBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The key of the "Cipher.ini" that the `.WIO` fuzz target writes for itself.
constexpr const char* kFuzzLedChunkKey = "FuzzLedChunkKey";

bool WriteSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(folder);
    FILE* f = std::fopen((folder / name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

Bytes Prefixed(std::initializer_list<uint8_t> prefix, const Bytes& payload) {
    Bytes out(prefix);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Encipher(const Bytes& plain) {
    C_EncryptPC1 pc1;
    pc1.SetCurrentKey(kFuzzLedChunkKey);
    Bytes out(plain.size());
    if (!plain.empty()) pc1.EncryptBuffer(plain.data(), out.data(), plain.size());
    return out;
}

Bytes Masks() {
    LeWriter w;
    for (uint32_t pin = 0; pin < 32; ++pin) {
        w.U32(pin << 8);
        w.U32(0);
    }
    return w.Buffer();
}

// Two modes: a grouped order with a fade between two phases, and an "APHI" order.
Bytes WizardInfo() {
    WizardInfoBuilder b;
    S_LedMode aphi = MakeMode(2, 1, 0);
    aphi.orderKind = 0;
    b.Palette(1, 0x00FF8000).Mode(MakeMode(1, 0, 3)).Mode(aphi).Order(2, {{1, 0, 2, {}}, {0, 0, 1, {}}});
    b.Phase(1, 0, 1, {}, {Colour(0, 0, 0x000000FF), Colour(1, 0, 0x0000FF00)});
    b.Phase(1, 800, 0, {}, {Colour(0, 0, 0x00FF0000), Colour(1, 0, 0x00FFFFFF)});
    b.Phase(2, 0, 0, {Colour(1, 0, 0xB), Colour(0, 0, 0xA)}, {});
    b.ColorTable(0, {0x112233, 0x445566}, 2);
    return b.Bytes();
}

std::string PinSettingsJson() {
    C_VexilonPinUtil pins;
    VexilonCurve* curve = pins.GetCurve(3);
    curve->SetEnable(1);
    curve->SetPWMType(2);
    curve->SetLvlRes(31);
    curve->SetSmplFreq(50);
    curve->SetPoint(0, 0, 0);
    curve->SetPoint(1, 255, 31);
    Json::Value root;
    pins.WriteJson(&root);
    return Json::StyledWriter().write(root);
}

constexpr const char* kPinMapSection =
    "Pin3_Convert=1\nPin3_OutPortIndex=1\nPin3_OutPinPWMType=2\nPin3_MapEventIndex=250\nPin3_XResolution=50\n"
    "Pin3_YResolution=31\nPin3_AdjustCurveCtrlPointNum=2\nPin3_AdjustCurveCtrlPoint0_X=0\n"
    "Pin3_AdjustCurveCtrlPoint0_Y=0\nPin3_AdjustCurveCtrlPoint1_X=255\nPin3_AdjustCurveCtrlPoint1_Y=31\n"
    "VXLConvertMethod=2\nSampleAlign=4\nMaxEventColorNumber=3\nEnableColorEvent=1\nEventColorType0=1\n"
    "EventColor0=255\nEventColorType1=2\nEventColorCurveSet1_0=2\nEventColorCurveSet1_1=-1\nEventColorType2=3\n"
    "EventColorCurveMap2=197121\nEventColorBindedPins0_0=4\nEventColorBindedPins0_1=-1\nIOExpanderNum=1\n"
    "IOExpander0=exp\nIOExpander_ClkSource0.0.0=2\nHwPwmSourceClkGrpNum=2\nHwPwmSourceClk_0=60\n"
    "HwPwmSourceClk_1=80\nRuntimeEnvelopGammaCPNum=2\nRuntimeEnvelopGammaCP0_X=0\nRuntimeEnvelopGammaCP0_Y=0\n"
    "RuntimeEnvelopGammaCP1_X=255\nRuntimeEnvelopGammaCP1_Y=255\nSerialLEDEnable=1\nSerialLEDSampleFreq=30\n";

// Converting pins the section refuses: one without its resolutions, one with a resolution of 0
// and a point count above its points; what the pin map then saves must read back.
constexpr const char* kUnusablePins =
    "Pin3_Convert=1\nPin5_Convert=1\nPin5_XResolution=0\nPin5_YResolution=9\nPin5_AdjustCurveCtrlPointNum=3\n"
    "Pin5_AdjustCurveCtrlPoint0_X=0\nPin5_AdjustCurveCtrlPoint0_Y=0\nDynamicCurveNumber=1\n"
    "DynamicCurveColor0=0x1FF8000\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ledseeds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const Bytes wiod = wio_test::WiodPayload({{0, 2, 50, 200}, {3, 10, 90, 100}, {0x85, 0, 99, 7}});
    const Bytes vxlw = wio_test::VxlwPayload({{2, 1, 0, 1, 251, 50, 8}, {3, 1, 1, 2, 250, 30, 31}});
    const Bytes vxli = WizardInfo();
    bool ok = true;
    // curvedata: sound length byte (101 samples) and scale byte, then the payload.
    ok &= WriteSeed(out / "curvedata", "wiod", Prefixed({50, 0}, wiod));
    ok &= WriteSeed(out / "curvedata", "wiod-scaled", Prefixed({50, 1}, wiod));
    ok &= WriteSeed(out / "curvedata", "vxlw", Prefixed({50, 0}, vxlw));
    // Pin settings cut inside the second pin record, and inside the option block.
    ok &= WriteSeed(out / "curvedata", "vxlw-cut-pins", Prefixed({50, 0}, Bytes(vxlw.begin(), vxlw.begin() + 60)));
    ok &= WriteSeed(out / "curvedata", "vxlw-cut-options", Prefixed({50, 0}, Bytes(vxlw.begin(), vxlw.end() - 4)));
    ok &= WriteSeed(out / "ledset", "section.ini", Text(kPinMapSection));
    ok &= WriteSeed(out / "ledset", "unusable-pins.ini", Text(kUnusablePins));
    ok &= WriteSeed(out / "ledset", "pins.json", Text(PinSettingsJson()));
    ok &=
        WriteSeed(out / "ledset", "bad-member.json", Text("{\"VexilonWrapInfoMgr\": {\"FWPwmFrequency\": \"fast\"}}"));
    ok &= WriteSeed(out / "wizardinfo", "vxli", vxli);
    // The 38-byte header block alone: a payload that reads but holds no LED mode.
    ok &= WriteSeed(out / "wizardinfo", "no-led-mode", Bytes(vxli.begin(), vxli.begin() + 38));
    ok &= WriteSeed(out / "wizardinfo", "bad-header", Text("WIZ"));
    // wio: the crop byte, then a whole file with its chunks enciphered with the fuzzing key.
    const Bytes wio = wio_test::WioFile(
        {1, 16, 8000, wio_test::Samples16(100)},
        {{"WIOD", Encipher(wiod)}, {"VXLW", Encipher(vxlw)}, {"MIOW", Encipher(Masks())}, {"VXLI", vxli}});
    ok &= WriteSeed(out / "wio", "all-chunks", Prefixed({0}, wio));
    ok &= WriteSeed(out / "wio", "cropped", Prefixed({21}, wio));
    // A file for each refusal: no sound, a "WIOD" and a "VXLW" payload of another version, an
    // empty "MIOW" chunk, and a "VXLI" chunk that is not wizard information.
    ok &= WriteSeed(out / "wio", "not-a-sound", Prefixed({0}, Text("plain text, not a sound")));
    Bytes otherVersion = wiod;
    otherVersion[5] = 2;
    const wio_test::WavSpec sound{1, 16, 8000, wio_test::Samples16(100)};
    auto alone = [&](const char* tag, const Bytes& chunk) {
        return Prefixed({0}, wio_test::WioFile(sound, {{tag, chunk}}));
    };
    ok &= WriteSeed(out / "wio", "wiod-version", alone("WIOD", Encipher(otherVersion)));
    otherVersion = vxlw;
    otherVersion[5] = 2;
    ok &= WriteSeed(out / "wio", "vxlw-version", alone("VXLW", Encipher(otherVersion)));
    ok &= WriteSeed(out / "wio", "miow-empty", alone("MIOW", {}));
    ok &= WriteSeed(out / "wio", "vxli-not-wizard", alone("VXLI", Text("WIZ")));
    if (!ok) {
        std::fprintf(stderr, "ledseeds: cannot write the seeds into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
