// The services of the LED/PWM curve engine that the converter calls: the job's pin settings
// (read from the job document, stored into a pin map), the loader and converter of `.WIO`
// light-curve resources, and the pin map that every module-information manager carries.
//
// The engine library (ledpwm) provides all of them: the pin settings, the pin map,
// UpgradePinPwmTypes and the `.WIO` content manager. Exceptions raised on the `.WIO` road are
// reported by the converter as "Error:" lines.
//
//   auto pins = CreateVexilonPinUtil();
//   pins->ReadJson(&job["Vexilon"]);
//   pins->StoreToPinMap(moduleInfo);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/ModuleStatInfo.h"

namespace Json {
class Value;
}

class VexilonCurve;

// The 32 pin curves and the PWM frequencies of one job, as the job document carries them.
class I_VexilonPinUtil {
public:
    virtual ~I_VexilonPinUtil() = default;
    virtual void SetFWPwmFrequency(int32_t value) = 0;
    virtual int32_t GetFWPwmFrequency() const = 0;
    virtual void SetHWPwmFrequency(int32_t value) = 0;
    virtual int32_t GetHWPwmFrequency() const = 0;
    // The curve of output pin index (0 to 31); null outside that range.
    virtual VexilonCurve* GetCurve(int index) = 0;
    // Reads v["VexilonWrapInfoMgr"]; absent members and members of the wrong type take their
    // defaults. 1.
    virtual int ReadJson(Json::Value* v) = 0;
    // The members that the last ReadJson found of the wrong type, with their path
    // ("WIOCurve[3].PWMType").
    virtual const std::vector<std::string>& GetBadMembers() const = 0;
    // The settings of converting pins that the last ReadJson refused, as "WIOCurve[3].LvlRes = 256
    // is outside 1 to 255"; the pin map they are stored into names them as refused.
    virtual const std::vector<std::string>& GetRefusedSettings() const = 0;
    // Writes v["VexilonWrapInfoMgr"]. 1; 0 for a value that is neither null nor an object.
    virtual int WriteJson(Json::Value* v) = 0;
    // Takes the converted pins and the frequencies from sub-interface 8 of the manager. 1 when read.
    virtual int LoadFromPinMap(I_ModuleStatInfoMgr* moduleInfo) = 0;
    // Writes the 32 pins and the frequencies into sub-interface 8 of the manager. 1 when stored.
    virtual int StoreToPinMap(I_ModuleStatInfoMgr* moduleInfo) = 0;
};

// One loaded `.WIO` resource, for one conversion.
class I_VXLContentMgr {
public:
    virtual ~I_VXLContentMgr() = default;
    // Loads the wave and its light-curve chunks; with a manager, the file's own pin settings go
    // into its sub-interface 8. 0 success, 1 out of memory, 4 not a wave, 6 bad enciphered chunk
    // header, 13 bad wizard-information header. May raise std::exception.
    virtual int LoadWioFile(const char* path, int crop, int firstSample, int lastSample,
                            I_ModuleStatInfoMgr* moduleInfo) = 0;
    // The id of the chunk ("WIOD", "VXLW", "MIOW" or "VXLI") whose reading ended the last load
    // with a non-zero result; "" when the load did not stop at a chunk.
    virtual const char* GetFailedChunk() = 0;
    // When the last load ended at a "WIOD" curve record that the curve rules refused (result 1):
    // that record (pin, place among the pin's records, kind) and what is wrong with it; else "".
    virtual const char* GetRefusedRecord() = 0;
    // Builds colour-event curves from the loaded wave's user events.
    virtual int ApplyColorEvents(I_VexilonPinMapInfoMgr* pinMap) = 0;
    // Writes the PWM event wave to outputPath in the format formatId (and a ".sld" file beside
    // it for serial LEDs). 0 success, 7 when no wave is loaded. May raise std::exception.
    virtual int ConvertToEventWave(int formatId, const char* outputPath, S_PinCurveRecord* records, int silencePcmRange,
                                   int silenceLimitLength, I_VexilonPinMapInfoMgr* pinMap) = 0;
};

std::unique_ptr<I_VexilonPinUtil> CreateVexilonPinUtil();
std::unique_ptr<I_VXLContentMgr> CreateVXLContentMgr();
// A pin map with its defaults.
std::unique_ptr<I_VexilonPinMapInfoMgr> CreateVexilonPinMapInfoMgr();
// Rewrites every pin of PWM type 1 with type 2, all else unchanged.
void UpgradePinPwmTypes(I_VexilonPinMapInfoMgr* pinMap);
