// The export of tableemit.so. Loading the generator makes it the library's module, so
// ChipProperty.cfg and Chipdex.so are found beside it. No exception leaves the call.
#include <algorithm>
#include <exception>
#include <string>

#include "common/CUDllFile.h"
#include "common/QxLog.h"
#include "interfaces/TableEmitExports.h"
#include "tablegen/InitTableInfoMgr.h"
#include "tablegen/TableEmitLog.h"

namespace {

struct S_GeneratorModule {
    S_GeneratorModule() { g_CULibModule = platform::CurrentModule(); }
};
S_GeneratorModule g_generatorModule;

// The reason of the calling thread's last failed generation. A plain array: a thread-local object
// with a destructor would leave a call into this library behind when a host unloads it.
thread_local char t_lastError[512];

void KeepError(const std::string& text) {
    const size_t length = std::min(text.size(), sizeof t_lastError - 1);
    text.copy(t_lastError, length);
    t_lastError[length] = '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int GenerateInitTableFiles(const char* chipName,
                                                                             I_ModuleStatInfoMgr* project,
                                                                             const char* outputFolder, int mode) {
    t_lastError[0] = '\0';
    try {
        C_InitTableInfoMgr tables(chipName, project, outputFolder, mode);
        const int result = tables.Generate();
        // An error said and a warning of a generation that still answered 1 reach the caller too,
        // the error first and marked as the chip properties show it.
        std::string text = result == 1 ? std::string() : tables.GetError();
        if (result == 1 && !tables.GetSaidError().empty()) text = kInitTableSaidErrorMark + tables.GetSaidError();
        if (!tables.GetWarning().empty()) text += (text.empty() ? "" : "; ") + tables.GetWarning();
        KeepError(text);
        return result;
    } catch (const std::exception& e) {
        GetGlobalLogger()->LogAt("%s", kTableEmitLogError, kTableEmitLogSource, __LINE__, e.what());
        KeepError(e.what());
    } catch (...) {
        KeepError("unknown failure");
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) const char* GetInitTableFilesError() { return t_lastError; }
