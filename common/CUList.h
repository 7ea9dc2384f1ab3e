// Item lists: lists of object pointers with a cursor, index access, lookup by id and a
// reference-counted lifetime. Every entry is a C_CUItem and carries an id from its list's
// C_UniqueIDGenerator, so entries can be found and removed by id.
//
//   C_CUList<C_Track, I_Track, 1> tracks;     // owns its items: deletes them on RemoveAll
//   tracks.Add(new C_Track);                  // the item gets id 1
//   tracks.MoveFirst();
//   while (I_Track* t = tracks.GetNext()) { ... }
//
// Lists cross module boundaries only as I_CUList<I>; its virtual operations keep a fixed
// order that every user of the interface shares. A new list holds one reference; Release
// deletes it when no reference is left. A list is a C_CUItem itself, so lists can be listed.
#pragma once

#include "UniqueIDGenerator.h"

#include <cstddef>
#include <vector>

// Base of everything an item list holds. The id is 0 until the item is added to a list;
// after that it holds the id given by the last list it was added to.
class C_CUItem {
public:
    int id = 0;
};

// The interface of a list of items handed out as I pointers. Interfaces derived from it
// declare their own operations after Release.
template <class I>
class I_CUList {
public:
    virtual int GetCount() = 0;
    // Cursor before the first item.
    virtual void MoveFirst() = 0;
    // Cursor after the last item; returns the count.
    virtual int MoveLast() = 0;
    // The item after the cursor (the cursor moves onto it), or null at the end.
    virtual I* GetNext() = 0;
    // The item before the cursor (the cursor moves onto it), or null at the start.
    virtual I* GetPrev() = 0;
    // The item at an index, or null outside 0 .. count - 1. The cursor does not move.
    virtual I* GetAt(int index) = 0;
    // The first item with the id, or null. The cursor does not move.
    virtual I* FindByID(int id) = 0;
    // Reference count plus one; returns the new count.
    virtual int AddRef() = 0;
    // Reference count minus one; deletes the list when it reaches 0 or less. Returns the new count.
    virtual int Release() = 0;
    virtual ~I_CUList() = default;
};

// The implementation of a list interface IList (an I_CUList or an interface derived from
// one) holding T objects handed out as I pointers. With Owns set the list deletes its items
// on RemoveAll and on destruction; without it the list only forgets them and whoever added
// them keeps them alive.
template <class IList, class T, class I, int Owns>
class C_CUCustomList : public IList, public C_CUItem {
public:
    C_CUCustomList() = default;
    C_CUCustomList(const C_CUCustomList&) = delete;
    C_CUCustomList& operator=(const C_CUCustomList&) = delete;
    ~C_CUCustomList() override { RemoveAll(); }

    int GetCount() override { return static_cast<int>(m_items.size()); }
    void MoveFirst() override { m_cursor = -1; }
    int MoveLast() override {
        m_cursor = GetCount();
        return m_cursor;
    }
    I* GetNext() override {
        if (m_cursor >= GetCount() - 1) return nullptr;
        return m_items[static_cast<size_t>(++m_cursor)];
    }
    I* GetPrev() override {
        if (m_cursor <= 0) return nullptr;
        return m_items[static_cast<size_t>(--m_cursor)];
    }
    I* GetAt(int index) override { return ItemAt(index); }
    I* FindByID(int id) override {
        for (T* item : m_items)
            if (AsItem(item)->id == id) return item;
        return nullptr;
    }
    int AddRef() override { return ++m_refCount; }
    int Release() override {
        int count = --m_refCount;
        if (count <= 0) delete this;
        return count;
    }

    // The stored object at an index, or null outside 0 .. count - 1.
    T* ItemAt(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return nullptr;
        return m_items[static_cast<size_t>(index)];
    }

    // Appends the item and gives it the next id. Returns 1 (0 for a null item, which a list
    // never holds).
    int Add(T* item) {
        if (!item) return 0;
        AsItem(item)->id = m_idGen.NextID();
        m_items.push_back(item);
        return 1;
    }

    // Inserts the item before the one at the index and gives it the next id; the cursor
    // stays on the entry it named. An empty list accepts index 0 only, a non-empty one
    // 0 .. count - 1 (appending goes through Add). Returns 1, or 0 when refused.
    int InsertAt(int index, T* item) {
        if (!item) return 0;
        if (m_items.empty()) return index == 0 ? Add(item) : 0;
        if (index < 0 || index >= GetCount()) return 0;
        AsItem(item)->id = m_idGen.NextID();
        m_items.insert(m_items.begin() + index, item);
        if (m_cursor >= index) ++m_cursor;
        return 1;
    }

    // Takes the item at the index out of the list and returns it (null outside 0 .. count - 1).
    // The item is never deleted here; its id goes back to the generator.
    T* RemoveAt(int index) {
        T* item = ItemAt(index);
        if (!item) return nullptr;
        m_items.erase(m_items.begin() + index);
        m_idGen.ReleaseID(AsItem(item)->id);
        // The cursor keeps its index, which now names the entry after the removed one;
        // an index past the new end becomes "after the last".
        if (m_cursor >= GetCount()) MoveLast();
        return item;
    }

    // Takes out the first item with the id and returns it, or null.
    T* RemoveByID(int id) {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (AsItem(m_items[i])->id == id) return RemoveAt(static_cast<int>(i));
        return nullptr;
    }

    // Deletes the items when the list owns them, then empties the list, restarts the ids
    // at 1 and puts the cursor before the first item.
    void RemoveAll() {
        if constexpr (Owns != 0) {
            for (T* item : m_items) delete item;
        }
        m_items.clear();
        m_idGen.Reset();
        m_cursor = -1;
    }

protected:
    static C_CUItem* AsItem(T* item) { return item; }

    int m_refCount = 1;
    std::vector<T*> m_items;  // list order, never null
    int m_cursor = 0;         // -1: before the first item; count: after the last
    C_UniqueIDGenerator m_idGen;
};

// The plain item list: the implementation of I_CUList<I>.
template <class T, class I, int Owns>
class C_CUList : public C_CUCustomList<I_CUList<I>, T, I, Owns> {};
