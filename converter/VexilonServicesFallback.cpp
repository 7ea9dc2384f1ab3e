// The `.WIO` road of the LED/PWM curve engine while its content manager is not part of the
// build: loading raises an exception whose text the converter prints as an "Error:" line. The
// pin settings and the pin map come from the engine library itself.
#include "interfaces/VexilonServices.h"

#include <stdexcept>

namespace {

constexpr const char* kNoEngine = "LED/PWM curve engine is not available in this build";

class C_NoVXLContentMgr : public I_VXLContentMgr {
public:
    int LoadWioFile(const char*, int, int, int, I_ModuleStatInfoMgr*) override { throw std::runtime_error(kNoEngine); }
    int ApplyColorEvents(I_VexilonPinMapInfoMgr*) override { return 0; }
    int ConvertToEventWave(int, const char*, S_PinCurveRecord*, int, int, I_VexilonPinMapInfoMgr*) override {
        throw std::runtime_error(kNoEngine);
    }
};

}  // namespace

std::unique_ptr<I_VXLContentMgr> CreateVXLContentMgr() { return std::make_unique<C_NoVXLContentMgr>(); }
