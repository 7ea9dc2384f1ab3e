// A settings component that records every call into a state the test reads and scripts.
#include "VexwrapDouble.h"
#include "interfaces/VexwrapServices.h"
#include "platform/Export.h"

#include <string>

namespace {

// All objects the factory makes share this state, which tests script and read through
// VexwrapDoubleState_.
VexwrapDoubleState g_state;

// Each operation records "slot:..." and the settings as they arrived, then answers g_state.answer.
class C_Double final : public IVXLUtilWrap {
public:
    // The release is counted before the object deletes itself; the private destructor leaves
    // Release as the only way to end it.
    void Release() override {
        ++g_state.released;
        delete this;
    }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    int IOSettings(Json::Value& settings, const int* ports, const int* locals, const char* const* names, int count,
                   const char* chip, int mode) override {
        // The call is recorded before Answer can edit the settings, so received holds them as they
        // came in; a null chip is logged as "(null)".
        Record(settings, "4:" + std::to_string(mode) + ":" + std::to_string(count) + ":" + (chip ? chip : "(null)"));
        for (int i = 0; i < count; ++i) {
            g_state.portIndices.push_back(ports[i]);
            g_state.localPins.push_back(locals[i]);
            g_state.pinNames.push_back(names[i]);
        }
        return Answer(settings, mode);
    }
    int PatternEventSettings(Json::Value& s, int mode) override { return Plain(s, 5, mode); }
    int RuntimeCurveSettings(Json::Value& s, int mode) override { return Plain(s, 6, mode); }
    int FurtherSettings(Json::Value& s, int mode) override { return Plain(s, 7, mode); }
    int ExportToToolProject(Json::Value& exchange, const char* path) override {
        Record(exchange, std::string("8:") + path);
        g_state.exported = exchange;
        return g_state.answer;
    }
    int ImportFromToolProject(Json::Value& exchange, const char* path) override {
        Record(exchange, std::string("9:") + path);
        // After the incoming document is recorded, the caller's document is replaced with the
        // scripted toImport.
        exchange = g_state.toImport;
        return g_state.answer;
    }

private:
    ~C_Double() = default;
    static void Record(const Json::Value& settings, const std::string& call) {
        g_state.calls.push_back(call);
        g_state.received.push_back(settings);
    }
    static int Plain(Json::Value& settings, int slot, int mode) {
        Record(settings, std::to_string(slot) + ":" + std::to_string(mode));
        return Answer(settings, mode);
    }
    static int Answer(Json::Value& settings, int mode) {
        // Only a dialog-mode call with editInDialog set marks the settings; every other call
        // leaves them untouched.
        if (mode == kVexwrapModeDialog && g_state.editInDialog) settings["VexilonWrapInfoMgr"]["Edited"] = true;
        return g_state.answer;
    }
};

}  // namespace

PLATFORM_EXPORT VexwrapDoubleState* VexwrapDoubleState_() { return &g_state; }

PLATFORM_EXPORT int CreateVXLUtilWrapInterface(IVXLUtilWrap** out) {
    *out = nullptr;
    // Modes 1 and 2 both leave *out null; mode 2 reports success anyway.
    if (g_state.factoryMode == 1) return 0;
    if (g_state.factoryMode == 2) return 1;
    ++g_state.made;
    *out = new C_Double();
    return 1;
}
