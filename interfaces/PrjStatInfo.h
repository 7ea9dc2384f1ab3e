// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// Project statistics: the records and lists a build keeps about its resources, binaries, audio
// equations, label calls, sections and RAM blocks, each with the (source file, line) places that
// name it, and the reverse index from source files to records. Outside hosts reach them through
// the module-information manager (interfaces/ModuleStatInfo.h). The order of the virtual
// operations of every interface below is part of that interface and must not change.
//
//   I_PrjStatResInfo* res = mgr->AddResInfo("Sound/a.wav", "main.asm", 12);
//   I_PrjStatResUIDInfo* uid = nullptr;
//   res->QueryInterface(kPrjStatUIDInfo, reinterpret_cast<void**>(&uid));  // the same record
//   uid->SetUidValue1(7);
//
// Records and lists belong to their manager; a caller never deletes them. Names compare without
// regard to case (ASCII letters).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/CUElementList.h"
#include "common/CUList.h"

class I_ActionEventMgr;
class I_CUStringList;

// Ids of QueryInterface on a statistics record.
enum E_PrjStatInterface : int {
    kPrjStatResInfo = 1,
    kPrjStatAudioEquInfo = 2,
    kPrjStatUIDInfo = 3,
    kPrjStatLabelCallInfo = 4,
    kPrjStatSectionInfo = 5,
    kPrjStatRamAllocateInfo = 6,
    kPrjStatBinInfo = 7,
};

#pragma pack(push, 1)
// The conversion parameters of a resource: a packed 91-byte block that outside code addresses
// by byte offsets (little-endian fields, zero-filled apart from the defaults).
struct S_ConvertParams {
    uint8_t reserved0[7];
    uint16_t percentage;        // 100; not used by the converter
    uint8_t reserved1[4];
    int32_t reSmp;              // target sample rate, 0 keeps the source's
    int32_t currentSampleRate;  // written by the pipeline
    float bstVol;               // gain in dB, applied when not 0
    float bitRate;              // encoder bit rate; 0 means the codec's default
    int32_t loop;               // 1: the sound loops
    int32_t eq;                 // 1: run the equalizer
    int32_t eqIndex;            // equalizer preset index
    uint32_t eqSettingsPath;    // a 32-bit pointer slot of the stored block layout; the job never sets it
    uint8_t reserved2[46];
};
#pragma pack(pop)
static_assert(sizeof(S_ConvertParams) == 91);
static_assert(offsetof(S_ConvertParams, percentage) == 7);
static_assert(offsetof(S_ConvertParams, reSmp) == 13);
static_assert(offsetof(S_ConvertParams, currentSampleRate) == 17);
static_assert(offsetof(S_ConvertParams, bstVol) == 21);
static_assert(offsetof(S_ConvertParams, bitRate) == 25);
static_assert(offsetof(S_ConvertParams, loop) == 29);
static_assert(offsetof(S_ConvertParams, eq) == 33);
static_assert(offsetof(S_ConvertParams, eqIndex) == 37);
static_assert(offsetof(S_ConvertParams, eqSettingsPath) == 41);

// One (source file, line) place; lines compare as unsigned numbers.
class I_SrcFileLine {
public:
    virtual const char* GetFileName() = 0;                                                      // 0
    virtual int32_t GetLine() = 0;                                                              // 1
    virtual ~I_SrcFileLine() = default;                                                         // 2
};
using I_SrcFileLineList = I_CUList<I_SrcFileLine>;

// An address range a host attached to a record: a name, four values and a free text.
class I_PrjStatAddrRange {
public:
    virtual const char* GetName() = 0;                                                          // 0
    virtual void GetRange(int32_t* first, int32_t* second) = 0;                                 // 1
    virtual void GetExtra(int32_t* third, intptr_t* fourth) = 0;                                // 2
    virtual void SetText(const char* text) = 0;  // null sets ""                                // 3
    virtual const char* GetText() = 0;                                                          // 4
    virtual ~I_PrjStatAddrRange() = default;                                                    // 5
};
using I_PrjStatAddrRangeList = I_CUList<I_PrjStatAddrRange>;

// The primary interface of every record: free values, tags, address ranges and the way to the
// record's own interface.
class I_PrjStatResUIDInfo {
public:
    // 1 and the record's interface of that id (E_PrjStatInterface); 0 and null for an id the
    // record does not implement.
    virtual int QueryInterface(int id, void** out) = 0;                                         // 0
    virtual int32_t GetTag() = 0;                                                               // 1
    virtual void SetTag(int32_t tag) = 0;                                                       // 2
    virtual int32_t GetUidValue1() = 0;                                                         // 3
    virtual void SetUidValue1(int32_t value) = 0;                                               // 4
    virtual int32_t GetUidValue2() = 0;  // 1 on a fresh record                                // 5
    virtual void SetUidValue2(int32_t value) = 0;                                               // 6
    virtual int32_t GetUidValue3() = 0;                                                         // 7
    virtual void SetUidValue3(int32_t value) = 0;                                               // 8
    virtual int32_t GetUidValue4() = 0;                                                         // 9
    virtual void SetUidValue4(int32_t value) = 0;                                               // 10
    virtual int32_t GetUidValue5() = 0;                                                         // 11
    virtual void SetUidValue5(int32_t value) = 0;                                               // 12
    virtual void ClearAddrRanges() = 0;                                                         // 13
    // Appends a range with the next id of the range list; 1.
    virtual int AddAddrRange(const char* name, int32_t first, int32_t second, int32_t third,
                             intptr_t fourth) = 0;                                              // 14
    virtual I_PrjStatAddrRangeList* GetAddrRangeList() = 0;                                     // 15
    virtual const char* GetUidText() = 0;                                                       // 16
    virtual void SetUidText(const char* text) = 0;  // null sets ""                             // 17
    virtual ~I_PrjStatResUIDInfo() = default;                                                   // 18
};

// The primary interface of label-call, section and RAM-allocation records.
class I_PrjStatNamedUIDInfo : public I_PrjStatResUIDInfo {
public:
    // Number of source-file records of the repository (0 without one).
    virtual int GetSourceFileCount() = 0;                                                       // 19
    virtual int GetId() = 0;                                                                    // 20
    virtual void SetSubTag(int32_t subTag) = 0;                                                 // 21
    virtual int32_t GetSubTag() = 0;                                                            // 22
    virtual I_SrcFileLineList* GetSrcFileLineList() = 0;                                        // 23
};

// The primary interface of binary records.
class I_PrjStatBinUIDInfo : public I_PrjStatResUIDInfo {
public:
    virtual int GetSourceFileCount() = 0;                                                       // 19
    virtual int GetId() = 0;                                                                    // 20
    virtual void SetSubTag(int32_t subTag) = 0;                                                 // 21
    virtual int32_t GetSubTag() = 0;                                                            // 22
    virtual int AddSrcFileLine(const char* file, int32_t line) = 0;                             // 23
    virtual int RemoveSrcFileLine(const char* file, int32_t line) = 0;                          // 24
    virtual int RemoveAllSrcFileLines() = 0;                                                    // 25
    virtual I_SrcFileLineList* GetSrcFileLineList() = 0;                                        // 26
};

// Source references of every record: AddSrcFileLine keeps the places sorted (file, then line)
// without duplicates and registers the record under the file in the reverse index; removing the
// last place of a file unregisters it. They answer 1, or 0 for a null file or a missing place.

// A resource file of the build.
class I_PrjStatResInfo {
public:
    virtual const char* GetName() = 0;                                                          // 0
    virtual I_ActionEventMgr* GetActionEventMgr() = 0;                                          // 1
    // Inserts the value in unsigned order; 1, or the value itself when it is already there.
    virtual int AddIndex(uint32_t value) = 0;                                                   // 2
    virtual int32_t GetUserValue() = 0;                                                         // 3
    virtual void SetUserValue(int32_t value) = 0;                                               // 4
    virtual const char* GetExtraText() = 0;                                                     // 5
    virtual void SetExtraText(const char* text) = 0;                                            // 6
    virtual I_SrcFileLineList* GetSrcFileLineList() = 0;                                        // 7
    virtual int AddSrcFileLine(const char* file, int32_t line) = 0;                             // 8
    virtual I_CUElementList<uint32_t>* GetIndexList() = 0;                                      // 9
    virtual int32_t GetTag() = 0;                                                               // 10
    virtual void SetTag(int32_t tag) = 0;                                                       // 11
    virtual ~I_PrjStatResInfo() = default;                                                      // 12
    virtual const char* GetItemName() = 0;  // the same as GetName                             // 13
    virtual int32_t GetFormat() = 0;                                                            // 14
    // Stores the format; a changed value sets the modified flag.
    virtual void SetFormat(int32_t format) = 0;                                                 // 15
    virtual void SetAlias(const char* alias) = 0;                                               // 16
    virtual const char* GetAlias() = 0;                                                         // 17
    virtual void ClearAlias() = 0;                                                              // 18
    virtual void ClearEventsAndIndices() = 0;                                                   // 19
    virtual int GetId() = 0;                                                                    // 20
    virtual int RemoveSrcFileLine(const char* file, int32_t line) = 0;                          // 21
    virtual int RemoveAllSrcFileLines() = 0;                                                    // 22
    virtual int GetSourceFileCount() = 0;                                                       // 23
    virtual void SetSubTag(int32_t subTag) = 0;                                                 // 24
    virtual int32_t GetSubTag() = 0;                                                            // 25
    virtual int32_t GetModified() = 0;                                                          // 26
    virtual void SetModified(int32_t modified) = 0;                                             // 27
    // The record's own block; valid while the record lives.
    virtual S_ConvertParams* GetConvertParams() = 0;                                            // 28
};

// An audio equation: a name and a key text (the list keeps key order).
class I_PrjStatAudioEquInfo {
public:
    virtual const char* GetName() = 0;                                                          // 0
    virtual I_SrcFileLineList* GetSrcFileLineList() = 0;                                        // 1
    virtual int AddSrcFileLine(const char* file, int32_t line) = 0;                             // 2
    virtual int QueryInterface(int id, void** out) = 0;                                         // 3
    virtual const char* GetKey() = 0;                                                           // 4
    virtual void SetKey(const char* key) = 0;                                                   // 5
    virtual const char* GetItemName() = 0;  // the same as GetName                             // 6
    virtual void SetAlias(const char* alias) = 0;                                               // 7
    virtual const char* GetAlias() = 0;                                                         // 8
    virtual void ClearAlias() = 0;                                                              // 9
    virtual int GetId() = 0;                                                                    // 10
    virtual int RemoveSrcFileLine(const char* file, int32_t line) = 0;                          // 11
    virtual int RemoveAllSrcFileLines() = 0;                                                    // 12
    // Renames in place; the list is not sorted again.
    virtual void SetName(const char* name) = 0;                                                 // 13
    virtual int GetSourceFileCount() = 0;                                                       // 14
    virtual void SetSubTag(int32_t subTag) = 0;                                                 // 15
    virtual int32_t GetSubTag() = 0;                                                            // 16
    virtual void SetExtraText(const char* text) = 0;                                            // 17
    virtual const char* GetExtraText() = 0;                                                     // 18

protected:
    ~I_PrjStatAudioEquInfo() = default;
};

// What label-call, section and RAM-allocation records share: slots 0-5 of their interfaces.
class I_PrjStatNamedInfo {
public:
    virtual int QueryInterface(int id, void** out) = 0;                                         // 0
    virtual const char* GetName() = 0;                                                          // 1
    virtual int AddSrcFileLine(const char* file, int32_t line) = 0;                             // 2
    virtual int RemoveSrcFileLine(const char* file, int32_t line) = 0;                          // 3
    virtual int RemoveAllSrcFileLines() = 0;                                                    // 4
    virtual const char* GetItemName() = 0;  // the same as GetName                             // 5

protected:
    ~I_PrjStatNamedInfo() = default;
};

// A label named by label calls: kind 0 to 3 and a used flag.
class I_PrjStatLabelCallInfo : public I_PrjStatNamedInfo {
public:
    // "_$$_TableIndex_$$_" followed by the name.
    virtual const char* GetTableIndexLabel() = 0;                                               // 6
    virtual int32_t GetKind() = 0;                                                              // 7
    virtual int32_t GetUsed() = 0;                                                              // 8

protected:
    ~I_PrjStatLabelCallInfo() = default;
};

// A section of the project.
class I_PrjStatSectionInfo : public I_PrjStatNamedInfo {
protected:
    ~I_PrjStatSectionInfo() = default;
};

// A block of RAM; the list lays the blocks out one after another from address 0.
class I_PrjStatRamAllocateInfo : public I_PrjStatNamedInfo {
public:
    // First and last address of the block (both inclusive).
    virtual void GetRange(int32_t* start, int32_t* end) = 0;                                    // 6

protected:
    ~I_PrjStatRamAllocateInfo() = default;
};

// A binary file of the build (".bin" or ".oc").
class I_PrjStatBinInfo {
public:
    virtual const char* GetName() = 0;                                                          // 0
    virtual int QueryInterface(int id, void** out) = 0;                                         // 1
    // 0 for ".bin", 1 for ".oc" (any case), else -1.
    virtual int GetKind() = 0;                                                                  // 2
    virtual const char* GetItemName() = 0;  // the same as GetName                             // 3
    virtual const char* GetAlias() = 0;                                                         // 4
    virtual void SetAlias(const char* alias) = 0;                                               // 5
    virtual int32_t GetValue1() = 0;                                                            // 6
    virtual void SetValue1(int32_t value) = 0;                                                  // 7
    virtual int32_t GetTag() = 0;                                                               // 8
    virtual void SetTag(int32_t tag) = 0;                                                       // 9
    virtual int32_t GetPair1First() = 0;                                                        // 10
    virtual int32_t GetPair1Second() = 0;                                                       // 11
    virtual void SetPair1(int32_t first, int32_t second) = 0;                                   // 12
    virtual void SetPair2(int32_t first, int32_t second) = 0;                                   // 13
    virtual int32_t GetPair2First() = 0;                                                        // 14
    virtual int32_t GetPair2Second() = 0;                                                       // 15
    virtual int32_t GetValue2() = 0;                                                            // 16
    virtual void SetValue2(int32_t value) = 0;                                                  // 17

protected:
    ~I_PrjStatBinInfo() = default;
};

// One source file of the reverse index and the records that name it, each list in record-name
// order (label calls, sections and RAM blocks are indexed too but have no accessor).
class I_PrjStatSrcFileInfo {
public:
    virtual const char* GetName() = 0;                                                          // 0
    virtual I_CUElementList<I_PrjStatResInfo*>* GetResourceRefs() = 0;                          // 1
    virtual I_CUElementList<I_PrjStatAudioEquInfo*>* GetAudioEquationRefs() = 0;                // 2
    virtual I_CUElementList<I_PrjStatBinInfo*>* GetBinaryRefs() = 0;                            // 3
    virtual ~I_PrjStatSrcFileInfo() = default;                                                  // 4
};

class I_PrjStatSrcFileInfoList : public I_CUList<I_PrjStatSrcFileInfo> {};

// The record lists. After the item-list operations (and the list's destructor) they hold:
// Clone (a copy of the list and its records with ids from 1), FindOrCreate (the record of that
// name, appended when new, with the place added when a file is given), Remove (by name),
// RemoveSrcFileLine (one place; the record goes with its last place), InsertSorted (an item
// made by the list's own class, in the list's order; 1, or 0 when refused) and InsertBetween
// (the binary step of InsertSorted between two indices).
class I_PrjStatResInfoList : public I_CUList<I_PrjStatResInfo> {
public:
    virtual I_PrjStatResInfoList* Clone() = 0;
    // Adds every record's name to the target in list order; 1.
    virtual int CopyNames(I_CUStringList* target) = 0;
    virtual I_PrjStatResUIDInfo* FindOrCreate(const char* name, const char* file, int32_t line) = 0;
    virtual int Remove(const char* name) = 0;
    virtual int RemoveSrcFileLine(const char* name, const char* file, int32_t line) = 0;
    virtual int InsertSorted(I_PrjStatResInfo* item) = 0;
    virtual int InsertBetween(I_PrjStatResInfo* item, int low, int high) = 0;
};

// The list of the record kinds that add no operation of their own. Self is the list interface.
template <class I, class Self>
class I_PrjStatInfoList : public I_CUList<I> {
public:
    virtual Self* Clone() = 0;
    virtual I_PrjStatResUIDInfo* FindOrCreate(const char* name, const char* file, int32_t line) = 0;
    virtual int Remove(const char* name) = 0;
    virtual int RemoveSrcFileLine(const char* name, const char* file, int32_t line) = 0;
    // Name order, or key order in the audio-equation lists (the item's key trimmed; an empty key
    // is appended).
    virtual int InsertSorted(I* item) = 0;
    virtual int InsertBetween(I* item, int low, int high) = 0;
};

class I_PrjStatAudioEquInfoList : public I_PrjStatInfoList<I_PrjStatAudioEquInfo, I_PrjStatAudioEquInfoList> {};
class I_PrjStatLabelCallInfoList : public I_PrjStatInfoList<I_PrjStatLabelCallInfo, I_PrjStatLabelCallInfoList> {};
class I_PrjStatSectionInfoList : public I_PrjStatInfoList<I_PrjStatSectionInfo, I_PrjStatSectionInfoList> {};
class I_PrjStatBinInfoList : public I_PrjStatInfoList<I_PrjStatBinInfo, I_PrjStatBinInfoList> {};

// FindOrCreate, Remove and RemoveSrcFileLine lay the blocks out again.
class I_PrjStatRamAllocateInfoList : public I_CUList<I_PrjStatRamAllocateInfo> {
public:
    virtual I_PrjStatRamAllocateInfoList* Clone() = 0;
    // Sum of all block sizes.
    virtual int32_t GetTotalSize() = 0;
    virtual I_PrjStatResUIDInfo* FindOrCreate(const char* name, const char* file, int32_t line) = 0;
    virtual int Remove(const char* name) = 0;
    virtual int RemoveSrcFileLine(const char* name, const char* file, int32_t line) = 0;
    virtual int InsertSorted(I_PrjStatRamAllocateInfo* item) = 0;
    virtual int InsertBetween(I_PrjStatRamAllocateInfo* item, int low, int high) = 0;
};
