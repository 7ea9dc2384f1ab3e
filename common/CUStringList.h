// C_CUStringList: a list of copied texts with the item lists' cursor model, handed across
// module boundaries as I_CUStringList (numbered INI values, include folders, name lists).
// Every text it returns is the list's own copy, valid while the entry exists.
#pragma once

#include "CUList.h"

#include <string>

class I_CUStringList {
public:
    virtual int GetCount() = 0;
    // Cursor before the first text.
    virtual void MoveFirst() = 0;
    // Cursor after the last text; returns the count.
    virtual int MoveLast() = 0;
    // The next text, or null at the end.
    virtual const char* GetNext() = 0;
    // The previous text, or null at the start.
    virtual const char* GetPrev() = 0;
    // The text at an index, or null.
    virtual const char* GetAt(int index) = 0;
    // Appends a copy of the text with a new id; returns 1 (0 for a null text, which adds nothing).
    virtual int Add(const char* text) = 0;
    // Appends copies of all texts of another list in order; a null list adds nothing.
    virtual void AddList(I_CUStringList* other) = 0;
    virtual ~I_CUStringList() = default;
    // The same as GetAt.
    virtual const char* GetString(int index) = 0;
};

class C_CUStringList : public I_CUStringList {
public:
    // One entry: its id (the item id), its own copy of the text and the list it belongs to.
    class _String : public C_CUItem {
    public:
        _String(const char* text, C_CUStringList* owner) : text(text), owner(owner) {}
        std::string text;
        C_CUStringList* owner;
    };

    C_CUStringList() = default;
    C_CUStringList(const C_CUStringList&) = delete;
    C_CUStringList& operator=(const C_CUStringList&) = delete;
    ~C_CUStringList() override;

    int GetCount() override;
    void MoveFirst() override;
    int MoveLast() override;
    const char* GetNext() override;
    const char* GetPrev() override;
    const char* GetAt(int index) override;
    int Add(const char* text) override;
    void AddList(I_CUStringList* other) override;
    const char* GetString(int index) override;

    // Deletes every entry with its text, empties the list and restarts the ids at 1.
    void RemoveAll();

private:
    static const char* TextOf(const _String* entry) { return entry ? entry->text.c_str() : nullptr; }

    // The list does not own the entries: RemoveAll deletes them itself.
    C_CUList<_String, _String, 0> m_list;
};
