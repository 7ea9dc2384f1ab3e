// A shared object with two exports and internal helpers that must not show up among its dynamic
// symbols.
#include "platform/Export.h"
#include "platform/Module.h"

#include <string>

namespace {

std::string HelperName() { return std::string("test") + "_plugin"; }

}  // namespace

int InternalHelperWithExternalLinkage(int x) { return x * 2; }

PLATFORM_EXPORT int TestPluginAnswer() { return InternalHelperWithExternalLinkage(21); }

// The module's own idea of where it lives.
PLATFORM_EXPORT const char* TestPluginName() {
    static std::string name = HelperName() + "|" + platform::ModuleFileName(platform::CurrentModule());
    return name.c_str();
}
