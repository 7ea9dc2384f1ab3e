// The one export of melodyio.so.
#include "MelodyFile.h"
#include "MelodyFileFormat.h"
#include "interfaces/MelodyService.h"

#include <new>

// Creates a melody service object of the requested type and stores it in out as the matching
// interface pointer; returns 1 for either known type, and 0 for an unknown type or a null out.
extern "C" __attribute__((visibility("default"))) int CreateServiceInstance(int type, void** out) {
    if (!out) return 0;
    switch (type) {
    case kMelodyServiceFormat: *out = static_cast<I_MelodyFileFormat*>(new (std::nothrow) C_MelodyFileFormat); return 1;
    case kMelodyServiceFile: *out = static_cast<I_MelodyFile*>(new (std::nothrow) C_MelodyFile); return 1;
    default: return 0;
    }
}
