// Element lists: lists of plain values with the item lists' cursor model. Each value is
// stored with an id from the list's C_UniqueIDGenerator as one packed {int32 id; T value}
// entry (no padding: a 5-byte value makes 9-byte entries), so T must be trivially copyable.
//
//   C_CUElementList<uint16_t> codes;
//   int id = 0;
//   codes.Add(0x11, &id);                    // id 1
//   uint16_t v;
//   codes.MoveFirst();
//   while (codes.GetNext(&v, nullptr)) { ... }
//
// They cross module boundaries as I_CUElementList<T>, whose virtual operations keep a fixed
// order. An element list has no reference count: whoever made it owns it.
#pragma once

#include "UniqueIDGenerator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

template <class T>
class I_CUElementList {
public:
    virtual int GetCount() = 0;
    // Cursor before the first entry.
    virtual void MoveFirst() = 0;
    // Cursor after the last entry; returns the count.
    virtual int MoveLast() = 0;
    // True and the next value (and its id when id is not null); false at the end or when
    // value is null, and then the cursor does not move.
    virtual bool GetNext(T* value, int* id) = 0;
    // The same backwards.
    virtual bool GetPrev(T* value, int* id) = 0;
    // True and the value and id at the index; false when value is null or the index is
    // outside 0 .. count - 1. The cursor does not move.
    virtual bool GetAt(int index, T* value, int* id) = 0;
    // Appends the value with a new id, stored through id when it is not null; returns 1.
    virtual int Add(const T& value, int* id) = 0;
    // Appends every value of the other list (new ids of this list); returns the number of
    // values the other list held. A null list adds nothing.
    virtual int AddList(I_CUElementList<T>* other) = 0;
    virtual ~I_CUElementList() = default;
};

template <class T>
class C_CUElementList : public I_CUElementList<T> {
    static_assert(std::is_trivially_copyable_v<T>, "element lists hold plain values");

public:
    // Bytes of one stored entry: the 32-bit id directly followed by the value.
    static constexpr size_t kEntrySize = sizeof(int32_t) + sizeof(T);

    C_CUElementList() = default;
    C_CUElementList(const C_CUElementList&) = delete;
    C_CUElementList& operator=(const C_CUElementList&) = delete;
    ~C_CUElementList() override = default;

    int GetCount() override { return static_cast<int>(m_entries.size() / kEntrySize); }
    void MoveFirst() override { m_cursor = -1; }
    int MoveLast() override {
        m_cursor = GetCount();
        return m_cursor;
    }
    bool GetNext(T* value, int* id) override {
        if (!value || m_cursor >= GetCount() - 1) return false;
        Read(++m_cursor, value, id);
        return true;
    }
    bool GetPrev(T* value, int* id) override {
        if (!value || m_cursor <= 0) return false;
        Read(--m_cursor, value, id);
        return true;
    }
    bool GetAt(int index, T* value, int* id) override {
        if (!value || index < 0 || index >= GetCount()) return false;
        Read(index, value, id);
        return true;
    }
    int Add(const T& value, int* id) override {
        int newId = m_idGen.NextID();
        Write(m_entries.size(), newId, value);
        if (id) *id = newId;
        return 1;
    }
    int AddList(I_CUElementList<T>* other) override {
        if (!other) return 0;
        // The count is read once, so a list appended to itself copies its entries once.
        int count = other->GetCount();
        T value{};
        for (int i = 0; i < count; ++i)
            if (other->GetAt(i, &value, nullptr)) Add(value, nullptr);
        return count;
    }

    // Inserts the value before the entry at the index with a new id (stored through id when
    // it is not null); the cursor stays on the entry it named. An empty list accepts index 0
    // only, a non-empty one 0 .. count - 1 (appending goes through Add). Returns 1, or 0.
    int InsertAt(int index, const T& value, int* id) {
        if (GetCount() == 0) return index == 0 ? Add(value, id) : 0;
        if (index < 0 || index >= GetCount()) return 0;
        int newId = m_idGen.NextID();
        size_t at = static_cast<size_t>(index) * kEntrySize;
        m_entries.insert(m_entries.begin() + static_cast<ptrdiff_t>(at), kEntrySize, 0);
        Write(at, newId, value);
        if (m_cursor >= index) ++m_cursor;
        if (id) *id = newId;
        return 1;
    }

    // Removes the entry at the index and releases its id; true when there was one. The
    // cursor keeps its index (an index past the new end becomes "after the last").
    bool RemoveAt(int index) {
        if (index < 0 || index >= GetCount()) return false;
        int id = IdAt(index);
        auto first = m_entries.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(index) * kEntrySize);
        m_entries.erase(first, first + static_cast<ptrdiff_t>(kEntrySize));
        m_idGen.ReleaseID(id);
        if (m_cursor >= GetCount()) MoveLast();
        return true;
    }

    // Removes the first entry with the id; true when there was one.
    bool RemoveByID(int id) {
        for (int i = 0, n = GetCount(); i < n; ++i)
            if (IdAt(i) == id) return RemoveAt(i);
        return false;
    }

    // Empties the list, restarts the ids at 1 and puts the cursor before the first entry.
    void RemoveAll() {
        m_entries.clear();
        m_idGen.Reset();
        m_cursor = -1;
    }

private:
    int IdAt(int index) const {
        int32_t stored;
        std::memcpy(&stored, &m_entries[static_cast<size_t>(index) * kEntrySize], sizeof stored);
        return stored;
    }
    void Read(int index, T* value, int* id) const {
        const unsigned char* entry = &m_entries[static_cast<size_t>(index) * kEntrySize];
        if (id) *id = IdAt(index);
        std::memcpy(static_cast<void*>(value), entry + sizeof(int32_t), sizeof(T));
    }
    // Writes an entry at a byte offset (appending when the offset is the end).
    void Write(size_t offset, int id, const T& value) {
        if (offset == m_entries.size()) m_entries.resize(offset + kEntrySize);
        int32_t stored = id;
        std::memcpy(&m_entries[offset], &stored, sizeof stored);
        std::memcpy(&m_entries[offset + sizeof(int32_t)], static_cast<const void*>(&value), sizeof(T));
    }

    std::vector<unsigned char> m_entries;  // packed {int32 id; T value} entries in list order
    int m_cursor = 0;                      // -1: before the first entry; count: after the last
    C_UniqueIDGenerator m_idGen;
};

// An element list by another name; it adds nothing but its own destructor.
template <class T>
class C_CUElementArray : public C_CUElementList<T> {
public:
    ~C_CUElementArray() override = default;
};
