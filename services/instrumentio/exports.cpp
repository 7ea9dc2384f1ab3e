// The exports of instrumentio.so. Loading the service makes it the library's module, so the
// outside reader and the service's files are found beside it.
#include "InsFile.h"
#include "InsFileFormat.h"
#include "common/CUDllFile.h"
#include "interfaces/InstrumentService.h"

#include <new>
#include <string>

namespace {

// The service's log file, "Tonewright.log" beside it. The name is kept for the service's whole
// life; nothing is ever written to it.
struct S_ServiceLog {
    std::string path;
};

struct S_ServiceModule {
    S_ServiceLog log;
    S_ServiceModule() {
        g_CULibModule = platform::CurrentModule();
        log.path = GetModuleFolder(1) + "Tonewright.log";
    }
};
S_ServiceModule g_serviceModule;

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetDllVersion() { return kInsServiceVersion; }

extern "C" __attribute__((visibility("default"))) int CreateServiceInstance(int type, void** out) {
    if (!out) return 0;
    switch (type) {
    case kInsServiceFormat: *out = static_cast<I_InsFileFormat*>(new (std::nothrow) C_InsFileFormat); return 1;
    case kInsServiceFile: *out = static_cast<I_InsFile*>(new (std::nothrow) C_InsFile); return 1;
    default: return 0;
    }
}
