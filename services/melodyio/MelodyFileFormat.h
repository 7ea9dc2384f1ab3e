// C_MelodyFileFormat: recognises Standard MIDI Files and opens them as melody file objects.
// Reference counted: it starts at 1 and goes with the Release that brings the count to 0.
#pragma once

#include "interfaces/MelodyService.h"

#include <string>

class C_MelodyFileFormat : public I_MelodyFileFormat {
public:
    int AddRef() override { return ++refCount_; }
    int Release() override;
    int IsValid(const char* path) override { return IsFormat(kMelodyKindSmf, path); }
    int IsFormat(int kind, const char* path) override;
    I_MelodyFile* Open(const char* path, int keepEvents) override;
    I_MelodyFile* Open(const char* path) override { return Open(path, 0); }

    const char* GetFailReason() override { return failReason_.c_str(); }

    // Why the last IsFormat or Open refused its file (empty after a success).
    const std::string& FailReason() const { return failReason_; }

private:
    int refCount_ = 1;
    std::string failReason_;
};
