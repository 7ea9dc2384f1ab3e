// The shared shape of the project statistics: C_PrjStatInfoBase, what every record holds (five
// free values, a free text, tag and sub-tag, its sorted (file, line) places, address ranges and
// the repository's reverse index as context), C_PrjStatAddrRange, and C_PrjStatInfoListBase,
// the owning list of one record kind with lookup by name, sorted insertion and cloning.
//
//   C_PrjStatSectionInfoList sections("Section Info", &srcFiles);
//   sections.FindOrCreate("CODE", "main.asm", 3);   // appended, registered under main.asm
//
// Records and lists never touch the context when they are destroyed, so the repository may
// destroy the reverse index before the lists that point to it.
#pragma once

#include <cstdint>

#include "common/CUList.h"
#include "common/CUString.h"
#include "common/NameCompare.h"
#include "converter/PrjStatSrcFileInfo.h"
#include "converter/SortedInsert.h"
#include "converter/SrcFileLine.h"
#include "interfaces/PrjStatInfo.h"

class C_PrjStatAddrRange : public C_CUItem, public I_PrjStatAddrRange {
public:
    C_PrjStatAddrRange(const char* name, int32_t first, int32_t second, int32_t third, intptr_t fourth)
        : m_name(name), m_first(first), m_second(second), m_third(third), m_fourth(fourth) {}
    // Takes the name and the four values; the text starts empty.
    C_PrjStatAddrRange(const C_PrjStatAddrRange& other)
        : C_PrjStatAddrRange(other.m_name.c_str(), other.m_first, other.m_second, other.m_third, other.m_fourth) {}

    const char* GetName() override { return m_name.c_str(); }
    void GetRange(int32_t* first, int32_t* second) override {
        if (first) *first = m_first;
        if (second) *second = m_second;
    }
    void GetExtra(int32_t* third, intptr_t* fourth) override {
        if (third) *third = m_third;
        if (fourth) *fourth = m_fourth;
    }
    void SetText(const char* text) override { m_text = text; }
    const char* GetText() override { return m_text.c_str(); }

private:
    C_CUString m_name;
    C_CUString m_text;
    int32_t m_first, m_second, m_third;
    intptr_t m_fourth;  // stored unchanged; may carry a host's pointer
};

// IPrimary is the record's primary interface (I_PrjStatResUIDInfo or one derived from it), IRec
// its own interface, kOwnId the QueryInterface id of IRec. The operations below override the
// slots of whichever of the two interfaces declares them.
template <class IPrimary, class IRec, int kOwnId>
class C_PrjStatInfoBase : public C_CUItem, public IPrimary, public IRec, public I_PrjStatSrcRefHolder {
public:
    explicit C_PrjStatInfoBase(C_PrjStatSrcFileInfoList* context) : m_context(context) {}
    C_PrjStatInfoBase& operator=(const C_PrjStatInfoBase&) = delete;

    int QueryInterface(int id, void** out) {
        if (!out) return 0;
        if (id == kPrjStatUIDInfo) *out = static_cast<I_PrjStatResUIDInfo*>(static_cast<IPrimary*>(this));
        else if (id == kOwnId) *out = static_cast<IRec*>(this);
        else *out = nullptr;
        return *out ? 1 : 0;
    }
    int32_t GetTag() { return m_tag; }
    void SetTag(int32_t tag) { m_tag = tag; }
    int32_t GetUidValue1() { return m_uid[0]; }
    void SetUidValue1(int32_t value) { m_uid[0] = value; }
    int32_t GetUidValue2() { return m_uid[1]; }
    void SetUidValue2(int32_t value) { m_uid[1] = value; }
    int32_t GetUidValue3() { return m_uid[2]; }
    void SetUidValue3(int32_t value) { m_uid[2] = value; }
    int32_t GetUidValue4() { return m_uid[3]; }
    void SetUidValue4(int32_t value) { m_uid[3] = value; }
    int32_t GetUidValue5() { return m_uid[4]; }
    void SetUidValue5(int32_t value) { m_uid[4] = value; }
    void ClearAddrRanges() { m_ranges.RemoveAll(); }
    int AddAddrRange(const char* name, int32_t first, int32_t second, int32_t third, intptr_t fourth) {
        return m_ranges.Add(new C_PrjStatAddrRange(name, first, second, third, fourth));
    }
    I_PrjStatAddrRangeList* GetAddrRangeList() { return &m_ranges; }
    const char* GetUidText() { return m_uidText.c_str(); }
    void SetUidText(const char* text) { m_uidText = text; }

    int GetSourceFileCount() { return m_context ? m_context->GetCount() : 0; }
    int GetId() { return id; }
    void SetSubTag(int32_t subTag) { m_subTag = subTag; }
    int32_t GetSubTag() { return m_subTag; }

    // Adds the place in order (an equal place is kept once) and registers the record under the
    // file in the context. With a context its answer is the registration's.
    int AddSrcFileLine(const char* file, int32_t line) {
        if (!file) return 0;
        int added = m_places.Add(file, line, 1);
        return m_context ? m_context->Register(file, Self()) : added;
    }
    // Deletes the place; when it was the record's last place in that file, the record is
    // unregistered from the file (0 without a context, as the record then has no index).
    int RemoveSrcFileLine(const char* file, int32_t line) {
        if (!m_places.Remove(file, line)) return 0;
        if (m_places.HasFile(file)) return 1;
        return m_context ? m_context->Unregister(file, Self()) : 0;
    }
    // Unregisters the record from the file of every place (the first failure leaves the places
    // as they were), then deletes the places.
    int RemoveAllSrcFileLines() {
        if (m_context) {
            for (int i = 0, n = m_places.GetCount(); i < n; ++i)
                if (!m_context->Unregister(m_places.ItemAt(i)->GetFileName(), Self())) return 0;
        }
        m_places.RemoveAll();
        return 1;
    }
    I_SrcFileLineList* GetSrcFileLineList() { return &m_places; }
    C_SrcFileLineList* OwnSrcFileLines() { return &m_places; }

    C_PrjStatSrcFileInfoList* GetContext() const { return m_context; }

protected:
    // Copies the values, tags, places (fresh ids) and ranges (fresh ids, empty texts) and keeps
    // the context; the free text of the copy is empty.
    C_PrjStatInfoBase(const C_PrjStatInfoBase& other)
        : C_CUItem(),
          m_tag(other.m_tag),
          m_subTag(other.m_subTag),
          m_places(other.m_places),
          m_context(other.m_context) {
        for (int i = 0; i < 5; ++i) m_uid[i] = other.m_uid[i];
        for (int i = 0; C_PrjStatAddrRange* range = other.m_ranges.ItemAt(i); ++i)
            m_ranges.Add(new C_PrjStatAddrRange(*range));
    }

private:
    IRec* Self() { return static_cast<IRec*>(this); }

    int32_t m_uid[5] = {0, 1, 0, 0, 0};
    C_CUString m_uidText;
    int32_t m_tag = 0;
    int32_t m_subTag = 0;
    C_SrcFileLineList m_places;
    C_CUList<C_PrjStatAddrRange, I_PrjStatAddrRange, 1> m_ranges;
    C_PrjStatSrcFileInfoList* m_context;  // not owned
};

// The owning list of one record kind (T, handed out as I) behind the list interface IList. Self
// is the concrete list class, which Clone makes; it is built from (list name, context).
template <class IList, class T, class I, class Self>
class C_PrjStatInfoListBase : public C_CUCustomList<IList, T, I, 1> {
    using Base = C_CUCustomList<IList, T, I, 1>;

public:
    C_PrjStatInfoListBase(const char* listName, C_PrjStatSrcFileInfoList* context)
        : m_listName(listName), m_context(context) {}

    const char* GetListName() const { return m_listName.c_str(); }
    C_PrjStatSrcFileInfoList* GetContext() const { return m_context; }

    // The first record of that name (its index through index when asked), or null.
    T* FindByName(const char* name, int* index = nullptr) const {
        if (!name) return nullptr;
        for (size_t i = 0; i < this->m_items.size(); ++i)
            if (NamesEqual(this->m_items[i]->GetName(), name)) {
                if (index) *index = static_cast<int>(i);
                return this->m_items[i];
            }
        return nullptr;
    }

    // The record of that name, made with (name, context) and appended when there is none; the
    // place is added when a file is given.
    I_PrjStatResUIDInfo* FindOrCreate(const char* name, const char* file, int32_t line) override {
        T* record = FindOrAppend(name);
        if (record && file) record->AddSrcFileLine(file, line);
        return record;
    }
    // Unregisters the record from every file and deletes it; 1, or 0 when absent or refused.
    int Remove(const char* name) override {
        T* record = FindByName(name);
        if (!record || !record->RemoveAllSrcFileLines()) return 0;
        delete TakeOut(record);
        return 1;
    }
    // Deletes one place of the record; the record goes with its last place.
    int RemoveSrcFileLine(const char* name, const char* file, int32_t line) override {
        if (!name || !file) return 0;
        T* record = FindByName(name);
        if (!record || !record->RemoveSrcFileLine(file, line)) return 0;
        if (record->GetSrcFileLineList()->GetCount() == 0) delete TakeOut(record);
        return 1;
    }
    // Name order; a name not greater than the first record's goes first.
    int InsertSorted(I* item) override {
        T* record = Own(item);
        if (!record) return 0;
        return Place(SortedInsertIndex(this->GetCount(), NameGreater(record)), record);
    }
    int InsertBetween(I* item, int low, int high) override {
        T* record = Own(item);
        if (!record || low < 0 || high >= this->GetCount()) return 0;
        return Place(InsertBetweenIndex(low, high, NameGreater(record)), record);
    }
    // A list of the same class, name and context with copies of every record (ids from 1).
    IList* Clone() override {
        auto* copy = new Self(m_listName.c_str(), m_context);
        for (T* record : this->m_items) copy->Add(new T(*record));
        return copy;
    }

protected:
    // The record of that name, or a new one appended with the next id; null for a null name.
    T* FindOrAppend(const char* name) {
        if (!name) return nullptr;
        T* record = FindByName(name);
        if (record) return record;
        record = new T(name, m_context);
        this->Add(record);
        return record;
    }
    // Inserts at the index (the count appends) with the next id; 1, or 0 when refused.
    int Place(int index, T* record) {
        return index >= this->GetCount() ? this->Add(record) : this->InsertAt(index, record);
    }
    // Takes the record out of the list (its id released) without deleting it.
    T* TakeOut(T* record) {
        for (size_t i = 0; i < this->m_items.size(); ++i)
            if (this->m_items[i] == record) return this->RemoveAt(static_cast<int>(i));
        return nullptr;
    }
    // The item as a record of this list's class, or null.
    static T* Own(I* item) { return item ? dynamic_cast<T*>(item) : nullptr; }

private:
    auto NameGreater(T* record) {
        return [this, record](int i) {
            return CompareNames(record->GetName(), this->m_items[static_cast<size_t>(i)]->GetName()) > 0;
        };
    }

    C_CUString m_listName;
    C_PrjStatSrcFileInfoList* m_context;  // not owned
};
