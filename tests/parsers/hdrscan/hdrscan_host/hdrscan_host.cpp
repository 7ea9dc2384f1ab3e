// hdrscan_host FILE: a host of hdrscan.so for the tests that end one. Loads the library from the
// delivery folder, parses FILE, prints "parsed" once the parser's copy of it is in the temporary
// folder, then waits for a signal with the parser (and its copy) alive.
#include "interfaces/QxParser.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

// libmcpp keeps a few allocations for the life of the process; the leak checker leaves it alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmcpp.so\n"; }
// libmcpp compares a macro name with memcmp over the length of the name sought, past a shorter
// name's buffer; the first differing byte decides, so only the deciding bytes are checked.
extern "C" const char* __asan_default_options() { return "strict_memcmp=0"; }

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hdrscan_host FILE\n");
        return 1;
    }
    void* lib = dlopen(HDRSCAN_DIR "/hdrscan.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    auto create = lib ? reinterpret_cast<CreateParserFn>(dlsym(lib, "CreateParser")) : nullptr;
    I_QxParser* parser = nullptr;
    if (!create || !create(&parser) || !parser) {
        std::fprintf(stderr, "hdrscan_host: no parser: %s\n", lib ? "CreateParser failed" : dlerror());
        return 1;
    }
    if (!parser->AddFile(argv[1]) || !parser->Parse(argv[1])) {
        std::fprintf(stderr, "hdrscan_host: %s\n", parser->GetLastError());
        return 1;
    }
    std::printf("parsed\n");
    std::fflush(stdout);
    for (;;) pause();
}
