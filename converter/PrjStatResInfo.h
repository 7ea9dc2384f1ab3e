// C_PrjStatResInfo: the record of one resource file of a build: its name, alias, format code,
// user events, a sorted set of indices and the per-job conversion parameters S_ConvertParams.
// The converter's job loop makes one per job, outside any statistics list and without a
// context, and the conversion pipeline reads and updates it. C_PrjStatResInfoList holds the
// repository's resource records; C_PrjStatBinInfo and its list the build's binary files.
#pragma once

#include <cstdint>

#include "audio/model/ActionEvent.h"
#include "common/CUElementList.h"
#include "common/CUString.h"
#include "converter/PrjStatInfoBase.h"
#include "interfaces/PrjStatInfo.h"

// A parameter block with its defaults (percentage 100, BitRate 1.0, everything else 0).
S_ConvertParams DefaultConvertParams();

class C_PrjStatResInfo : public C_PrjStatInfoBase<I_PrjStatResUIDInfo, I_PrjStatResInfo, kPrjStatResInfo> {
public:
    explicit C_PrjStatResInfo(const char* name, C_PrjStatSrcFileInfoList* context = nullptr);
    // Takes the name, extra text, user value, format, events and indices; the alias is empty,
    // the record unmodified and the conversion parameters are the defaults.
    C_PrjStatResInfo(const C_PrjStatResInfo& other);

    const char* GetName() override { return m_name.c_str(); }
    I_ActionEventMgr* GetActionEventMgr() override { return &m_events; }
    int AddIndex(uint32_t value) override;
    int32_t GetUserValue() override { return m_userValue; }
    void SetUserValue(int32_t value) override { m_userValue = value; }
    const char* GetExtraText() override { return m_extraText.c_str(); }
    void SetExtraText(const char* text) override { m_extraText = text; }
    I_CUElementList<uint32_t>* GetIndexList() override { return &m_indices; }
    const char* GetItemName() override { return m_name.c_str(); }
    int32_t GetFormat() override { return m_format; }
    void SetFormat(int32_t format) override;
    void SetAlias(const char* alias) override { m_alias = alias; }
    const char* GetAlias() override { return m_alias.c_str(); }
    void ClearAlias() override { m_alias.clear(); }
    void ClearEventsAndIndices() override;
    int32_t GetModified() override { return m_modified; }
    void SetModified(int32_t modified) override { m_modified = modified; }
    S_ConvertParams* GetConvertParams() override { return &m_convertParams; }

    // What the pipeline keeps of its own, outside the interface: the equalizer settings file
    // of the resource (no job sets one) and the serial-LED file that the LED/PWM conversion of
    // this resource produced ("" for none).
    const char* GetEqSettingsPath() const { return m_eqSettingsPath.c_str(); }
    void SetEqSettingsPath(const char* path) { m_eqSettingsPath = path ? path : ""; }
    const char* GetSerialLedPath() const { return m_serialLedPath.c_str(); }
    void SetSerialLedPath(const char* path) { m_serialLedPath = path ? path : ""; }

private:
    C_CUString m_name;
    C_CUString m_alias;
    C_CUString m_extraText;
    int32_t m_userValue = 0;
    int32_t m_format = 0;
    C_ActionEventMgr m_events;
    C_CUElementList<uint32_t> m_indices;  // ascending, no duplicates
    int32_t m_modified = 0;
    S_ConvertParams m_convertParams;
    C_CUString m_eqSettingsPath;
    C_CUString m_serialLedPath;
};

class C_PrjStatResInfoList
    : public C_PrjStatInfoListBase<I_PrjStatResInfoList, C_PrjStatResInfo, I_PrjStatResInfo, C_PrjStatResInfoList> {
public:
    using C_PrjStatInfoListBase::C_PrjStatInfoListBase;

    int CopyNames(I_CUStringList* target) override;
    // The first record whose file name without folder and extension equals the text.
    C_PrjStatResInfo* FindByBaseName(const char* text) const;
    // The first record whose alias equals the text.
    C_PrjStatResInfo* FindByAlias(const char* text) const;
};

class C_PrjStatBinInfo : public C_PrjStatInfoBase<I_PrjStatBinUIDInfo, I_PrjStatBinInfo, kPrjStatBinInfo> {
public:
    C_PrjStatBinInfo(const char* name, C_PrjStatSrcFileInfoList* context) : C_PrjStatInfoBase(context), m_name(name) {}
    C_PrjStatBinInfo(const C_PrjStatBinInfo& other) = default;

    const char* GetName() override { return m_name.c_str(); }
    int GetKind() override;
    const char* GetItemName() override { return m_name.c_str(); }
    const char* GetAlias() override { return m_alias.c_str(); }
    void SetAlias(const char* alias) override { m_alias = alias; }
    int32_t GetValue1() override { return m_value1; }
    void SetValue1(int32_t value) override { m_value1 = value; }
    int32_t GetPair1First() override { return m_pair1[0]; }
    int32_t GetPair1Second() override { return m_pair1[1]; }
    void SetPair1(int32_t first, int32_t second) override { m_pair1[0] = first, m_pair1[1] = second; }
    void SetPair2(int32_t first, int32_t second) override { m_pair2[0] = first, m_pair2[1] = second; }
    int32_t GetPair2First() override { return m_pair2[0]; }
    int32_t GetPair2Second() override { return m_pair2[1]; }
    int32_t GetValue2() override { return m_value2; }
    void SetValue2(int32_t value) override { m_value2 = value; }

private:
    C_CUString m_name;
    C_CUString m_alias;
    int32_t m_pair1[2] = {0, 0};
    int32_t m_value1 = 0;
    int32_t m_pair2[2] = {0, 0};
    int32_t m_value2 = 0;
};

class C_PrjStatBinInfoList
    : public C_PrjStatInfoListBase<I_PrjStatBinInfoList, C_PrjStatBinInfo, I_PrjStatBinInfo, C_PrjStatBinInfoList> {
public:
    using C_PrjStatInfoListBase::C_PrjStatInfoListBase;
};
