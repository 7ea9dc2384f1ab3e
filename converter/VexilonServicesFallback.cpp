// The LED/PWM curve engine's services while the engine is not part of the build: every one
// answers that it cannot do its work, and the `.WIO` road raises an exception whose text the
// converter prints as an "Error:" line. The engine's own sources replace this file.
#include "interfaces/VexilonServices.h"

#include <stdexcept>

namespace {

constexpr const char* kNoEngine = "LED/PWM curve engine is not available in this build";

class C_NoVexilonPinUtil : public I_VexilonPinUtil {
public:
    int ReadJson(Json::Value*) override { return 0; }
    int StoreToPinMap(I_ModuleStatInfoMgr*) override { return 0; }
};

class C_NoVXLContentMgr : public I_VXLContentMgr {
public:
    int LoadWioFile(const char*, int, int, int, I_ModuleStatInfoMgr*) override { throw std::runtime_error(kNoEngine); }
    int ApplyColorEvents(I_VexilonPinMapInfoMgr*) override { return 0; }
    int ConvertToEventWave(int, const char*, S_PinCurveRecord*, int, int, I_VexilonPinMapInfoMgr*) override {
        throw std::runtime_error(kNoEngine);
    }
};

}  // namespace

std::unique_ptr<I_VexilonPinUtil> CreateVexilonPinUtil() { return std::make_unique<C_NoVexilonPinUtil>(); }
std::unique_ptr<I_VXLContentMgr> CreateVXLContentMgr() { return std::make_unique<C_NoVXLContentMgr>(); }
std::unique_ptr<I_VexilonPinMapInfoMgr> CreateVexilonPinMapInfoMgr() { return nullptr; }
void UpgradePinPwmTypes(I_VexilonPinMapInfoMgr*) {}
