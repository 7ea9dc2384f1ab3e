// Loaded into a build's programs (LD_PRELOAD) by a test: a rename of a temporary file of an
// output ("/.Audio_...") makes the file RENAME_HOLD_MARK names and then waits until the process is
// killed, so the test kills a writer between naming its finished file and the rename. Other renames,
// and every rename when RENAME_HOLD_MARK is not set, go on as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const char* mark = std::getenv("RENAME_HOLD_MARK");
    const char* slash = std::strrchr(from, '/');
    if (mark && std::strncmp(slash ? slash + 1 : from, ".Audio_", 7) == 0) {
        const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        for (;;) ::pause();
    }
    return real(from, to);
}
