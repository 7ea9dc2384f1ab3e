// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// The format-information service of the outside DLL Fmtquery ("Fmtquery.so" beside the programs),
// as the converter asks it whether a format takes the job's bit rate. One exported procedure
// answers the service object; its slot 4 answers the object of a format id, whose slot 10 answers
// the bit rates the format takes as a text ("" or null: it takes none). The operation order of
// each interface is fixed; the service object is released through its slot 0, format objects
// belong to it.
//
//   auto create = reinterpret_cast<FmtqueryCreateFn>(dlsym(lib, "CreateInstance"));
//   I_FmtqueryService* service = create();
//   const char* rates = service->GetFormat(61)->GetBitRateText();
//   service->Release();
#pragma once

class I_FmtqueryFormat {
public:
    virtual void Release() = 0;                     // 0: nothing to do for an object of the service
    virtual int GetId() = 0;                        // 1: the format id (E_ResType or converter code)
    virtual const char* GetName() = 0;              // 2
    virtual const char* GetExtension() = 0;         // 3: with its dot
    virtual int GetCodec() = 0;                     // 4: the encoder's codec id, 0 for none
    virtual float GetMinBitRate() = 0;              // 5: bits per sample, 0 when it has no rate
    virtual float GetMaxBitRate() = 0;              // 6
    virtual float GetDefaultBitRate() = 0;          // 7
    virtual int GetSampleRateCount() = 0;           // 8
    virtual int GetSampleRate(int index) = 0;       // 9
    virtual const char* GetBitRateText() = 0;       // 10: the rates it takes as text, "" for none

protected:
    ~I_FmtqueryFormat() = default;
};

class I_FmtqueryService {
public:
    virtual void Release() = 0;                     // 0: deletes the service and its format objects
    virtual int GetVersion() = 0;                   // 1
    virtual int GetFormatCount() = 0;               // 2
    virtual int GetFormatId(int index) = 0;         // 3
    virtual I_FmtqueryFormat* GetFormat(int id) = 0;  // 4: null for a format it does not know

protected:
    ~I_FmtqueryService() = default;
};

using FmtqueryCreateFn = I_FmtqueryService* (*)();
constexpr const char* kFmtqueryCreateProcedure = "CreateInstance";
