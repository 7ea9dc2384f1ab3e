// C_VXLFileConverter (the file converter).
//
// The file converter: turns a light-curve resource into a sound whose action events drive the
// chip's output pins. Every converted pin's rendered levels go through the pin's transfer curve,
// are quantised to its level resolution and thinned out in time; each kept change becomes an
// event (253 - pin, position, level). The "MIPS-First PWM" method (2) turns the changes into
// toggle events on a fixed grid instead (PwmEventGen.h). Markers, an end event and the serial-LED
// frame events complete the list; then the sound is saved in the target format.
//
//   C_VXLFileConverter converter;
//   int rc = converter.Convert(sound, &agent, 2, "/out/voice@_.WAV", pinMap->PrepareCurveRecords(),
//                              threshold, minSilence, pinMap, &wizardInfo);   // 0, 1, 2, 5 or 10
//
// A failure of the toggle events throws std::runtime_error("Error occurs when generating PWM
// signal events"); the caller reports its text.
#pragma once

#include <cstdint>

#include "audio/model/WavData.h"
#include "interfaces/ModuleStatInfo.h"
#include "ledpwm/CurveAgent.h"
#include "ledpwm/PinCurve.h"

class C_VXLWizardInfo;

class C_VXLFileConverter {
public:
    C_VXLFileConverter() = default;
    virtual ~C_VXLFileConverter() = default;

    // Builds the event wave from source and agent and saves it at outputPath in format formatId.
    // 0 success; 1 memory or event failure; 2 a record with resolution 0 or a multipin mask beyond
    // 16 pins; 5 the sound cannot be saved; the `.sld` writer's result (2, 10) for serial LEDs.
    // wizardInfo may be null (no serial LEDs).
    int Convert(I_WavData* source, C_VXLCtrlCurveAgent* agent, int formatId, const char* outputPath,
                S_PinCurveRecord* records, int silenceThreshold, int minSilenceLength, I_VexilonPinMapInfoMgr* pinMap,
                C_VXLWizardInfo* wizardInfo);

    // Copies samples, format, write parameters and events of source into output, then adds the
    // pin events. 0, 1 or 2 as Convert.
    int BuildEvents(I_WavData* source, C_VXLCtrlCurveAgent* agent, S_PinCurveRecord* records, C_WavData* output,
                    I_VexilonPinMapInfoMgr* pinMap);
    // Adds the pin events, markers and end event of every converted pin to output.
    int GeneratePwmEvents(C_WavData* output, C_VXLCtrlCurveAgent* agent, S_PinCurveRecord* records,
                          I_VexilonPinMapInfoMgr* pinMap);
    // Adds the kept level changes of one pin to target. 0; 1 when an event cannot be added or
    // memory fails; 2 for a resolution of 0. lastLevel receives the last emitted level.
    int GeneratePinEvents(I_WavData* target, C_VXLPwmPinCtrlCurve* pinCurve, const S_PinCurveRecord* record,
                          uint8_t* lastLevel, int stepOverride);
    // Transfer map (256 values), quantisation table (256 values) and one mark per sample
    // (1 curve boundary, 2 inside a flash curve, 3 inside an image curve, else 0). marks holds
    // sampleCount bytes. The record's yResolution must be non-zero.
    void BuildLevelMaps(const S_PinCurveRecord* record, C_VXLPwmPinCtrlCurve* pinCurve, uint32_t sampleCount,
                        uint8_t* curveMap, uint8_t* levelTable, uint8_t* marks);
    // The pin's multipin value shifted right by 8 bits when its record converts, else 0.
    uint64_t GetMultiPinMask(I_VexilonPinMapInfoMgr* pinMap, uint32_t pin);

private:
    // The level changes of every converted pin into target, each pin's multipin mask into pinMask
    // (kPinCount values). 0, 1 or 2 as Convert.
    int ConvertPins(I_WavData* target, C_VXLCtrlCurveAgent* agent, const S_PinCurveRecord* records,
                    I_VexilonPinMapInfoMgr* pinMap, int32_t unit, uint32_t sampleCount, uint64_t* pinMask);
};
