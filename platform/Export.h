// Marks a C function as an export of a shared object. Deliverables are compiled with hidden
// visibility and linked with a version script; an export needs both this mark and its name in
// the script (add_shared_deliverable EXPORTS).
#pragma once

#define PLATFORM_EXPORT extern "C" __attribute__((visibility("default")))
