// Any bytes as an instrument file, opened through the instrument service with the Timbrekit
// stand-in beside it (as the wave-table plug-in opens them): a file is read or refused, never
// read past its end.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/CUDllFile.h"
#include "platform/Module.h"
#include "services/instrumentio/InsFileFormat.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The service loads its reader from the library module's folder: the delivery folder.
    void* reader = dlopen(FUZZ_BIN_DIR "/Timbrekit.so", RTLD_NOW | RTLD_LOCAL);
    if (!reader) std::abort();
    g_CULibModule = platform::ModuleFromAddress(dlsym(reader, "CreateServiceInstance"));
    if (!g_CULibModule) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write("voice.ins", data, size);
    C_InsFileFormat format;
    I_InsFile* file = format.Open(path.c_str());
    fuzz_report::Report(file ? "instrument read" : "instrument refused");
    if (!file) return 0;
    file->GetPath();
    file->GetInfo();
    file->GetSize();
    file->Release();
    return 0;
}
