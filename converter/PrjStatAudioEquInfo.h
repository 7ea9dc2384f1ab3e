// C_PrjStatAudioEquInfo: one audio equation of the project, a name and a key text with an alias,
// a free text and its (file, line) places. C_PrjStatAudioEquInfoList keeps its records in key
// order and finds them by name and key; a name may have several records with different keys.
#pragma once

#include "common/CUString.h"
#include "converter/PrjStatInfoBase.h"
#include "interfaces/PrjStatInfo.h"

class C_PrjStatAudioEquInfo
    : public C_PrjStatInfoBase<I_PrjStatResUIDInfo, I_PrjStatAudioEquInfo, kPrjStatAudioEquInfo> {
public:
    C_PrjStatAudioEquInfo(const char* name, C_PrjStatSrcFileInfoList* context)
        : C_PrjStatInfoBase(context), m_name(name) {}
    // Takes name, alias and key; the extra text of the copy is empty.
    C_PrjStatAudioEquInfo(const C_PrjStatAudioEquInfo& other)
        : C_PrjStatInfoBase(other), m_name(other.m_name), m_alias(other.m_alias), m_key(other.m_key) {}

    const char* GetName() override { return m_name.c_str(); }
    const char* GetKey() override { return m_key.c_str(); }
    void SetKey(const char* key) override { m_key = key; }
    const char* GetItemName() override { return m_name.c_str(); }
    void SetAlias(const char* alias) override { m_alias = alias; }
    const char* GetAlias() override { return m_alias.c_str(); }
    void ClearAlias() override { m_alias.clear(); }
    void SetName(const char* name) override { m_name = name; }
    void SetExtraText(const char* text) override { m_extraText = text; }
    const char* GetExtraText() override { return m_extraText.c_str(); }

private:
    C_CUString m_name;
    C_CUString m_alias;
    C_CUString m_key;
    C_CUString m_extraText;
};

class C_PrjStatAudioEquInfoList : public C_PrjStatInfoListBase<I_PrjStatAudioEquInfoList, C_PrjStatAudioEquInfo,
                                                               I_PrjStatAudioEquInfo, C_PrjStatAudioEquInfoList> {
public:
    using C_PrjStatInfoListBase::C_PrjStatInfoListBase;

    // Key order: the item's key trimmed of blanks, tabs and line feeds decides its place; an
    // empty key is appended.
    int InsertSorted(I_PrjStatAudioEquInfo* item) override;
    // The halving step by the item's key as it stands.
    int InsertBetween(I_PrjStatAudioEquInfo* item, int low, int high) override;

    // The first record of the name when its key equals the key (null counts as ""), otherwise a
    // new record of that name and key appended; the place is added when a file is given.
    C_PrjStatAudioEquInfo* FindOrCreateWithKey(const char* name, const char* key, const char* file, int32_t line);
    C_PrjStatAudioEquInfo* FindByKey(const char* key) const;
    C_PrjStatAudioEquInfo* FindByAlias(const char* alias) const;
    // The first record whose name and key both equal the texts (both required).
    C_PrjStatAudioEquInfo* FindByNameAndKey(const char* name, const char* key) const;
    // Unregisters that record from every file and deletes it; 1, or 0.
    int RemoveByNameAndKey(const char* name, const char* key);
};
