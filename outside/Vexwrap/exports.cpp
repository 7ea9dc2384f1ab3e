// Vexwrap.so: the one export that makes the settings component.
#include "VexwrapUtil.h"
#include "platform/Export.h"

#include <new>

PLATFORM_EXPORT int CreateVXLUtilWrapInterface(IVXLUtilWrap** out) {
    if (!out) return 0;
    *out = new (std::nothrow) C_VexwrapUtil();
    return *out ? 1 : 0;
}
