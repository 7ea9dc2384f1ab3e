// The export of tableemit.so. Loading the generator makes it the library's module, so
// ChipProperty.cfg and Chipdex.so are found beside it. No exception leaves the call.
#include <exception>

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

}  // namespace

extern "C" __attribute__((visibility("default"))) int GenerateInitTableFiles(const char* chipName,
                                                                            I_ModuleStatInfoMgr* project,
                                                                            const char* outputFolder, int mode) {
    try {
        C_InitTableInfoMgr tables(chipName, project, outputFolder, mode);
        return tables.Generate();
    } catch (const std::exception& e) {
        GetGlobalLogger()->LogAt("%s", kTableEmitLogError, kTableEmitLogSource, __LINE__, e.what());
    } catch (...) {
    }
    return 0;
}
