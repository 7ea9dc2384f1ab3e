// The instrument file service (instrumentio.so) as its hosts see it, and the file object of the
// outside instrument reader (Timbrekit.so) that the service opens every instrument file with.
// Virtual slot orders are part of these interfaces: keep them.
//
//   auto create = reinterpret_cast<InsCreateServiceInstanceFn>(dlsym(lib, "CreateServiceInstance"));
//   void* p = nullptr;
//   create(kInsServiceFormat, &p);
//   auto* format = static_cast<I_InsFileFormat*>(p);
//   if (I_InsFile* file = format->Open("/data/piano.tbk")) {
//       int a = file->GetInfo()->GetValueA();
//       file->Release();
//   }
//   format->Release();
#pragma once

#include "common/CUTime.h"

// CreateServiceInstance types.
inline constexpr int kInsServiceFormat = 1;  // I_InsFileFormat
inline constexpr int kInsServiceFile = 2;    // I_InsFile, nothing opened

// GetDllVersion of instrumentio.
inline constexpr int kInsServiceVersion = 0x01000001;

// What the outside reader found in an instrument file. Valid while its file object lives.
class I_InsInfo {
public:
    virtual int GetValueA() = 0;
    virtual int GetValueB() = 0;
    virtual const char* GetText() = 0;  // never null
    virtual ~I_InsInfo() = default;
};

// Path, time and size of an instrument file.
class I_InsFileInfo {
public:
    // One more reference.
    virtual void AddRef() = 0;
    // Deletes the object when no extra reference is left, else drops one: a fresh object goes with
    // its first Release, one that had AddRef once with its second.
    virtual void Release() = 0;
    virtual const char* GetPath() = 0;  // "" before a successful Open
    virtual I_CUTime* GetTime() = 0;    // last-write time (UTC); owned by the file object
    virtual int GetSize() = 0;          // bytes
    virtual int GetReserved() = 0;      // always 0

protected:
    ~I_InsFileInfo() = default;
};

class I_InsFile : public I_InsFileInfo {
public:
    // The information record of the last successful Open (0, 0, "" before); owned by the file object.
    virtual I_InsInfo* GetInfo() = 0;
    virtual ~I_InsFile() = default;
};

// Recognises and opens instrument files. It has no reference count: Release deletes it.
class I_InsFileFormat {
public:
    virtual void Release() = 0;
    // 1 when the outside reader accepts the file.
    virtual int IsValid(const char* path) = 0;
    // IsValid's answer for kind 1; 0 for any other kind (the reader is not loaded then).
    virtual int IsFormat(int kind, const char* path) = 0;
    // A new file object opened on the path, or null when the reader refuses it. The flag is unused.
    virtual I_InsFile* Open(const char* path, int flag) = 0;
    virtual I_InsFile* Open(const char* path) = 0;
    virtual ~I_InsFileFormat() = default;
};

using InsGetDllVersionFn = int (*)();
// Type 1 or 2: a new object in *out (null when memory runs out) and 1; other types (or a null out)
// answer 0 and leave *out alone.
using InsCreateServiceInstanceFn = int (*)(int type, void** out);

// The outside reader's file object, made by its export CreateServiceInstance(2, &object) (nonzero
// on success). Values and text are valid right after a successful Open.
class I_TimbrekitFile {
public:
    virtual void Release() = 0;              // deletes the object
    virtual int Open(const char* path) = 0;  // nonzero when the file was read
    virtual int GetValueA() = 0;
    virtual int GetValueB() = 0;
    virtual const char* GetText() = 0;

protected:
    ~I_TimbrekitFile() = default;
};
inline constexpr int kTimbrekitFileObject = 2;
using TimbrekitCreateFn = int (*)(int type, void** out);
