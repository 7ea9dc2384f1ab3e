// Loading shared objects at run time: dlopen/dlsym/dlclose, each failure reported as a numeric
// code the callers print (below) and a readable text (from dlerror()).
//
//   platform::LoadError err;
//   platform::ModuleHandle m = platform::LoadModule("/opt/tool/Fmtquery.dll", &err);  // loads Fmtquery.so
//   auto fn = reinterpret_cast<int (*)()>(platform::ModuleSymbol(m, "CreateInstance", &err));
//   platform::FreeModule(m);
#pragma once

#include "Module.h"

#include <string>

namespace platform {

// The codes the callers print: the module or one of its dependencies was not found (or could not
// be loaded), the file is not a loadable object, the export does not exist.
constexpr unsigned long kErrorModNotFound = 126;
constexpr unsigned long kErrorProcNotFound = 127;
constexpr unsigned long kErrorBadExeFormat = 193;

struct LoadError {
    unsigned long code = 0;
    std::string text;  // dlerror() text
};

// The shared object a stored module path names: "X.dll" (any case) -> "X.so", "X" -> "X.so"; a name that
// already ends in ".so" or carries another extension is kept.
std::string SharedObjectPath(const std::string& dllPath);

// Loads a shared object (path mapped by SharedObjectPath). A bare file name (no separator) is taken
// from `folder`, never from the system's library search path. Null on failure, with `error` filled.
ModuleHandle LoadModule(const std::string& path, LoadError* error = nullptr, const std::string& folder = {});

// An exported symbol of a module loaded with LoadModule (or of the program); null on failure.
void* ModuleSymbol(ModuleHandle module, const char* name, LoadError* error = nullptr);

// Drops one LoadModule reference; false when the module was not loaded by LoadModule.
bool FreeModule(ModuleHandle module);

}  // namespace platform
