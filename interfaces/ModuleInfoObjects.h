// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// The small objects the module-information manager hands out besides its settings managers:
// the build options' event-index records, the instrument index (instrument numbers 0-255 to
// instrument files, sub-interface 5), the external-storage view of the statistics
// (sub-interface 9) and the resource-info manipulator (sub-interface 2), with the interface a
// host implements to exchange a resource's identification values with it. The order of the
// virtual operations of each interface is part of it.
#pragma once

#include <cstdint>

#include "common/CUElementList.h"

class I_CUIniFile;
class I_PrjStatResInfo;
class I_PrjStatResInfoList;
class I_PrjStatAudioEquInfo;
class I_PrjStatAudioEquInfoList;

// A build-option record: where the highest event index of a kind ("UserCmd", "Instrument") is.
class I_SrcEventIndexInfo {
public:
    virtual const char* GetSrcFile() = 0;                                                       // 0
    virtual int32_t GetLine() = 0;                                                              // 1
    virtual int32_t GetMaxIndex() = 0;  // -1 when unset                                       // 2

protected:
    ~I_SrcEventIndexInfo() = default;
};

// Instrument numbers 0 to 255 mapped to instrument files (several numbers may share a file;
// files compare without regard to case), saved in the section "Instrument Index Info".
class I_InstrumentIndexInfo {
public:
    // The file's record (made when new) takes the value, and every number of the list from 0 to
    // 255 points to it; 1 (0 for a null file).
    virtual int AddInstrument(I_CUElementList<int32_t>* numbers, const char* file, int32_t value) = 0;  // 0
    // The same for one number; 0 for a number above 255 (nothing changes).
    virtual int SetInstrumentIndex(uint32_t number, const char* file, int32_t value) = 0;     // 1
    virtual int SetInstrumentValue(const char* file, int32_t value) = 0;                       // 2
    // Adds the file's numbers in ascending order and gives its value; 0 when the file has none.
    virtual int GetInstrumentIndices(const char* file, I_CUElementList<int32_t>* numbers, int32_t* value) = 0;  // 3
    // The file of the number and its value; null above 255 or when unassigned.
    virtual const char* GetInstrumentAt(uint32_t number, int32_t* value) = 0;                  // 4
    virtual int HasInstrumentAt(uint32_t number) = 0;                                          // 5
    virtual ~I_InstrumentIndexInfo() = default;                                                 // 6
    virtual int SaveInstrumentIndex(I_CUIniFile* ini) = 0;                                     // 7
    virtual int LoadInstrumentIndex(I_CUIniFile* ini) = 0;                                     // 8
};

// The external-storage resources and audio equations of the statistics.
class I_ExtStorageInfoMgr {
public:
    virtual int GetSubInterface(int id, void** out) = 0;                                        // 0
    virtual I_PrjStatResInfo* AddExtResInfo(const char* name, const char* file, int line) = 0;  // 1
    virtual I_PrjStatAudioEquInfo* AddExtAudioEquInfoWithKey(const char* name, const char* key, const char* file,
                                                             int line) = 0;                     // 2
    virtual I_PrjStatResInfo* FindExtResInfo(const char* name) = 0;                             // 3
    virtual I_PrjStatResInfo* FindExtResInfoByBaseName(const char* name) = 0;                   // 4
    virtual I_PrjStatResInfoList* GetExtResInfoList() = 0;                                      // 5
    virtual I_PrjStatAudioEquInfoList* GetExtAudioEquInfoList() = 0;                            // 6
    virtual I_PrjStatAudioEquInfo* FindExtAudioEquInfo(const char* name) = 0;                   // 7
    virtual I_PrjStatAudioEquInfo* FindExtAudioEquInfoByKey(const char* key) = 0;               // 8
    virtual I_PrjStatAudioEquInfo* FindExtAudioEquInfoByNameAndKey(const char* name, const char* key) = 0;  // 9
    virtual int RemoveExtResInfo(const char* name) = 0;                                         // 10
    virtual int RemoveExtResInfoSrcLine(const char* name, const char* file, int line) = 0;      // 11
    virtual int RemoveExtAudioEquInfo(const char* name) = 0;                                    // 12
    virtual int RemoveExtAudioEquInfoByNameAndKey(const char* name, const char* key) = 0;       // 13
    virtual int RemoveExtAudioEquInfoSrcLine(const char* name, const char* file, int line) = 0; // 14
    virtual void SetExtValue(int32_t value) = 0;                                                // 15
    virtual int32_t GetExtValue() = 0;                                                          // 16
    virtual ~I_ExtStorageInfoMgr() = default;                                                   // 17
};

// What a host object offers the resource-info manipulator: setters for the values it is given
// and a lookup with getters for the values it hands back.
class I_ResInfoHost {
public:
    virtual void SetUidValue1(int32_t value) = 0;
    virtual void SetUidValue2(int32_t value) = 0;
    virtual void SetBaseName(const char* name) = 0;
    virtual void SetUidValue5(int32_t value) = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual void SetResourceName(const char* name) = 0;
    virtual void SetUidValue3(int32_t value) = 0;
    // The resource name the host keeps under the two keys (null: none); the getters below then
    // answer that entry's values.
    virtual const char* LookupResource(int32_t key1, int32_t key2) = 0;
    virtual int32_t GetUidValue1() = 0;
    virtual int32_t GetUidValue2() = 0;
    virtual int32_t GetFormat() = 0;
    virtual int32_t GetUidValue4() = 0;
    virtual int32_t GetUidValue3() = 0;

protected:
    ~I_ResInfoHost() = default;
};

// Copies a resource record's identification values to and from a host object.
class I_ResInfoManipulator {
public:
    // The record of the base name hands the host its UID values 1, 2, the base name, UID value 5,
    // its format, its name and UID value 3; 0 for a null host or no record.
    virtual int CopyResInfoTo(const char* baseName, I_ResInfoHost* host) = 0;                   // 0
    // The record the host names under the keys takes the host's UID values 1, 2, format, UID
    // values 4 and 3; 0 for a null host or no record.
    virtual int CopyResInfoFrom(I_ResInfoHost* host, int32_t key1, int32_t key2) = 0;           // 1
    virtual ~I_ResInfoManipulator() = default;                                                  // 2
};
