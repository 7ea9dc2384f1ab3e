/*
 * Answers whether a path holds a readable Standard MIDI File and opens one as a melody file
 * object. Each call first clears failReason_ and then records there why it refused. Allocation
 * failures are caught and reported as an out-of-memory reason.
 */
#include "MelodyFileFormat.h"

#include "MelodyFile.h"
#include "MidiRead.h"

#include <exception>
#include <new>

int C_MelodyFileFormat::Release() {
    const int count = --refCount_;
    if (count <= 0) delete this;
    return count;
}

int C_MelodyFileFormat::IsFormat(int kind, const char* path) {
    failReason_.clear();
    if (kind != kMelodyKindSmf || !path || !*path) return 0;
    try {
        C_MidiRead reader;
        if (reader.ReadFile(path)) return 1;
        failReason_ = reader.Reason().Text();
    } catch (const std::exception&) {
        failReason_ = "Out of memory during malloc call";
    }
    return 0;
}

I_MelodyFile* C_MelodyFileFormat::Open(const char* path, int keepEvents) {
    failReason_.clear();
    // With nothrow new, a failed allocation returns null and leaves the reason empty.
    C_MelodyFile* file = new (std::nothrow) C_MelodyFile;
    if (!file) return nullptr;
    if (!path || !*path) {
        // An empty file object is what a host builds a new melody in.
        if (keepEvents) return file;
        file->Release();
        return nullptr;
    }
    bool loaded = false;
    try {
        loaded = file->Load(path, keepEvents != 0, failReason_);
    } catch (const std::exception&) {
        failReason_ = "Out of memory during malloc call";
        loaded = false;
    }
    if (!loaded) {
        // This drops the only reference, so the object is deleted.
        file->Release();
        return nullptr;
    }
    return file;
}
