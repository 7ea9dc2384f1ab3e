/*
 * Deletes each listed path that exists, counts the removals that succeed, and then empties the
 * list even when some fail.
 */
#include "FileRemover.h"

#include <cstdio>

#include "common/CUDllFile.h"

size_t C_FileRemover::RemoveFiles() {
    size_t removed = 0;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const char* path = GetAt(i);
        if (path && FileExists(path) && std::remove(path) == 0) ++removed;
    }
    RemoveAll();
    return removed;
}
