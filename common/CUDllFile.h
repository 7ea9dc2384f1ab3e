// The library's layer over the platform for outside shared objects ("DLLs"), simple file tests,
// file times and lengths, and the folder of the library's own module, beside which every outside
// component and settings file lives.
#pragma once

#include "CUString.h"
#include "platform/FileTimes.h"
#include "platform/MessageTarget.h"
#include "platform/Module.h"

#include <cstdint>
#include <string>

using platform::FILETIME;
using platform::ModuleHandle;
using platform::SYSTEMTIME;

// The library's module: its folder and string resources are the library's. The hosting program
// sets it first thing (platform::ProgramModule(), or platform::CurrentModule() in a shared object);
// null until then.
extern ModuleHandle g_CULibModule;

// Loads an outside shared object ("X.dll" and "X" load "X.so"; a bare name is taken from the
// library's module folder). Null on failure; with `report` non-zero a message box first shows
// "Load '%s' failed !\r\nError Code %lu: %s" under `caption` (default "Load Dll Library").
ModuleHandle LoadDllLibrary(const char* path, const char* caption = nullptr, platform::WindowHandle owner = nullptr,
                            int report = 1);

// An export of a loaded module. Null for a null module (never reported); on failure with `report`
// non-zero a message box shows "Get '%s()' address from '%s' failed !\r\nError Code %lu: %s" under
// `caption` (default "Get Procedure Address").
void* GetDllProcAddress(ModuleHandle module, const char* name, const char* caption = nullptr,
                        platform::WindowHandle owner = nullptr, int report = 1);

// Unloads a module loaded with LoadDllLibrary.
int FreeDllLibrary(ModuleHandle module);

// 1 when the path names an existing file that can be opened (a folder gives 0).
int FileExists(const char* path);
inline int FileExists(const std::string& path) { return FileExists(path.c_str()); }
// 1 when the path names an existing folder.
int DirectoryExists(const char* path);
inline int DirectoryExists(const std::string& path) { return DirectoryExists(path.c_str()); }

// The file's length in bytes (low 32 bits), -1 when it cannot be opened.
std::int32_t QueryFileLength(const char* path);
// The file's creation, last-access and last-write times (UTC); 1 on success, 0 on failure.
int QueryFileTimes(const char* path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

// The folder of g_CULibModule's file (the program's when none is set), as written (not upper-cased).
// trailing 1: ends with a separator; 0: does not; other values keep the folder's own ending.
C_CUString GetModuleFolder(int trailing);
// The same rule for a given module path: drive and folder; an empty folder gives the drive and "/".
C_CUString FolderOfModulePath(const std::string& modulePath, int trailing);

// The outside file-properties component "Fileprops" in a folder, used for file times and lengths
// when present. Exports: int GetFileTimes(const char*, FILETIME*, FILETIME*, FILETIME*) and
// std::int32_t GetFileLen(const char*).
class C_FilepropsAccess {
public:
    explicit C_FilepropsAccess(const std::string& folder);
    ~C_FilepropsAccess();
    C_FilepropsAccess(const C_FilepropsAccess&) = delete;
    C_FilepropsAccess& operator=(const C_FilepropsAccess&) = delete;

    bool IsLoaded() const { return module_ != nullptr; }
    int QueryFileTimes(const char* path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
    std::int32_t QueryFileLength(const char* path);

    // The process-wide instance over GetModuleFolder(1), made on first use.
    static C_FilepropsAccess& Instance();

private:
    ModuleHandle module_ = nullptr;
};
