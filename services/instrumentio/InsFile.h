// C_InsFile: one instrument file as the instrument service hands it out. It reads nothing itself:
// every Open loads the outside reader Timbrekit from the service's own folder, lets it read the
// file and keeps its object (and the module) until the next Open or the end of the file object.
#pragma once

#include "common/CUDllFile.h"
#include "common/CUTime.h"
#include "interfaces/InstrumentService.h"

#include <cstdint>
#include <string>

class C_InsInfo : public I_InsInfo {
public:
    int GetValueA() override { return valueA_; }
    int GetValueB() override { return valueB_; }
    const char* GetText() override { return text_.c_str(); }

    void Set(int valueA, int valueB, const char* text) {
        valueA_ = valueA;
        valueB_ = valueB;
        text_ = text ? text : "";
    }

private:
    int valueA_ = 0;
    int valueB_ = 0;
    std::string text_;
};

class C_InsFile : public I_InsFile {
public:
    C_InsFile() = default;
    ~C_InsFile() override;
    C_InsFile(const C_InsFile&) = delete;
    C_InsFile& operator=(const C_InsFile&) = delete;

    void AddRef() override { ++extraRefs_; }
    void Release() override;
    const char* GetPath() override { return path_.c_str(); }
    I_CUTime* GetTime() override { return &time_; }
    int GetSize() override { return size_; }
    int GetReserved() override { return reserved_; }
    I_InsInfo* GetInfo() override { return &info_; }

    // Lets Timbrekit read the file; 1 on success, 0 on failure (the reader is unloaded again then).
    // A missing reader or export is shown in a message box. After a successful read the path, the
    // information record and, when the file can be opened here, its time and size are taken;
    // otherwise time and size keep their earlier values.
    int Open(const char* path);

private:
    // Releases the reader's object and unloads the reader.
    void Close();

    int reserved_ = 0;  // no operation sets it
    std::string path_;
    C_InsInfo info_;
    int extraRefs_ = 0;
    ModuleHandle reader_ = nullptr;
    I_TimbrekitFile* readerFile_ = nullptr;
    C_CUTime time_;
    int size_ = 0;
};

// A throw-away file object runs Open on the path; its result.
int TryOpenInstrument(const char* path);
