// Loaded into a build's programs (LD_PRELOAD) by a test: a rename of a temporary file of an
// output ("/.Audio_...", or only of the output RENAME_HOLD_OUTPUT names when it is set) makes the
// file RENAME_HOLD_MARK names and then waits until the process is ended, so the test stops a
// writer between naming its finished file and the rename. Other renames, and every rename when
// RENAME_HOLD_MARK is not set, go on as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const char* mark = std::getenv("RENAME_HOLD_MARK");
    const char* only = std::getenv("RENAME_HOLD_OUTPUT");
    const char* slash = std::strrchr(from, '/');
    const char* name = slash ? slash + 1 : from;
    const bool ours = only ? name[0] == '.' && std::strncmp(name + 1, only, std::strlen(only)) == 0 &&
                                 name[1 + std::strlen(only)] == '.'
                           : std::strncmp(name, ".Audio_", 7) == 0;
    if (mark && ours) {
        const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        for (;;) ::pause();
    }
    return real(from, to);
}
