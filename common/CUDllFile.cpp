/*
 * Wraps the platform loader for outside shared objects, with optional message-box reports.
 * File-length and file-time queries go through one process-wide C_FilepropsAccess. That object
 * uses the Fileprops component in the library's module folder when it loads, and the platform
 * calls otherwise. Folder lookups start from g_CULibModule and fall back to the program's module
 * while it is null.
 */
#include "CUDllFile.h"

#include "CUMessage.h"
#include "CUPath.h"
#include "platform/DynamicLoader.h"
#include "platform/MessageBox.h"

#include <sys/stat.h>

ModuleHandle g_CULibModule = nullptr;

namespace {

ModuleHandle LibraryModule() { return g_CULibModule ? g_CULibModule : platform::ProgramModule(); }

}  // namespace

ModuleHandle LoadDllLibrary(const char* path, const char* caption, platform::WindowHandle owner, int report) {
    platform::LoadError error;
    // The library module's folder with a trailing separator, handed to LoadModule along with the
    // path.
    std::string folder = GetModuleFolder(1);
    ModuleHandle module = platform::LoadModule(path ? path : "", &error, folder);
    if (!module && report) {
        // The file we actually tried: "X.dll" is looked for as "X.so".
        std::string tried = platform::SharedObjectPath(path ? path : "");
        std::string text =
            StringFormat("Load '%s' failed !\r\nError Code %lu: %s", tried.c_str(), error.code, error.text.c_str());
        platform::ShowMessageBox(owner, text, caption ? caption : "Load Dll Library", platform::MB_OK);
    }
    return module;
}

void* GetDllProcAddress(ModuleHandle module, const char* name, const char* caption, platform::WindowHandle owner,
                        int report) {
    if (!module) return nullptr;
    platform::LoadError error;
    void* proc = platform::ModuleSymbol(module, name, &error);
    if (!proc && report) {
        std::string text = StringFormat("Get '%s()' address from '%s' failed !\r\nError Code %lu: %s", name ? name : "",
                                        platform::ModuleFileName(module).c_str(), error.code, error.text.c_str());
        platform::ShowMessageBox(owner, text, caption ? caption : "Get Procedure Address", platform::MB_OK);
    }
    return proc;
}

int FreeDllLibrary(ModuleHandle module) { return platform::FreeModule(module) ? 1 : 0; }

int FileExists(const char* path) {
    if (!path || !*path) return 0;
    // Existence is judged by ReadFileLength: any non-negative length, zero included, counts as
    // existing.
    return platform::ReadFileLength(path) >= 0 ? 1 : 0;
}

int DirectoryExists(const char* path) {
    if (!path || !*path) return 0;
    struct stat st {};
    // stat follows links, so a link to a folder also counts as a folder.
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

// Both free queries go through the single instance, so the first call decides, for the rest of the
// process, whether Fileprops is used.
std::int32_t QueryFileLength(const char* path) { return C_FilepropsAccess::Instance().QueryFileLength(path); }

int QueryFileTimes(const char* path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    return C_FilepropsAccess::Instance().QueryFileTimes(path, creation, lastAccess, lastWrite);
}

C_CUString FolderOfModulePath(const std::string& modulePath, int trailing) {
    C_CUPath path(modulePath);
    std::string folder = path.GetDrive();
    std::string dir = path.GetDir();
    // With no folder part the result is the drive followed by '/', whatever trailing asks.
    if (dir.empty()) return C_CUString(folder + "/");
    // A folder without a leading separator gets one, so it does not run into the drive.
    if (dir[0] != '/' && dir[0] != '\\') folder += '/';
    folder += dir;
    bool endsWithSeparator = folder.back() == '/' || folder.back() == '\\';
    // Example: dir '/lib/' with trailing 0 gives drive + '/lib', and with 1 keeps '/lib/'. Dir
    // '/lib' with trailing 1 gives '/lib/'. Any other trailing value leaves either form as it is.
    if (endsWithSeparator && trailing == 0) folder.pop_back();
    else if (!endsWithSeparator && trailing == 1) folder += '/';
    return C_CUString(folder);
}

C_CUString GetModuleFolder(int trailing) {
    return FolderOfModulePath(platform::ModuleFileName(LibraryModule()), trailing);
}

C_FilepropsAccess::C_FilepropsAccess(const std::string& folder) {
    std::string dir = folder;
    // A separator is added only when one is missing; an empty folder stays empty, so the bare file
    // name is used.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    std::string file = dir + "Fileprops.so";
    // Loaded only when the file is there, and with report 0. A missing or failing component leaves
    // module_ null, so the platform calls are used and no message box appears.
    if (FileExists(file.c_str())) module_ = LoadDllLibrary(file.c_str(), nullptr, nullptr, 0);
}

C_FilepropsAccess::~C_FilepropsAccess() {
    if (module_) FreeDllLibrary(module_);
}

C_FilepropsAccess& C_FilepropsAccess::Instance() {
    // Constructed on the first call; later calls return the same object, whose destructor frees
    // the module at exit.
    static C_FilepropsAccess instance(GetModuleFolder(1));
    return instance;
}

int C_FilepropsAccess::QueryFileTimes(const char* path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    if (module_) {
        using Fn = int (*)(const char*, FILETIME*, FILETIME*, FILETIME*);
        // The export is looked up on every call, so with report 1 a missing export shows a message
        // box each time it is queried.
        auto fn = reinterpret_cast<Fn>(GetDllProcAddress(module_, "GetFileTimes", "Fileprops", nullptr, 1));
        if (!fn) return 0;
        return fn(path ? path : "", creation, lastAccess, lastWrite);
    }
    // Without the component, a null path fails instead of being passed on.
    return path && platform::ReadFileTimes(path, creation, lastAccess, lastWrite) ? 1 : 0;
}

std::int32_t C_FilepropsAccess::QueryFileLength(const char* path) {
    if (module_) {
        using Fn = std::int32_t (*)(const char*);
        auto fn = reinterpret_cast<Fn>(GetDllProcAddress(module_, "GetFileLen", "Fileprops", nullptr, 1));
        if (!fn) return -1;
        return fn(path ? path : "");
    }
    if (!path) return -1;
    // Example: 4294967297 bytes gives 1, and 2147483648 gives -2147483648 because the low 32 bits
    // are read as signed.
    std::int64_t length = platform::ReadFileLength(path);
    // The low 32 bits, as the platform's 32-bit size query gives them.
    return length < 0 ? -1 : static_cast<std::int32_t>(static_cast<std::uint32_t>(length & 0xFFFFFFFF));
}
