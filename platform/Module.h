// Module descriptors: the handle by which code names the module it lives in. A module is the
// program itself or one loaded shared object; it knows its own file path and carries the string
// resources registered for it. Handles stay valid for the life of the process (a module that was
// unloaded keeps a descriptor that no longer names anything loaded).
#pragma once

#include <string>

namespace platform {

class Module;
using ModuleHandle = Module*;

// The running program (its path comes from /proc/self/exe).
ModuleHandle ProgramModule();

// The module whose code or data holds the address: the program or a shared object; null when the
// address lies in no loaded module.
ModuleHandle ModuleFromAddress(const void* address);

// The module the calling code is compiled into. The anchor has internal linkage, so every
// translation unit (and so every shared object) answers itself, never a module that loaded it.
namespace {
const char kModuleAnchor = 0;
inline ModuleHandle CurrentModule() { return ModuleFromAddress(&kModuleAnchor); }
}  // namespace

// Full path of the module's file; "" for a null handle.
std::string ModuleFileName(ModuleHandle module);

}  // namespace platform
