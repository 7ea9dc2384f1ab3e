// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// Module information: the interfaces through which a build's project statistics and settings
// managers are reached. The converter builds one C_ModuleStatInfoMgr per run; the init-table
// generator receives an object with the same interfaces from its host. The order of the virtual
// operations below is part of each interface and must not change.
//
//   I_SynthLibConfigInfoMgr* synth = nullptr;
//   if (mgr->GetSubInterface(kSubSynthLibConfig, reinterpret_cast<void**>(&synth)) && synth) ...
#pragma once

#include <cstdint>

#include "interfaces/ModuleInfoObjects.h"
#include "interfaces/PrjStatInfo.h"
#include "interfaces/SynthLibConfig.h"

// Only pointers to these types appear in the declarations below, so incomplete forward
// declarations are enough for this header; code that calls into one of the returned objects needs
// that type's own header.
class I_CUIniFile;
class I_CUStringList;
class I_PrjStatResInfo;
class I_PrjStatResInfoList;
class I_PrjStatAudioEquInfo;
class I_PrjStatAudioEquInfoList;
class I_PrjStatSrcFileInfo;
class I_PrjStatSrcFileInfoList;
class I_PrjStatLabelCallInfo;
class I_PrjStatLabelCallInfoList;
class I_PrjStatSectionInfo;
class I_PrjStatSectionInfoList;
class I_PrjStatRamAllocateInfo;
class I_PrjStatRamAllocateInfoList;
class I_PrjStatBinInfo;
class I_PrjStatBinInfoList;
class I_VexilonSerialLEDMgr;

// Ids of GetSubInterface.
enum E_ModuleSubInterface : int {
    // The ids start at 1, so no enumerator has the value 0; the values for the resource-info
    // manipulator (2), the instrument index (5) and external storage (9) match the sub-interface
    // numbers given in ModuleInfoObjects.h.
    kSubModuleStatInfoMgr = 1,
    kSubResInfoManipulator = 2,
    kSubCadenscriptInfo = 3,
    // Id 4 names the same manager's second interface, so a holder of the primary interface reaches
    // I_ModuleStatInfoMgr2 by passing 4 to GetSubInterface; the second interface declares its own
    // GetSubInterface as its first operation.
    kSubModuleStatInfoMgr2 = 4,
    kSubInstrumentIndexInfo = 5,
    kSubCadenscriptInfoAlias = 6,
    kSubSynthLibConfig = 7,
    kSubVexilonPinMap = 8,
    kSubExtStorageInfo = 9,
    // Ids 10 and 11 carry the same suffixes as the attached-object operations of
    // I_ModuleStatInfoMgr2, slots 21 to 24.
    kSubAttachedObject10 = 10,
    kSubAttachedObject11 = 11,
    kSubIRProtocolInfo = 12,
    kSubIROptionsEx = 13,
};

// An object a host attaches to answer GetSubInterface ids the manager does not know itself.
class I_SubInterfaceResolver {
public:
    // Answers like GetSubInterface and fills *out itself.
    virtual int Resolve(int id, void** out) = 0;

protected:
    // Because this destructor is protected and non-virtual, it cannot be called through an
    // I_SubInterfaceResolver pointer, so neither the manager nor any other holder of that pointer
    // can delete the resolver with it; destruction stays with code that knows the concrete type.
    ~I_SubInterfaceResolver() = default;
};

// The primary interface of the module-information manager (42 operations).
class I_ModuleStatInfoMgr {
public:
    // The Add operations record a name together with the source file and line it comes from; the
    // RemoveXxxSrcLine operations take the same name, file and line triple, while RemoveResInfo
    // and RemoveAudioEquInfo take the name alone.
    virtual I_PrjStatResInfo* AddResInfo(const char* name, const char* file, int line) = 0;                 // 0
    virtual I_PrjStatAudioEquInfo* AddAudioEquInfo(const char* name, const char* file, int line) = 0;       // 1
    // Text1 and Text2 are each a setter and getter pair; the getters answer const char*, so
    // callers cannot write through the returned text.
    virtual void SetText1(const char* text) = 0;                                                            // 2
    virtual const char* GetText1() = 0;                                                                     // 3
    virtual void SetText2(const char* text) = 0;                                                            // 4
    virtual const char* GetText2() = 0;                                                                     // 5
    // Resources can be looked up three ways in this interface: by name here, by base name (slot
    // 20) and by alias (slot 23); audio equations likewise by name, by key (slot 15) and by alias
    // (slot 24).
    virtual I_PrjStatResInfo* FindResInfo(const char* name) = 0;                                            // 6
    virtual I_PrjStatResInfoList* GetResInfoList() = 0;                                                     // 7
    virtual I_PrjStatAudioEquInfoList* GetAudioEquInfoList() = 0;                                           // 8
    // Value1 and Value2 (slots 34 and 35) are plain int pairs; for Value2 the getter comes before
    // the setter in slot order, unlike Value1, which matters to anyone counting slots.
    virtual void SetValue1(int value) = 0;                                                                  // 9
    virtual int GetValue1() = 0;                                                                            // 10
    // RemoveSrcFile, FindSrcFile and GetSrcFileList take a file string where the other groups take
    // a name.
    virtual int RemoveSrcFile(const char* file) = 0;                                                        // 11
    virtual I_PrjStatSrcFileInfo* FindSrcFile(const char* file) = 0;                                        // 12
    virtual I_PrjStatSrcFileInfoList* GetSrcFileList() = 0;                                                 // 13
    virtual I_PrjStatAudioEquInfo* FindAudioEquInfo(const char* name) = 0;                                  // 14
    virtual I_PrjStatAudioEquInfo* FindAudioEquInfoByKey(const char* key) = 0;                              // 15
    // The user-command group mirrors the instrument group of slots 30 to 33 operation for
    // operation: Clear, Set with file, line and highest index, Get answering an
    // I_SrcEventIndexInfo, and Save into an I_CUIniFile.
    virtual void ClearUserCmdIndexInfo() = 0;                                                               // 16
    virtual void SetUserCmdIndexInfo(const char* file, int line, int maxIndex) = 0;                         // 17
    // The record comes back through an interface with a protected destructor, so the caller can
    // read it but cannot delete it through that pointer.
    virtual I_SrcEventIndexInfo* GetUserCmdIndexInfo() = 0;                                                 // 18
    virtual int SaveUserCmdIndexInfo(I_CUIniFile* ini) = 0;                                                 // 19
    virtual I_PrjStatResInfo* FindResInfoByBaseName(const char* name) = 0;                                  // 20
    virtual int ClearAllAliases() = 0;                                                                      // 21
    // The id is one of the E_ModuleSubInterface values passed as int, and out is a void** that the
    // caller reinterprets as the interface type it asked for, as in the example at the top of this
    // header; that example checks both the returned int and the pointer before use.
    virtual int GetSubInterface(int id, void** out) = 0;                                                    // 22
    virtual I_PrjStatResInfo* FindResInfoByAlias(const char* alias) = 0;                                    // 23
    virtual I_PrjStatAudioEquInfo* FindAudioEquInfoByAlias(const char* alias) = 0;                          // 24
    // The caller supplies the I_CUStringList and keeps it; the operation fills that list rather
    // than returning one.
    virtual int CollectRelatedSrcFiles(const char* file, I_CUStringList* files) = 0;                        // 25
    virtual int RemoveResInfo(const char* name) = 0;                                                        // 26
    virtual int RemoveResInfoSrcLine(const char* name, const char* file, int line) = 0;                     // 27
    virtual int RemoveAudioEquInfo(const char* name) = 0;                                                   // 28
    virtual int RemoveAudioEquInfoSrcLine(const char* name, const char* file, int line) = 0;                // 29
    virtual void ClearInstrumentIndexInfo() = 0;                                                            // 30
    virtual void SetInstrumentIndexInfo(const char* file, int line, int maxIndex) = 0;                      // 31
    // The record type is the same I_SrcEventIndexInfo as for user commands; ModuleInfoObjects.h
    // names "UserCmd" and "Instrument" as the two kinds it describes.
    virtual I_SrcEventIndexInfo* GetInstrumentEventIndexInfo() = 0;                                         // 32
    virtual int SaveInstrumentIndexInfo(I_CUIniFile* ini) = 0;                                              // 33
    virtual int GetValue2() = 0;                                                                            // 34
    virtual void SetValue2(int value) = 0;                                                                  // 35
    // The eight arguments are positional, and the four pair values share one type, so a swapped
    // pair compiles without complaint; pass first and second of pair one, then first and second of
    // pair two.
    virtual I_PrjStatBinInfo* AddBinInfo(const char* name, const char* alias, int32_t pair1First,
                                         int32_t pair1Second, int32_t pair2First, int32_t pair2Second,
                                         int32_t uidValue, int32_t value2) = 0;                             // 36
    virtual I_PrjStatBinInfo* FindBinInfo(const char* name) = 0;                                            // 37
    virtual I_PrjStatBinInfoList* GetBinInfoList() = 0;                                                     // 38
    // RemoveBinInfo drops one record by name; emptying the whole list is ClearBinInfoList, which
    // sits in the second interface at slot 26.
    virtual int RemoveBinInfo(const char* name) = 0;                                                        // 39
    // MergeConfigFrom appears in both interfaces with the same signature, and each takes the other
    // manager through its primary interface, so a caller holding only I_ModuleStatInfoMgr2 still
    // passes the source as I_ModuleStatInfoMgr*.
    virtual void MergeConfigFrom(int flag, I_ModuleStatInfoMgr* other) = 0;                                 // 40
    // Only this interface has a public virtual destructor; I_ModuleStatInfoMgr2 keeps its
    // destructor protected, so the manager can be deleted through this interface but not through
    // the second one.
    virtual ~I_ModuleStatInfoMgr() = default;                                                               // 41
};

// The second interface of the same manager (27 operations).
class I_ModuleStatInfoMgr2 {
public:
    // As the first operation here, GetSubInterface lets a holder of the second interface reach the
    // other sub-interfaces without going back to the primary one.
    virtual int GetSubInterface(int id, void** out) = 0;                                                    // 0
    // The keyed audio-equation operations pair a name with a key: Add, Find and Remove by name and
    // key live here, while the primary interface holds FindAudioEquInfoByKey alone at slot 15.
    virtual I_PrjStatAudioEquInfo* AddAudioEquInfoWithKey(const char* name, const char* key,
                                                          const char* file, int line) = 0;                 // 1
    virtual I_PrjStatAudioEquInfo* FindAudioEquInfoByNameAndKey(const char* name, const char* key) = 0;     // 2
    virtual int RemoveAudioEquInfoByNameAndKey(const char* name, const char* key) = 0;                      // 3
    // Label calls alone take an int type beside the name, file and line; their Remove,
    // RemoveSrcLine, Find and GetList follow the same shape as the section and RAM-allocation
    // groups after them.
    virtual I_PrjStatLabelCallInfo* AddLabelCall(const char* name, int type, const char* file, int line) = 0;  // 4
    virtual int RemoveLabelCall(const char* name) = 0;                                                      // 5
    virtual int RemoveLabelCallSrcLine(const char* name, const char* file, int line) = 0;                   // 6
    virtual I_PrjStatLabelCallInfo* FindLabelCall(const char* name) = 0;                                    // 7
    virtual I_PrjStatLabelCallInfoList* GetLabelCallList() = 0;                                             // 8
    virtual I_PrjStatSectionInfo* AddSection(const char* name, const char* file, int line) = 0;             // 9
    virtual int RemoveSection(const char* name) = 0;                                                        // 10
    virtual int RemoveSectionSrcLine(const char* name, const char* file, int line) = 0;                     // 11
    virtual I_PrjStatSectionInfo* FindSection(const char* name) = 0;                                        // 12
    virtual I_PrjStatSectionInfoList* GetSectionList() = 0;                                                 // 13
    // RAM allocations carry an int size between the name and the source position.
    virtual I_PrjStatRamAllocateInfo* AddRamAllocation(const char* name, int size, const char* file,
                                                       int line) = 0;                                       // 14
    virtual int RemoveRamAllocation(const char* name) = 0;                                                  // 15
    virtual int RemoveRamAllocationSrcLine(const char* name, const char* file, int line) = 0;               // 16
    virtual I_PrjStatRamAllocateInfo* FindRamAllocation(const char* name) = 0;                              // 17
    virtual I_PrjStatRamAllocateInfoList* GetRamAllocationList() = 0;                                       // 18
    // The resolver answers ids the manager does not know itself; TakeIdResolver hands back the
    // attached resolver, whose protected destructor keeps deletion with code that knows its
    // concrete type.
    virtual void SetIdResolver(I_SubInterfaceResolver* resolver) = 0;                                       // 19
    virtual I_SubInterfaceResolver* TakeIdResolver() = 0;                                                   // 20
    // The attached objects are untyped void pointers: the manager holds them without a type, so a
    // caller of TakeAttachedObject10 or TakeAttachedObject11 must cast the result back to the type
    // that was set.
    virtual void SetAttachedObject10(void* object) = 0;                                                     // 21
    virtual void* TakeAttachedObject10() = 0;                                                               // 22
    virtual void SetAttachedObject11(void* object) = 0;                                                     // 23
    virtual void* TakeAttachedObject11() = 0;                                                               // 24
    virtual void MergeConfigFrom(int flag, I_ModuleStatInfoMgr* other) = 0;                                 // 25
    // ClearBinInfoList lives in this interface although bin-info Add, Find, GetList and Remove are
    // in the primary one, so clearing the list requires the second interface.
    virtual void ClearBinInfoList() = 0;                                                                    // 26

protected:
    ~I_ModuleStatInfoMgr2() = default;
};

#pragma pack(push, 1)
// One control point of a pin curve: sample position and level (5 bytes).
struct S_CurvePoint {
    int32_t x;
    // The level is one unsigned byte, so it ranges from 0 to 255.
    uint8_t y;
};
// The assertion stops the build if the packing does not take effect, since any code indexing an
// array of points steps by sizeof(S_CurvePoint).
static_assert(sizeof(S_CurvePoint) == 5);

// The curve record of one output pin, as the pin map hands it to the converter and the
// init-table generator. The point array belongs to the pin map.
struct S_PinCurveRecord {
    // Under 1-byte packing the header fields sit at offsets 0 (convert), 1 (eventCode), 2
    // (xResolution), 4 (yResolution), 5 (levelMaximum) and 6 (pointCount), 10 bytes in all, so
    // points starts at offset 10.
    uint8_t convert;        // non-zero: the pin is converted
    uint8_t eventCode;      // 253 - pin by convention
    uint16_t xResolution;   // control-point sample frequency
    uint8_t yResolution;    // level resolution
    uint8_t levelMaximum;   // set by PrepareCurveRecords
    uint32_t pointCount;
    // The pin map owns this array, so code that gets a record from GetPinInfo or
    // PrepareCurveRecords reads the points but does not free them.
    S_CurvePoint* points;
};
#pragma pack(pop)
// With the pointer at offset 10, the record is 14 bytes where pointers are 4 bytes and 18 where
// they are 8; the assertion holds the layout to that size on either width.
static_assert(sizeof(S_PinCurveRecord) == 10 + sizeof(void*));

// The serial (addressable) LED chain settings that the pin map embeds: 50 operations. Setters
// with limits ignore or replace values outside them, as noted.
class I_VexilonSerialLEDMgr {
public:
    // Copies every setting of source into target through target's setters. 1.
    virtual int CopySettings(I_VexilonSerialLEDMgr* source, I_VexilonSerialLEDMgr* target) = 0;             // 0
    // 1 when either is null or all settings are equal, else 0.
    virtual int IsEqual(I_VexilonSerialLEDMgr* a, I_VexilonSerialLEDMgr* b) = 0;                            // 1
    virtual int SaveToIni(I_CUIniFile* ini) = 0;                                                            // 2
    virtual int LoadFromIni(I_CUIniFile* ini) = 0;                                                          // 3
    // SetSampleFreq(0) or SetSampleFreq(150) leaves the previous frequency in place.
    virtual void SetSampleFreq(uint8_t value) = 0;  // ignored outside 1 to 100                            // 4
    virtual uint8_t GetSampleFreq() = 0;                                                                    // 5
    virtual void SetColorType(uint8_t value) = 0;                                                           // 6
    virtual uint8_t GetColorType() = 0;                                                                     // 7
    virtual void SetScanType(uint8_t value) = 0;                                                            // 8
    virtual uint8_t GetScanType() = 0;                                                                      // 9
    virtual void SetEnable(int32_t value) = 0;                                                              // 10
    virtual int32_t GetEnable() = 0;                                                                        // 11
    // SetCount(0) and SetCount(501) both leave the stored count unchanged, while 1 and 500 are
    // kept.
    virtual void SetCount(int32_t value) = 0;  // ignored outside 1 to 500                                 // 12
    virtual int32_t GetCount() = 0;                                                                         // 13
    // The wire mode also decides GetColorByteCount for colour types 3 and 4: with colour type 3,
    // wire mode 2 gives 2 bytes per LED while wire mode 4 gives 0.
    virtual void SetWireMode(int32_t value) = 0;                                                            // 14
    virtual int32_t GetWireMode() = 0;                                                                      // 15
    // Four use modes are kept, one for each index from 0 to 3; the index is a plain int, so the
    // caller keeps it in that range.
    virtual void SetPinUseMode(uint8_t value, int index) = 0;  // index 0 to 3                             // 16
    virtual uint8_t GetPinUseMode(int index) = 0;                                                           // 17
    virtual void SetHighLevel0Time(double value) = 0;                                                       // 18
    virtual double GetHighLevel0Time() = 0;                                                                 // 19
    virtual void SetHighLevel1Time(double value) = 0;                                                       // 20
    virtual double GetHighLevel1Time() = 0;                                                                 // 21
    virtual void SetLowLevel0Time(double value) = 0;                                                        // 22
    virtual double GetLowLevel0Time() = 0;                                                                  // 23
    virtual void SetLowLevel1Time(double value) = 0;                                                        // 24
    virtual double GetLowLevel1Time() = 0;                                                                  // 25
    virtual void SetHighLevel0Tick(uint8_t value) = 0;                                                      // 26
    virtual uint8_t GetHighLevel0Tick() = 0;                                                                // 27
    virtual void SetHighLevel1Tick(uint8_t value) = 0;                                                      // 28
    virtual uint8_t GetHighLevel1Tick() = 0;                                                                // 29
    virtual void SetLowLevel0Tick(uint8_t value) = 0;                                                       // 30
    virtual uint8_t GetLowLevel0Tick() = 0;                                                                 // 31
    virtual void SetLevel1Tick(uint8_t value) = 0;                                                          // 32
    virtual uint8_t GetLevel1Tick() = 0;                                                                    // 33
    // Because the value is a byte, 0 and anything from 32 to 255 become 31: SetBrightnessLevel(0)
    // and SetBrightnessLevel(40) both read back as 31, while 10 reads back as 10.
    virtual void SetBrightnessLevel(uint8_t value) = 0;  // outside 1 to 31 stores 31                      // 34
    virtual uint8_t GetBrightnessLevel() = 0;                                                               // 35
    // Modes 0 to 3 are kept as given; SetClockRateMode(4) or SetClockRateMode(200) stores 0, the
    // same as asking for mode 0.
    virtual void SetClockRateMode(uint8_t value) = 0;  // 4 or more stores 0                               // 36
    virtual uint8_t GetClockRateMode() = 0;                                                                 // 37
    virtual void SetOrderBit(uint8_t value) = 0;                                                            // 38
    virtual uint8_t GetOrderBit() = 0;                                                                      // 39
    virtual void SetIsSupportConvertVXL(int32_t value) = 0;                                                 // 40
    virtual int32_t GetIsSupportConvertVXL() = 0;                                                           // 41
    // Bytes per LED of a frame: 3 for colour types 0 to 2, 2 for 3 and 4 (wire modes 0 to 3 only), else 0.
    virtual uint8_t GetColorByteCount() = 0;                                                                // 42
    virtual void SetSWALEDSPIClock(int32_t value) = 0;                                                      // 43
    virtual int32_t GetSWALEDSPIClock() = 0;                                                                // 44
    // After SetOneWireModeDeviceName(nullptr), GetOneWireModeDeviceName answers an empty string
    // rather than null.
    virtual void SetOneWireModeDeviceName(const char* name) = 0;  // null gives ""                         // 45
    virtual const char* GetOneWireModeDeviceName() = 0;                                                     // 46
    virtual void SetTwoWireModeDeviceName(const char* name) = 0;                                            // 47
    virtual const char* GetTwoWireModeDeviceName() = 0;                                                     // 48
    // The public virtual destructor allows deletion through this interface, unlike the protected
    // destructors of I_SubInterfaceResolver and I_ModuleStatInfoMgr2; the copy that the pin map
    // embeds is reached through GetSerialLEDMgr.
    virtual ~I_VexilonSerialLEDMgr() = default;                                                             // 49
};

// Number of output pins of the LED/PWM pin map.
constexpr int kVexilonPinCount = 32;

// The LED/PWM pin map (sub-interface 8): 115 operations. Pin indices are valid below 32; a bad
// index makes a setter do nothing and a getter answer 0 or null.
class I_VexilonPinMapInfoMgr {
public:
    virtual int SaveToIni(I_CUIniFile* ini) = 0;                                                            // 0
    virtual int LoadFromIni(I_CUIniFile* ini) = 0;                                                          // 1
    // SetPinInfo and SetPinInfo8 differ only in the width of multipin, int64_t here and uint8_t in
    // the 8 variant; the curve record is passed by const pointer, so the call cannot change the
    // caller's record through it.
    virtual int SetPinInfo(uint16_t pin, uint16_t port, uint8_t portPin, uint8_t pwmType, uint8_t stopValue,
                           uint8_t keepLevel, int64_t multipin, const S_PinCurveRecord* record) = 0;        // 2
    virtual int SetPinInfo8(uint16_t pin, uint16_t port, uint8_t portPin, uint8_t pwmType, uint8_t stopValue,
                            uint8_t keepLevel, uint8_t multipin, const S_PinCurveRecord* record) = 0;       // 3
    // GetPinInfo answers the pin's curve record and writes the other settings through the
    // out-pointers; for a pin of 32 or more it answers null.
    virtual const S_PinCurveRecord* GetPinInfo(uint16_t pin, uint16_t* port, uint8_t* portPin, uint8_t* pwmType,
                                               uint8_t* stopValue, uint8_t* keepLevel, int64_t* multipin) = 0;  // 4
    virtual const S_PinCurveRecord* GetPinInfo8(uint16_t pin, uint16_t* port, uint8_t* portPin, uint8_t* pwmType,
                                                uint8_t* stopValue, uint8_t* keepLevel, uint8_t* multipin) = 0;  // 5
    // PrepareCurveRecords answers a writable record pointer and is the operation that sets
    // levelMaximum, so a caller that reads levelMaximum calls it first.
    virtual S_PinCurveRecord* PrepareCurveRecords() = 0;                                                    // 6
    virtual void SetFirmwarePWMTimer(const char* timer) = 0;                                                // 7
    virtual const char* GetFirmwarePWMTimer() = 0;                                                          // 8
    virtual void SetFirmwarePWMFrequency(int32_t value) = 0;                                                // 9
    virtual int32_t GetFirmwarePWMFrequency() = 0;                                                          // 10
    // RAM and stack sizes are 16-bit, so values above 65535 cannot be stored.
    virtual void SetUsedRAMSize(uint16_t value) = 0;                                                        // 11
    virtual uint16_t GetUsedRAMSize() = 0;                                                                  // 12
    virtual void SetUsedStackSize(uint16_t value) = 0;                                                      // 13
    virtual uint16_t GetUsedStackSize() = 0;                                                                // 14
    virtual void SetSampleAlign(int32_t value) = 0;                                                         // 15
    virtual int32_t GetSampleAlign() = 0;                                                                   // 16
    virtual void SetAppendVXLEndEvent(int32_t value) = 0;                                                   // 17
    virtual int32_t GetAppendVXLEndEvent() = 0;                                                             // 18
    virtual void SetWizardOption1(int32_t value) = 0;                                                       // 19
    virtual int32_t GetWizardOption1() = 0;                                                                 // 20
    virtual void SetWizardOption2(int32_t value) = 0;                                                       // 21
    virtual int32_t GetWizardOption2() = 0;                                                                 // 22
    virtual void SetWizardOption3(int32_t value) = 0;                                                       // 23
    virtual int32_t GetWizardOption3() = 0;                                                                 // 24
    virtual void SetWizardOption4(int32_t value) = 0;                                                       // 25
    virtual int32_t GetWizardOption4() = 0;                                                                 // 26
    virtual void SetPinWizardOption(uint32_t index, int32_t value) = 0;                                     // 27
    virtual int32_t GetPinWizardOption(uint32_t index) = 0;                                                 // 28
    virtual void SetWizardOption5(int32_t value) = 0;                                                       // 29
    virtual int32_t GetWizardOption5() = 0;                                                                 // 30
    virtual void SetWizardOption6(int32_t value) = 0;                                                       // 31
    virtual int32_t GetWizardOption6() = 0;                                                                 // 32
    virtual void SetWizardOption7(int32_t value) = 0;                                                       // 33
    virtual int32_t GetWizardOption7() = 0;                                                                 // 34
    virtual void SetWizardOption8(int32_t value) = 0;                                                       // 35
    virtual int32_t GetWizardOption8() = 0;                                                                 // 36
    // For VXLConvertMethod the getter precedes the setter, the reverse of the surrounding pairs,
    // which matters to anyone counting slots.
    virtual int32_t GetVXLConvertMethod() = 0;                                                              // 37
    virtual void SetVXLConvertMethod(int32_t value) = 0;                                                    // 38
    // Source clocks are kept per index, with separate operations for the first clock and with the
    // count at slots 65 and 66.
    virtual void SetHwPwmSourceClk(int index, int32_t value) = 0;                                           // 39
    virtual void SetFirstHwPwmSourceClk(int32_t value) = 0;                                                 // 40
    virtual int32_t GetHwPwmSourceClk(int index) = 0;                                                       // 41
    virtual int32_t GetFirstHwPwmSourceClk() = 0;                                                           // 42
    virtual void SetEnableColorEvent(int32_t value) = 0;                                                    // 43
    virtual int32_t GetEnableColorEvent() = 0;                                                              // 44
    // The event colours form a counted list; the per-colour type, colour, curve map, curve set,
    // speed, level and bound-pin operations take n to pick one entry.
    virtual void SetEventColorCount(int count) = 0;                                                         // 45
    virtual int32_t GetEventColorCount() = 0;                                                               // 46
    virtual void SetEventColorType(int n, int32_t type) = 0;                                                // 47
    virtual int32_t GetEventColorType(int n) = 0;                                                           // 48
    virtual int32_t GetEventColor(int n) = 0;                                                               // 49
    virtual void SetEventColor(int n, int32_t color) = 0;                                                   // 50
    virtual int32_t GetEventColorCurveMap(int n) = 0;                                                       // 51
    virtual void SetEventColorCurveMap(int n, int32_t value) = 0;                                           // 52
    // Curve sets come back as a pointer with the element count written to *count, and go in as a
    // pointer and a count.
    virtual const int32_t* GetEventColorCurveSet(int n, int* count) = 0;                                    // 53
    virtual void SetEventColorCurveSet(int n, const int32_t* values, int count) = 0;                        // 54
    virtual float GetEventColorSpeed(int n) = 0;                                                            // 55
    virtual void SetEventColorSpeed(int n, float speed) = 0;                                                // 56
    // IO expanders are counted the same way, and their clock source and current type take the
    // expander n plus a group and an index.
    virtual void SetIOExpanderNum(int count) = 0;                                                           // 57
    virtual int32_t GetIOExpanderNum() = 0;                                                                 // 58
    virtual void SetIOExpanderName(int n, const char* name) = 0;                                            // 59
    virtual const char* GetIOExpanderName(int n) = 0;                                                       // 60
    virtual void SetIOExpanderClkSource(int n, int group, int index, int32_t value) = 0;                    // 61
    virtual int32_t GetIOExpanderClkSource(int n, int group, int index) = 0;                                // 62
    virtual void SetIOExpanderCurrentType(int n, int group, int index, int32_t value) = 0;                  // 63
    virtual int32_t GetIOExpanderCurrentType(int n, int group, int index) = 0;                              // 64
    virtual void SetHwPwmSourceClkCount(int count) = 0;                                                     // 65
    virtual int32_t GetHwPwmSourceClkCount() = 0;                                                           // 66
    // CopyFrom and IsEqual share one argument shape, an int, the other pin map and a flag,
    // mirroring the CopySettings and IsEqual pair of the serial LED manager.
    virtual void CopyFrom(int unused, const I_VexilonPinMapInfoMgr* source, int withEventColors) = 0;       // 67
    virtual int IsEqual(int unused, const I_VexilonPinMapInfoMgr* other, int withEventColors) = 0;          // 68
    virtual int32_t GetEventColorLevel(int n) = 0;                                                          // 69
    virtual void SetEventColorLevel(int n, int32_t level) = 0;                                              // 70
    virtual const int32_t* GetEventColorBindedPins(int n, int* count) = 0;                                  // 71
    virtual void SetEventColorBindedPins(int n, const int32_t* pins, int count) = 0;                        // 72
    virtual void SetDynamicCurveEnable(int32_t value) = 0;                                                  // 73
    virtual int32_t GetDynamicCurveEnable() = 0;                                                            // 74
    // GetDynamicCurveNumber comes before SetDynamicCurveNumber in slot order, and this setter
    // returns an int where most setters here return nothing.
    virtual int32_t GetDynamicCurveNumber() = 0;                                                            // 75
    virtual int SetDynamicCurveNumber(int count) = 0;                                                       // 76
    virtual void SetDynamicCurveColor(int i, int32_t color) = 0;                                            // 77
    virtual int32_t GetDynamicCurveColor(int i) = 0;                                                        // 78
    // The table is passed as count packed 5-byte points, so 16 points span 80 bytes; the
    // runtime-envelope gamma table at slots 110 and 111 uses the same S_CurvePoint layout.
    virtual int SetDynamicCurveTable(const S_CurvePoint* points, int count) = 0;                            // 79
    virtual const S_CurvePoint* GetDynamicCurveTable(int* count) = 0;                                       // 80
    virtual void SetDynamicCurveActiveHigh(int32_t value) = 0;                                              // 81
    virtual int32_t GetDynamicCurveActiveHigh() = 0;                                                        // 82
    virtual void SetDynamicCurveGroupNum(int32_t value) = 0;                                                // 83
    virtual int32_t GetDynamicCurveGroupNum() = 0;                                                          // 84
    virtual void SetWavLenColorLEDMixEn(int32_t value) = 0;                                                 // 85
    virtual int32_t GetWavLenColorLEDMixEn() = 0;                                                           // 86
    // Wavelength and maximum lumen each take r, g and b as ints; their getters write through three
    // int pointers and return an int.
    virtual void SetLEDWaveLength(int r, int g, int b) = 0;                                                 // 87
    virtual int GetLEDWaveLength(int* r, int* g, int* b) = 0;                                               // 88
    virtual void SetLEDMaxLumen(int r, int g, int b) = 0;                                                   // 89
    virtual int GetLEDMaxLumen(int* r, int* g, int* b) = 0;                                                 // 90
    virtual void SetLEDMixingScale(double scale) = 0;                                                       // 91
    virtual double GetLEDMixingScale() = 0;                                                                 // 92
    virtual void SetColorLEDParamSource(int32_t value) = 0;                                                 // 93
    virtual int32_t GetColorLEDParamSource() = 0;                                                           // 94
    // The x, y, big-Y and compensation values take three separate doubles when set but a single
    // double pointer when read back.
    virtual void SetColorLEDx(double r, double g, double b) = 0;                                            // 95
    virtual int GetColorLEDx(double* rgb) = 0;                                                              // 96
    virtual void SetColorLEDy(double r, double g, double b) = 0;                                            // 97
    virtual int GetColorLEDy(double* rgb) = 0;                                                              // 98
    virtual void SetColorLEDBigY(double r, double g, double b) = 0;                                         // 99
    virtual int GetColorLEDBigY(double* rgb) = 0;                                                           // 100
    virtual void SetColorLEDComp(double r, double g, double b) = 0;                                         // 101
    virtual int GetColorLEDComp(double* rgb) = 0;                                                           // 102
    // The serial LED manager is embedded in the pin map, so the pointer remains the pin map's and
    // callers do not delete it, even though its destructor is public.
    virtual I_VexilonSerialLEDMgr* GetSerialLEDMgr() = 0;                                                   // 103
    // These IO-expander and runtime-envelope setters return an int, unlike the void setters
    // earlier in the interface.
    virtual int SetUserCtrlIOExpEnable(int32_t value) = 0;                                                  // 104
    virtual int32_t GetUserCtrlIOExpEnable() = 0;                                                           // 105
    virtual int SetRuntimeEnvelopEnabled(int32_t value) = 0;                                                // 106
    virtual int32_t GetRuntimeEnvelopEnabled() = 0;                                                         // 107
    virtual int SetRuntimeEnvelopSamplePerGroup(int32_t value) = 0;                                         // 108
    virtual int32_t GetRuntimeEnvelopSamplePerGroup() = 0;                                                  // 109
    virtual int SetRuntimeEnvelopGammaTable(const S_CurvePoint* points, int count) = 0;                     // 110
    virtual const S_CurvePoint* GetRuntimeEnvelopGammaTable(int* count) = 0;                                // 111
    virtual int SetRuntimeEnvelopActiveHigh(int32_t value) = 0;                                             // 112
    virtual int32_t GetRuntimeEnvelopActiveHigh() = 0;                                                      // 113
    // The pin map itself is deleted through this public virtual destructor.
    virtual ~I_VexilonPinMapInfoMgr() = default;                                                            // 114
};
