// C_InsFileFormat: recognises and opens instrument files through the outside reader. It has no
// state and no reference count; Release deletes it.
#pragma once

#include "interfaces/InstrumentService.h"

class C_InsFileFormat : public I_InsFileFormat {
public:
    void Release() override { delete this; }
    int IsValid(const char* path) override;
    int IsFormat(int kind, const char* path) override;
    I_InsFile* Open(const char* path, int flag) override;
    I_InsFile* Open(const char* path) override { return Open(path, 0); }
};
