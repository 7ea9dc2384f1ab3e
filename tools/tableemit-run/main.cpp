// tableemit-run PROJECT.twp CHIP OUTDIR MODE [GENERATOR]
// Reads the sections "SynthLibConfigInfo" and "VexilonPinMapInfo" of a tool project into the
// converter's module information, loads tableemit.so from the delivery folder (or the copy
// GENERATOR, which reads the ChipProperty.cfg beside it), calls
// GenerateInitTableFiles and prints its result and, after a 1, the four file paths. Exit code 0
// when the generator answered 1 (a warning it gave, such as a fixed-polyphony overflow, on
// standard error), 1 when it answered 0 (with the generator's reason on standard error: an output
// folder that does not exist or is no folder among them) or said an error while it still wrote
// its files (a chip that ChipProperty.cfg does not hold: tables of the defaults), 2 for a usage
// error, a project that cannot be read (a settings value refused as text or as a value the
// tables cannot carry, named on standard error) or a library that cannot be loaded.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/CUIniFile.h"
#include "converter/ModuleStatInfoMgr.h"
#include "interfaces/TableEmitExports.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "tablegen/InitTableInfoMgr.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tableemit-run PROJECT.twp CHIP OUTDIR MODE [GENERATOR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) return Usage();
    char* end = nullptr;
    const long mode = std::strtol(argv[4], &end, 10);
    if (!*argv[4] || *end || mode < -2147483647L - 1 || mode > 2147483647L) return Usage();

    C_CUIniFile project(argv[1]);
    if (!project.Open()) {
        std::fprintf(stderr, "tableemit-run: cannot read %s: %s\n", argv[1], project.GetErrorText());
        return 2;
    }
    C_ModuleStatInfoMgr info;
    if (!info.SynthLibConfig().LoadFromIni(&project)) {
        std::fprintf(stderr, "tableemit-run: cannot read %s: %s\n", argv[1],
                     info.SynthLibConfig().LoadRefusal().c_str());
        return 2;
    }
    if (!info.PinMap()->LoadFromIni(&project)) {
        const auto* pins = dynamic_cast<C_VexilonPinMapInfoMgr*>(info.PinMap());
        std::fprintf(stderr, "tableemit-run: cannot read %s: %s\n", argv[1],
                     pins ? pins->LoadRefusal().c_str() : "the pin map refused it");
        return 2;
    }
    // Values the tables cannot carry are refused here as the load refuses its values; the
    // generator refuses them the same way for any other host.
    const std::string refused = RefusedSettings(&info.SynthLibConfig(), info.PinMap());
    if (!refused.empty()) {
        std::fprintf(stderr, "tableemit-run: cannot read %s: %s\n", argv[1], refused.c_str());
        return 2;
    }

    // A GENERATOR without a folder is the file of that name here, not one the loader searches for.
    std::string libPath = std::string(TABLEEMIT_DIR) + "/tableemit.so";
    if (argc == 6) libPath = std::string(std::strchr(argv[5], '/') ? "" : "./") + argv[5];
    void* lib = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "tableemit-run: %s\n", dlerror());
        return 2;
    }
    auto generate = reinterpret_cast<GenerateInitTableFilesFn>(dlsym(lib, "GenerateInitTableFiles"));
    if (!generate) {
        std::fprintf(stderr, "tableemit-run: %s\n", dlerror());
        dlclose(lib);
        return 2;
    }
    const int result = generate(argv[2], &info, argv[3], static_cast<int>(mode));
    std::printf("result %d\n", result);
    auto reason = reinterpret_cast<GetInitTableFilesErrorFn>(dlsym(lib, "GetInitTableFilesError"));
    const std::string text = reason && reason() ? reason() : "";
    if (result != 1)
        std::fprintf(stderr, "tableemit-run: %s\n", text.empty() ? "the generator gave no reason" : text.c_str());
    else if (!text.empty()) std::fprintf(stderr, "tableemit-run: %s\n", text.c_str());
    // An error the generator said while it still wrote its files (tables of defaults) fails the
    // run as well: its files do not hold what was asked for.
    const bool said = text.rfind(kInitTableSaidErrorMark, 0) == 0;
    if (result == 1) {
        // The paths the generator wrote, from the same naming rule.
        C_InitTableInfoMgr names(argv[2], &info, argv[3], static_cast<int>(mode));
        for (int file = 0; file < kInitTableFiles; ++file)
            std::printf("%s\n", names.GetPath(static_cast<E_InitTableFile>(file)).c_str());
    }
    dlclose(lib);
    return result == 1 && !said ? 0 : 1;
}
