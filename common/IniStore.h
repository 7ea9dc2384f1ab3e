// C_IniStore: the sections and keys of an INI file held compactly, for files of hundreds of
// thousands of sections: every name and value text lives in a block arena (stable addresses,
// no allocation per text), sections and keys are small records in two arrays, and two open-address
// hash tables find a section by name and a key by section and name, both without regard to case.
//
// Sections keep their creation order (a deleted one leaves it, later ones move down one index);
// the keys of a section keep the order they were added in.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class C_IniStore {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    void Clear();

    // A section's id (stable while it lives), or kNone.
    uint32_t FindSection(const char* name) const;
    // A new section at the end of the order; its id.
    uint32_t AddSection(std::string_view name);
    // Removes the section and its keys from view.
    void DeleteSection(uint32_t section);
    size_t SectionCount() const { return m_order.size(); }
    // The id of the section at an index of the order (which must be valid).
    uint32_t SectionAt(size_t index) const { return m_order[index]; }
    int SectionIndex(uint32_t section) const { return m_sections[section].index; }
    const char* SectionName(uint32_t section) const { return m_sections[section].name; }
    uint32_t KeyCount(uint32_t section) const { return m_sections[section].keyCount; }

    // A key's id, or kNone.
    uint32_t FindKey(uint32_t section, const char* name) const;
    // A new key of the section (which does not have one of that name yet), with a null value.
    uint32_t AddKey(uint32_t section, std::string_view name);
    // The key at a position of the section's order, or kNone.
    uint32_t KeyAt(uint32_t section, uint32_t position) const;
    const char* KeyName(uint32_t key) const { return m_keys[key].name; }
    // The value, null when it was never set or was cleared.
    const char* Value(uint32_t key) const { return m_keys[key].set ? m_keys[key].place : nullptr; }
    // Replaces the value (null clears it); a value that fits in the old one's room reuses it.
    void SetValue(uint32_t key, const char* value, size_t length);

private:
    struct S_Section {
        const char* name;
        uint32_t firstKey;
        uint32_t lastKey;
        uint32_t keyCount;
        int32_t index;  // place in the order; -1 once deleted
    };
    struct S_Key {
        const char* name;
        char* place;    // the value's room in the arena (kept when the value is cleared)
        uint32_t room;  // bytes the place holds, the terminating zero included
        uint32_t section;
        uint32_t next;  // the section's next key, or kNone
        bool set;       // false: the value is null
    };

    char* Keep(const char* text, size_t length);
    uint32_t KeyHash(uint32_t section, const char* name) const;
    void InsertSlot(std::vector<uint32_t>& table, uint32_t hash, uint32_t id);
    void GrowIfFull(std::vector<uint32_t>& table, size_t used, bool keys);
    void RebuildSectionTable();

    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_blockLeft = 0;
    char* m_blockNext = nullptr;
    std::vector<S_Section> m_sections;
    std::vector<S_Key> m_keys;
    std::vector<uint32_t> m_order;
    std::vector<uint32_t> m_sectionTable;  // section ids, kNone in a free slot
    std::vector<uint32_t> m_keyTable;      // key ids, kNone in a free slot
};
