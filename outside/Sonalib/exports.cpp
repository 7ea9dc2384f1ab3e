// Sonalib.so: the one export that creates the audio services.
#include "SonalibServices.h"
#include "platform/Export.h"

PLATFORM_EXPORT int CreateAudioServiceInstanceWithHwnd(platform::WindowHandle, int kind, int variant, void** out) {
    try {
        return CreateSonalibService(kind, variant, out);
    } catch (...) {
        if (out) *out = nullptr;
        return 0;
    }
}
