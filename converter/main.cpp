// resforge: converts the resources queued by an outside producer in a shared-memory block.
#include <cstdio>
#include <string>
#include <vector>

#include "common/CUDllFile.h"
#include "converter/Resforge.h"
#include "platform/Module.h"
#include "platform/TempFile.h"

int main(int argc, char** argv) {
    g_CULibModule = platform::ProgramModule();
    if (!g_CULibModule) {
        std::printf("Fatal Error: GetModuleHandle failed\n");
        return kResforgeExitFailed;
    }
    // An interrupted converter takes its work folders with it.
    platform::RemoveTempDirectoriesOnSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const S_ResforgeArgs parsed = ParseResforgeArgs(args);
    if (parsed.showUsage) {
        PrintResforgeUsage();
        return kResforgeExitOk;
    }
    return RunResforge(parsed);
}
