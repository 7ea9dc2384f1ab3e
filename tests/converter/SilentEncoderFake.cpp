// A test double of the outside encoder that answers yes to every job and writes nothing.
#include "platform/Export.h"
#include "platform/MessageTarget.h"

PLATFORM_EXPORT int GenerateSpeechTempFile(const char*, const char*, int, int, int, void*, platform::WindowHandle) {
    return 1;
}
