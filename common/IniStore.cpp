/*
 * Holds INI sections and keys as records in two id-indexed arrays, with every name and value text
 * copied by Keep into arena blocks so its pointer lasts until Clear. Two linear-probing id tables,
 * kept at most half full, find sections by name and keys by section plus name. Deleting a section
 * removes it from the order and rebuilds the section table, but its record and keys stay in place.
 */
#include "IniStore.h"

#include <cstring>

#include "SymbolTab.h"

namespace {

// Texts that need more than a quarter of a block (over 16384 bytes, the zero included) get a block
// of their own.
constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kFirstTableSize = 16;

std::string_view Terminated(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

// Freeing the blocks ends every pointer Keep handed out. A zero m_blockLeft makes the next Keep
// start a fresh block.
void C_IniStore::Clear() {
    m_blocks.clear();
    m_blockLeft = 0;
    m_blockNext = nullptr;
    m_sections.clear();
    m_keys.clear();
    m_order.clear();
    m_sectionTable.clear();
    m_keyTable.clear();
}

char* C_IniStore::Keep(const char* text, size_t length) {
    const size_t need = length + 1;
    char* place;
    if (need > kBlockSize / 4) {
        // A long text gets a block of its own, so the shared block is not wasted.
        m_blocks.emplace_back(new char[need]);
        place = m_blocks.back().get();
    } else {
        // With 10 bytes left and need 21, a new 64 KiB block is started, and the old block's last
        // 10 bytes stay unused.
        if (need > m_blockLeft) {
            m_blocks.emplace_back(new char[kBlockSize]);
            m_blockNext = m_blocks.back().get();
            m_blockLeft = kBlockSize;
        }
        place = m_blockNext;
        m_blockNext += need;
        m_blockLeft -= need;
    }
    if (length) std::memcpy(place, text, length);
    place[length] = '\0';
    return place;
}

// Multiplying by an odd constant spreads one key name over different slots for each section. The
// keys of section 0 hash as the bare name.
uint32_t C_IniStore::KeyHash(uint32_t section, const char* name) const {
    return HashString(name) ^ (section * 0x9E3779B1u);
}

// Probes forward from hash & mask, wrapping around, to the first free slot. Callers run GrowIfFull
// first so that a free slot exists.
void C_IniStore::InsertSlot(std::vector<uint32_t>& table, uint32_t hash, uint32_t id) {
    const size_t mask = table.size() - 1;
    size_t at = hash & mask;
    while (table[at] != kNone) at = (at + 1) & mask;
    table[at] = id;
}

// Keeps the table at most half full; on growth every live id is placed again.
void C_IniStore::GrowIfFull(std::vector<uint32_t>& table, size_t used, bool keys) {
    // With 16 slots, used 7 stays (8 * 2 = 16), and used 8 doubles the table to 32.
    if (!table.empty() && (used + 1) * 2 <= table.size()) return;
    std::vector<uint32_t> grown(table.empty() ? kFirstTableSize : table.size() * 2, kNone);
    for (uint32_t id : table) {
        if (id == kNone) continue;
        const uint32_t hash = keys ? KeyHash(m_keys[id].section, m_keys[id].name) : HashString(m_sections[id].name);
        InsertSlot(grown, hash, id);
    }
    table.swap(grown);
}

// Clearing one slot would cut the probe chains that pass through it. So the table is rebuilt from
// the live order, which leaves deleted sections out.
void C_IniStore::RebuildSectionTable() {
    m_sectionTable.assign(kFirstTableSize, kNone);
    size_t placed = 0;
    for (uint32_t id : m_order) {
        GrowIfFull(m_sectionTable, placed, false);
        InsertSlot(m_sectionTable, HashString(m_sections[id].name), id);
        ++placed;
    }
}

uint32_t C_IniStore::FindSection(const char* name) const {
    if (m_sectionTable.empty()) return kNone;
    const size_t mask = m_sectionTable.size() - 1;
    for (size_t at = HashString(name) & mask; m_sectionTable[at] != kNone; at = (at + 1) & mask)
        if (NamesEqualIgnoringCase(m_sections[m_sectionTable[at]].name, name)) return m_sectionTable[at];
    return kNone;
}

uint32_t C_IniStore::AddSection(std::string_view name) {
    const uint32_t id = static_cast<uint32_t>(m_sections.size());
    const std::string_view shown = Terminated(name);
    m_sections.push_back({Keep(shown.data(), shown.size()), kNone, kNone, 0, static_cast<int32_t>(m_order.size())});
    m_order.push_back(id);
    GrowIfFull(m_sectionTable, m_order.size() - 1, false);
    InsertSlot(m_sectionTable, HashString(m_sections[id].name), id);
    return id;
}

// Deleting index 2 of 5 moves the sections at 3 and 4 to indexes 2 and 3. The record stays, so ids
// remain stable, and a repeated delete returns at index -1.
void C_IniStore::DeleteSection(uint32_t section) {
    const int32_t index = m_sections[section].index;
    if (index < 0) return;
    m_order.erase(m_order.begin() + index);
    for (size_t i = static_cast<size_t>(index); i < m_order.size(); ++i)
        m_sections[m_order[i]].index = static_cast<int32_t>(i);
    m_sections[section].index = -1;
    RebuildSectionTable();
}

uint32_t C_IniStore::FindKey(uint32_t section, const char* name) const {
    if (m_keyTable.empty()) return kNone;
    const size_t mask = m_keyTable.size() - 1;
    for (size_t at = KeyHash(section, name) & mask; m_keyTable[at] != kNone; at = (at + 1) & mask) {
        const S_Key& key = m_keys[m_keyTable[at]];
        if (key.section == section && NamesEqualIgnoringCase(key.name, name)) return m_keyTable[at];
    }
    return kNone;
}

uint32_t C_IniStore::AddKey(uint32_t section, std::string_view name) {
    const std::string_view shown = Terminated(name);
    const char* kept = Keep(shown.data(), shown.size());
    const uint32_t id = static_cast<uint32_t>(m_keys.size());
    m_keys.push_back({kept, nullptr, 0, section, kNone, false});
    S_Section& s = m_sections[section];
    if (s.lastKey == kNone) s.firstKey = id;
    else m_keys[s.lastKey].next = id;
    s.lastKey = id;
    ++s.keyCount;
    GrowIfFull(m_keyTable, m_keys.size() - 1, true);
    InsertSlot(m_keyTable, KeyHash(section, kept), id);
    return id;
}

// Walks the list from firstKey, so the cost grows with the position. A position past the end gives
// kNone.
uint32_t C_IniStore::KeyAt(uint32_t section, uint32_t position) const {
    uint32_t key = m_sections[section].firstKey;
    for (uint32_t i = 0; key != kNone && i < position; ++i) key = m_keys[key].next;
    return key;
}

void C_IniStore::SetValue(uint32_t key, const char* value, size_t length) {
    S_Key& k = m_keys[key];
    k.set = value != nullptr;
    if (!value) return;
    length = Terminated(std::string_view(value, length)).size();
    // Room counts the zero: room 6 takes up to 5 characters, and a 6-character value gets a new
    // place with room 7. A new key has room 0, so its first value always goes through Keep.
    if (k.room <= length) {
        k.place = Keep(value, length);
        k.room = static_cast<uint32_t>(length + 1);
        return;
    }
    // memmove rather than memcpy, since value may point into this key's own place.
    std::memmove(k.place, value, length);
    k.place[length] = '\0';
}
