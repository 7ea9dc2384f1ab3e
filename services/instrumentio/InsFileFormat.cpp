/*
 * Answers format checks by opening the file through a throw-away C_InsFile, and hands out a live
 * C_InsFile only when its Open succeeds.
 */
#include "InsFileFormat.h"

#include "InsFile.h"

#include <new>

int C_InsFileFormat::IsValid(const char* path) { return TryOpenInstrument(path); }

int C_InsFileFormat::IsFormat(int kind, const char* path) { return kind == 1 ? TryOpenInstrument(path) : 0; }

I_InsFile* C_InsFileFormat::Open(const char* path, int /*flag*/) {
    auto* file = new (std::nothrow) C_InsFile;
    if (!file) return nullptr;
    if (!file->Open(path)) {
        delete file;
        return nullptr;
    }
    return file;
}
