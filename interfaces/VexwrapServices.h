// IVXLUtilWrap: the LED/PWM settings component ("Vexwrap.so" beside the workbench) that edits the
// project's LED/PWM settings document in place, and exports it into / imports it from a tool project.
//
//   IVXLUtilWrap* wrap = nullptr;
//   if (CreateVXLUtilWrapInterface(&wrap) && wrap) {
//       wrap->PatternEventSettings(settings, kVexwrapModeLoaded);
//       wrap->Release();
//   }
//
// The order of the virtual functions is the interface: slot 1 release, slots 2 and 3 unused by the
// workbench, then the operations 4 to 9. Every operation answers 1 when it is done. The settings
// document is a JSON object with the members "SLEDInfoMgr" and "VexilonWrapInfoMgr"; the exchange
// document of export and import is {"VexilonInfoMgr": {"SLEDInfoMgr": ..., "VexilonWrapInfoMgr": ...}}.
// Host and component link the same shared jsoncpp, so a Json::Value& crosses between them.
#pragma once

#include <cstdint>

namespace Json {
class Value;
}

// The mode argument: the user asked for the dialog, or the settings were just loaded (no dialog;
// slot 4 then gets no pin lists, count 0 and no chip name).
constexpr int kVexwrapModeDialog = 0;
constexpr int kVexwrapModeLoaded = 1;

class IVXLUtilWrap {
public:
    // 1: frees the object (the workbench calls it before it unloads the component).
    virtual void Release() = 0;
    // 2, 3: present for the slot order, not used by the workbench.
    virtual int Reserved2() = 0;
    virtual int Reserved3() = 0;
    // 4: the I/O settings of a chip's output pins. The lists are parallel, pinCount long; chipName
    // is UTF-8.
    virtual int IOSettings(Json::Value& settings, const int* portIndices, const int* localPins,
                           const char* const* pinNames, int pinCount, const char* chipName, int mode) = 0;
    // 5: pattern events.
    virtual int PatternEventSettings(Json::Value& settings, int mode) = 0;
    // 6: run-time curves.
    virtual int RuntimeCurveSettings(Json::Value& settings, int mode) = 0;
    // 7: a further settings operation of the same form.
    virtual int FurtherSettings(Json::Value& settings, int mode) = 0;
    // 8: writes the exchange document into the tool project (path in UTF-8).
    virtual int ExportToToolProject(Json::Value& exchange, const char* toolProject) = 0;
    // 9: fills the exchange document from the tool project (path in UTF-8).
    virtual int ImportFromToolProject(Json::Value& exchange, const char* toolProject) = 0;

protected:
    // Only Release frees the object.
    ~IVXLUtilWrap() = default;
};

// The component's one export: nonzero with a non-null object is success.
extern "C" {
typedef int (*PFN_CreateVXLUtilWrapInterface)(IVXLUtilWrap** out);
int CreateVXLUtilWrapInterface(IVXLUtilWrap** out);
}
