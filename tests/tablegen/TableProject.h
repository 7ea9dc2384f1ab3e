// Projects for the init-table tests, built in code on the converter's module information (the
// object a build host hands the generator): a synthesizer configuration without speech channels,
// polyphony or pins, and helpers that make pins convert.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "converter/ModuleStatInfoMgr.h"
#include "test_support.h"

namespace tablegen_test {

constexpr S_CurvePoint kRisingPoints[] = {{0, 0}, {255, 255}};

// A pin whose curve record converts (convert byte 1 unless told), with its PWM type, level (Y) and
// X resolution and its transfer points.
inline void SetConvertingPin(I_VexilonPinMapInfoMgr* pinMap, int pin, uint8_t pwmType, uint8_t yResolution,
                             uint16_t xResolution = 100,
                             std::vector<S_CurvePoint> points = {std::begin(kRisingPoints), std::end(kRisingPoints)},
                             uint8_t convert = 1) {
    S_PinCurveRecord record{convert, static_cast<uint8_t>(253 - pin),      xResolution,  yResolution,
                            0,       static_cast<uint32_t>(points.size()), points.data()};
    pinMap->SetPinInfo(static_cast<uint16_t>(pin), 0, 0, pwmType, 0, 0, 0, &record);
}

// Pins 0 .. count - 1 converting with one PWM type and level resolution.
inline void SetConvertingPins(I_VexilonPinMapInfoMgr* pinMap, int count, uint8_t pwmType, uint8_t yResolution) {
    for (int pin = 0; pin < count; ++pin) SetConvertingPin(pinMap, pin, pwmType, yResolution);
}

// A project with no speech channel, no polyphony, no converting pin and everything off.
struct S_EmptyProject {
    C_ModuleStatInfoMgr info;
    C_SynthLibConfigInfoMgr& synth = info.SynthLibConfig();
    I_VexilonPinMapInfoMgr* pins = info.PinMap();

    S_EmptyProject() {
        synth.SetChannelNum(0);
        synth.SetPolyphonyNum(0);
        synth.SetEVONums(0);
        synth.SetOptionFunctionFlag(0);
        synth.SetPWMOutputRates(0);
        pins->SetDynamicCurveEnable(0);
        pins->GetSerialLEDMgr()->SetEnable(0);
    }
};

// A folder with a ChipProperty.cfg in which the test chip "KX2300" has no MIDI.
struct S_ChipFolder {
    testing_support::TempDir dir;
    S_ChipFolder() { testing_support::WriteFileText(dir.file("ChipProperty.cfg"), "[KX2300]\nIsSupportMIDI=0\n"); }
    std::string path() const { return dir.path().string(); }
};

// "\n" line ends as the generator writes them.
inline std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The text of a conditional C table with the given array name ("aby" + base name), condition and
// bytes, inside its comment and include guard.
inline std::string ConditionalTable(const std::string& name, const std::string& condition,
                                    const std::vector<unsigned>& bytes) {
    std::string guard;
    for (char c : name.substr(3)) guard += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    guard += "_H";
    std::string text = "/* Defines the table " + name +
                       ": include this header in one .c file of the firmware only. */\n#ifndef " + guard +
                       "\n#define " + guard + "\n#include \"Platform.h\"\n#include \"SynthesizerParam_C.h\"\n#if " +
                       condition + "\n__attribute__((aligned (4))) const BYTE " + name + " [] = {\n";
    char line[32];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(line, sizeof line, i + 1 < bytes.size() ? "\t0x%X,\n" : "\t0x%X \n", bytes[i]);
        text += line;
    }
    return Crlf(text + "};\n#else\n#define " + name + "\tNULL\n#endif\n#endif /* " + guard + " */\n");
}

}  // namespace tablegen_test
