// A chained hash table of entry pointers that grows by doubling (C_StLHashT), and the
// symbol tables on it that hold the keys of one INI section (C_SymbolTab, C_IniSymbolTab).
// The table knows nothing of its entries: the concrete table hashes and compares them, and
// a callback given at construction frees them when the table goes.
//
//   C_IniSymbolTab keys(1000, 2, S_SymbolEntry::Free);
//   keys.Insert(S_SymbolEntry::Create("Path", "a.wav"));     // -1: inserted
//   S_SymbolEntry* e = keys.FindByName("PATH");              // names ignore case
#pragma once

#include <cstdint>
#include <vector>

// Frees one entry of a table.
using FreeEntryFunc = void (*)(void* entry);

class C_StLHashT {
public:
    // Bucket count: the smallest power of two not below initialSize (0 counts as 1), at
    // least 2 and at most 2^30. The table grows once it holds more than bucket count times
    // fillFactor entries.
    C_StLHashT(uint32_t initialSize, uint16_t fillFactor, FreeEntryFunc freeEntry);
    C_StLHashT(const C_StLHashT&) = delete;
    C_StLHashT& operator=(const C_StLHashT&) = delete;

    virtual uint32_t Hash(const void* entry) const = 0;
    virtual bool IsEqual(const void* entryA, const void* entryB) const = 0;
    // Frees every entry through the free callback (when one was given), then the table.
    virtual ~C_StLHashT();

    // -1: inserted; 1: an equal entry is already present and nothing was inserted (the entry
    // stays the caller's); 0: failure (no bucket array, no memory, the table cannot grow, or
    // a null entry).
    int Insert(void* entry);
    // The stored entry equal to the search entry, or null.
    void* Find(const void* search) const;
    // Walk every entry, bucket 0 upward and each chain in order; null at the end.
    void* First();
    void* Next();

    uint32_t GetCount() const { return m_count; }
    uint32_t GetBucketCount() const { return static_cast<uint32_t>(m_buckets.size()); }
    uint32_t GetThreshold() const { return m_threshold; }
    uint16_t GetFillFactor() const { return m_fillFactor; }

private:
    struct Node {
        void* entry;
        Node* next;
    };

    bool Grow();

    std::vector<Node*> m_buckets;  // chain heads; the length is a power of two
    uint32_t m_mask = 0;
    uint32_t m_count = 0;
    uint16_t m_fillFactor;
    uint32_t m_threshold = 0;
    FreeEntryFunc m_freeEntry;
    uint32_t m_iterBucket = 0;
    Node* m_iterNode = nullptr;
};

// The lookup2 hash of 1996 over the name folded to upper case (ASCII letters), so that
// names that compare equal without regard to case hash alike. Bytes are taken as signed
// 8-bit values. A null name hashes as "".
uint32_t HashString(const char* name);
// True when the names are equal without regard to the case of ASCII letters (null reads as "").
bool NamesEqualIgnoringCase(const char* a, const char* b);

// A table whose entries begin with a pointer to a zero-terminated name; names compare
// without regard to case.
class C_SymbolTab : public C_StLHashT {
public:
    using C_StLHashT::C_StLHashT;
    uint32_t Hash(const void* entry) const override;
    bool IsEqual(const void* entryA, const void* entryB) const override;

protected:
    static const char* NameOf(const void* entry);
};

// One key of an INI section. The name and value are owned copies (the value may be null);
// the two integers are for the reader's own use and start at 0.
struct S_SymbolEntry {
    char* name;
    char* value;
    int user1;
    int user2;

    // A new entry with copies of the name and value (null name counts as "", null value
    // stays null); free it with Free.
    static S_SymbolEntry* Create(const char* name, const char* value);
    // Replaces the value by a copy (null clears it).
    void SetValue(const char* newValue);
    // Frees an entry made by Create with its name and value; usable as the table's callback.
    static void Free(void* entry);
};

// The key table of one INI section: its entries are S_SymbolEntry records.
class C_IniSymbolTab : public C_SymbolTab {
public:
    using C_SymbolTab::C_SymbolTab;
    uint32_t Hash(const void* entry) const override;

    // The entry whose name equals the name without regard to case, or null.
    S_SymbolEntry* FindByName(const char* name) const;
};
