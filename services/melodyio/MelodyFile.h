// C_MelodyFile: one melody file as the host holds it: path, last-write time, size, a loaded flag
// and the embedded melody model. Reference counted: it starts at 1 and goes with the Release
// that brings the count to 0.
#pragma once

#include "MelodyData.h"
#include "common/CUTime.h"
#include "interfaces/MelodyService.h"

#include <cstdint>
#include <string>

class C_MelodyFile : public I_MelodyFile {
public:
    int AddRef() override { return ++refCount_; }
    int Release() override;
    void SetPath(const char* path) override { path_ = path ? path : ""; }
    const char* GetPath() override { return path_.c_str(); }
    I_CUTime* GetTime() override { return &time_; }
    int GetSize() override { return size_; }
    int IsLoaded() override { return loaded_; }
    I_MelodyData* GetData() override { return &data_; }
    int Save(int kind, int a, int b) override { return data_.WriteSmf(kind, path_.c_str(), a, b); }

    // Reads the file at path into the model (tracks and events only with keepEvents); on success
    // stores the path, size and time and sets the loaded flag. False when the file cannot be read,
    // its reason in `reason`.
    bool Load(const char* path, bool keepEvents, std::string& reason);

    C_MelodyData& Data() { return data_; }

private:
    // Breaks seconds since 1970 down as UTC into the time object.
    void SetModificationTime(int64_t seconds);

    int refCount_ = 1;
    C_MelodyData data_;
    int size_ = 0;
    C_CUTime time_;
    std::string path_;  // any length
    int loaded_ = 0;
};
