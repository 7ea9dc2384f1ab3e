// C_VexwrapUtil: the stand-in's IVXLUtilWrap. The pin settings ("VexilonWrapInfoMgr") go through the
// LED/PWM engine's C_VexilonPinUtil, so what it writes is what the converter reads; "SLEDInfoMgr"
// and any other member pass through untouched.
//
//   slots 4-7, mode 1   normalise "VexilonWrapInfoMgr" (absent members take the engine's defaults)
//   slot 4, mode 0      the "I/O Settings" dialog over the chip's pins (1 whether OK or Cancel)
//   slots 5-7, mode 0   no editor here: a box saying so, 0
//   slot 8 / 9          the exchange document's "VexilonInfoMgr" as [Json] Vexilon of the tool
//                       project, one line of JSON (see README.md)
#pragma once

#include "interfaces/VexwrapServices.h"

#include <string>

class C_VexwrapUtil final : public IVXLUtilWrap {
public:
    void Release() override { delete this; }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    int IOSettings(Json::Value& settings, const int* portIndices, const int* localPins, const char* const* pinNames,
                   int pinCount, const char* chipName, int mode) override;
    int PatternEventSettings(Json::Value& settings, int mode) override;
    int RuntimeCurveSettings(Json::Value& settings, int mode) override;
    int FurtherSettings(Json::Value& settings, int mode) override;
    int ExportToToolProject(Json::Value& exchange, const char* toolProject) override;
    int ImportFromToolProject(Json::Value& exchange, const char* toolProject) override;

private:
    ~C_VexwrapUtil() = default;
    int NoEditor(Json::Value& settings, int mode);
};
