// The export of soundexpr.so. Loading it makes it the library's module and sets the load-time
// defaults (rate 6000, mode 0) once; threads starting later never reset what a host has set since.
#include "EquParser.h"
#include "common/CUDllFile.h"
#include "interfaces/EquParser.h"

#include <new>

namespace {

struct S_EquModule {
    S_EquModule() {
        g_CULibModule = platform::CurrentModule();
        EquDefaults().sampleRate = 6000;
        EquDefaults().mode = 0;
    }
};
S_EquModule g_equModule;

}  // namespace

extern "C" __attribute__((visibility("default"))) I_EquParser* CreateInstance() {
    return new (std::nothrow) C_KQEquParser;
}

// Where and why the parser's last Parse stopped ("" after a success); valid until its next Parse.
extern "C" __attribute__((visibility("default"))) const char* GetEquationParseStop(I_EquParser* parser) {
    auto* own = dynamic_cast<C_EquParser*>(parser);
    return own ? own->ParseStop().c_str() : "";
}
