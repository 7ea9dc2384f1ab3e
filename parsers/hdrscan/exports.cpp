// The export of hdrscan.so. Loading it makes it the library's module, so a relative base folder is
// taken from the folder of hdrscan.so; the file-parser factory is made by the first CreateParser
// and deleted when the shared object unloads.
#include "QxCParser.h"
#include "common/CUDllFile.h"
#include "interfaces/QxParser.h"

#include <memory>
#include <new>

namespace {

struct S_ParserModule {
    std::unique_ptr<C_ParserFactory> factory;
    S_ParserModule() { g_CULibModule = platform::CurrentModule(); }
};
S_ParserModule g_parserModule;

}  // namespace

extern "C" __attribute__((visibility("default"))) int CreateParser(I_QxParser** out) {
    if (!g_parserModule.factory) g_parserModule.factory.reset(new (std::nothrow) C_ParserFactory);
    I_QxParser* parser =
        g_parserModule.factory ? new (std::nothrow) C_QxCParser(g_parserModule.factory.get()) : nullptr;
    if (out) *out = parser;
    else if (parser) parser->Release();
    return 1;
}
