/*
 * Fills C_VXLWizardInfo from a wizard-information payload and answers lookups over what was read.
 * Load checks the header block and then walks the typed blocks, and ApplyBlock passes each one to
 * a per-kind reader that checks the sizes before storing anything. Lists A and B and the palette
 * replace the record with the same key. LED modes merge by mode id, order blocks and colour phases
 * are appended, and colour tables are replaced by index. Load never calls Reset, so a second
 * payload lands on top of the first. BuildModeOrder and MakeColorFade derive an LED order and a
 * fade end point from stored values.
 */
#include "ledpwm/WizardInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/LeBytes.h"

namespace {

// The block header holds the type at offset 10 and the data length at offset 14; the data starts
// right after those 38 bytes.
constexpr uint32_t kHeaderBlockSize = 38;
constexpr uint32_t kBlockHeaderSize = 38;
constexpr uint32_t kOrderHeaderSize = 24;
constexpr uint32_t kPhaseHeaderSize = 44;
constexpr uint32_t kColorTableHeaderSize = 28;

// No type 5 is listed, so such a block reaches the default case of ApplyBlock and is skipped.
enum E_BlockType : uint32_t {
    kTypeListA = 0,
    kTypeListB = 1,
    kTypePalette = 2,
    kTypeLedMode = 3,
    kTypeOrder = 4,
    kTypePhase = 6,
    kTypeColorTable = 7,
};

// Compares only strlen(name) bytes and no terminator, so callers must already know that many bytes
// are present: Load checks for at least 38, and ApplyOrderBlock and ApplyColorPhase check their
// header sizes first.
bool HasName(const uint8_t* p, const char* name) { return std::memcmp(p, name, std::strlen(name)) == 0; }

// Replaces the record with the same key, else appends it.
template <class T, class Key>
void ReplaceOrAppend(std::vector<T>& list, const T& record, Key T::*key) {
    // Only the first record with an equal key is overwritten; Reset gives keys 0 to 31 once each,
    // so the lists keep one record per key.
    for (T& r : list)
        if (r.*key == record.*key) {
            r = record;
            return;
        }
    list.push_back(record);
}

// Reads 1+1+1+4+4+5 = 16 bytes, the same as kColorEntrySize.
S_ColorEntry ReadColorEntry(LeReader& in) {
    S_ColorEntry e{};
    in.U8(e.column);
    in.U8(e.row);
    in.U8(e.flag);
    in.U32(e.colour);
    in.U32(e.second);
    in.Bytes(e.reserved, sizeof e.reserved);
    return e;
}

// Reads up to count entries from a list of byteSize bytes; the list may hold fewer.
std::vector<S_ColorEntry> ReadColorList(LeReader& in, uint32_t byteSize, uint32_t count) {
    // With byteSize 40 and count 5, fit is 2, so two entries (32 bytes) are read and Seek skips
    // the last 8 bytes. This leaves the second list at the right start even when count is below
    // fit.
    const size_t fit = byteSize / kColorEntrySize;
    const size_t n = std::min<size_t>(count, fit);
    const size_t end = in.Position() + byteSize;
    std::vector<S_ColorEntry> list;
    list.reserve(n);
    for (size_t i = 0; i < n; ++i) list.push_back(ReadColorEntry(in));
    in.Seek(end);
    return list;
}

}  // namespace

C_VXLWizardInfo::C_VXLWizardInfo() { Reset(); }

void C_VXLWizardInfo::Reset() {
    m_hasType0 = m_hasType1 = m_hasLedModes = m_hasActiveMode = m_hasColorTable = false;
    m_buildModeId = 0;
    m_buildSampleFreq = 0;
    for (auto& table : m_colorTables) table.clear();
    m_listA.clear();
    m_listB.clear();
    m_palette.clear();
    // The defaults are keys 0 to 31; list A records start at kWhite, and list B and palette
    // records start at 0.
    for (int i = 0; i < kDefaultRecords; ++i) {
        const auto key = static_cast<uint8_t>(i);
        m_listA.push_back({key, kWhite});
        m_listB.push_back({key, 0, 0, 0});
        m_palette.push_back({key, 0});
    }
    m_ledModes.clear();
    m_orderBlocks.clear();
    m_colorPhases.clear();
    m_frames.clear();
}

int C_VXLWizardInfo::Load(const uint8_t* data, uint32_t length) {
    if (!data || length < kHeaderBlockSize || !HasName(data, "WIZINFO")) return kWizardInfoBadHeader;
    uint32_t pos = kHeaderBlockSize;
    // length - pos cannot wrap, because pos starts at 38 (no more than length) and each step
    // leaves start + size within length. Reading stops at fewer than 38 remaining bytes or a
    // header without "WIZTYPE", and the result is still 0.
    while (length - pos >= kBlockHeaderSize && HasName(data + pos, "WIZTYPE")) {
        const uint32_t type = le::Get32(data + pos + 10);
        const uint32_t size = le::Get32(data + pos + 14);
        const uint32_t start = pos + kBlockHeaderSize;
        // Written as a subtraction so that start + size cannot overflow. For example, with length
        // 100 and pos 38, start is 76, and a size of 30 (above 24) ends the walk.
        if (size > length - start) break;
        ApplyBlock(type, data + start, size);
        pos = start + size;
    }
    return kWizardInfoOk;
}

void C_VXLWizardInfo::ApplyBlock(uint32_t type, const uint8_t* data, uint32_t length) {
    switch (type) {
    case kTypeListA:
        // A short record is dropped without a trace, and the presence flag is set only when a
        // record is stored.
        if (length < 5) return;
        ReplaceOrAppend(m_listA, S_WizardKeyValue{data[0], le::Get32(data + 1)}, &S_WizardKeyValue::key);
        m_hasType0 = true;
        return;
    case kTypeListB:
        if (length < 13) return;
        ReplaceOrAppend(m_listB,
                        S_WizardKeyTriple{data[0], le::Get32(data + 1), le::Get32(data + 5), le::Get32(data + 9)},
                        &S_WizardKeyTriple::key);
        m_hasType1 = true;
        return;
    case kTypePalette:
        if (length < 5) return;
        // Palette records set no presence flag.
        ReplaceOrAppend(m_palette, S_PaletteEntry{data[0], le::Get32(data + 1)}, &S_PaletteEntry::pin);
        return;
    case kTypeLedMode: ApplyLedMode(data, length); return;
    case kTypeOrder: ApplyOrderBlock(data, length); return;
    case kTypePhase: ApplyColorPhase(data, length); return;
    case kTypeColorTable: ApplyColorTable(data, length); return;
    default: return;
    }
}

void C_VXLWizardInfo::ApplyLedMode(const uint8_t* data, uint32_t length) {
    // The fields read add up to exactly 36 bytes; bytes past them are ignored.
    if (length < kLedModeSize) return;
    S_LedMode m{};
    LeReader in(data, kLedModeSize);
    in.Bytes(m.magic, 4);
    in.U8(m.on);
    in.U8(m.orderKind);
    in.U32(m.active);
    in.U32(m.modeId);
    in.Bytes(m.stored, 3);
    in.U32(m.ledCount);
    in.U8(m.orderSource);
    in.U8(m.rows);
    in.U8(m.columns);
    in.Bytes(m.firstRecord, sizeof m.firstRecord);
    // A record with mode id 0 or without "LEDA" is read and then dropped.
    if (m.modeId == 0 || std::memcmp(m.magic, "LEDA", 4) != 0) return;

    auto same =
        std::find_if(m_ledModes.begin(), m_ledModes.end(), [&](const S_LedMode& x) { return x.modeId == m.modeId; });
    if (same == m_ledModes.end()) {
        m_ledModes.push_back(m);
    } else {
        // A later record of the same mode updates its settings; the order kind and the tail
        // stay as the first record gave them.
        same->on = m.on;
        same->active = m.active;
        std::memcpy(same->stored, m.stored, sizeof m.stored);
        same->ledCount = m.ledCount;
        same->orderSource = m.orderSource;
        same->rows = m.rows;
        same->columns = m.columns;
    }
    m_hasLedModes = true;
    // Once set, the active flag stays set even if a later record of that mode has active 0.
    if (m.active == 1) m_hasActiveMode = true;
}

void C_VXLWizardInfo::ApplyOrderBlock(const uint8_t* data, uint32_t length) {
    if (length < kOrderHeaderSize || !HasName(data, "APHI")) return;
    LeReader in(data, length);
    S_LedOrderBlock block;
    uint32_t count = 0;
    in.Skip(4);
    in.U32(block.modeId);
    in.U32(block.reserved1);
    in.U32(count);
    in.U32(block.reserved2);
    in.U32(block.reserved3);
    // Computed in 64 bits so the product cannot wrap; the block must be exactly the header plus
    // count entries, or it is skipped.
    if (uint64_t{count} * kLedOrderEntrySize + kOrderHeaderSize != length) return;
    block.entries.resize(count);
    for (S_LedOrderEntry& e : block.entries) {
        in.U8(e.column);
        in.U8(e.row);
        in.U32(e.sequence);
        in.Bytes(e.reserved, sizeof e.reserved);
    }
    // Appended even when that mode id already has a block; FindOrderBlock and BuildModeOrder use
    // only the first.
    m_orderBlocks.push_back(std::move(block));
}

void C_VXLWizardInfo::ApplyColorPhase(const uint8_t* data, uint32_t length) {
    if (length < kPhaseHeaderSize || !HasName(data, "CPHI")) return;
    LeReader in(data, length);
    S_ColorPhase phase;
    uint32_t size1 = 0, count1 = 0, size2 = 0, count2 = 0;
    in.Skip(4);
    in.U32(phase.modeId);
    in.U32(phase.time);
    in.U32(size1);
    in.U32(count1);
    in.U32(size2);
    in.U32(count2);
    in.U8(phase.fade);
    in.Bytes(phase.reserved, sizeof phase.reserved);
    // The two byte sizes must fill the block exactly, for example 32 + 16 + 44 = 92. The counts
    // are trimmed later by ReadColorList.
    if (uint64_t{size1} + size2 + kPhaseHeaderSize != length) return;
    phase.list1 = ReadColorList(in, size1, count1);
    phase.list2 = ReadColorList(in, size2, count2);
    m_colorPhases.push_back(std::move(phase));
}

void C_VXLWizardInfo::ApplyColorTable(const uint8_t* data, uint32_t length) {
    // The flag is set before any check, so a rejected table still counts as present.
    m_hasColorTable = true;
    if (length < kColorTableHeaderSize) return;
    const uint32_t index = le::Get32(data + 8);
    const uint32_t count = le::Get32(data + 12);
    const uint32_t dataLength = le::Get32(data + 16);
    // The index must be below 256, and the count's 4-byte values must fit in dataLength. With
    // count 3 and dataLength 16, 12 bytes are read and the last 4 are ignored.
    if (uint64_t{dataLength} + kColorTableHeaderSize != length || index >= kColorTables ||
        uint64_t{count} * 4 > dataLength)
        return;
    std::vector<uint32_t>& table = m_colorTables[index];
    // Each of the count slots is overwritten, so the table at that index is replaced as a whole.
    table.resize(count);
    for (uint32_t i = 0; i < count; ++i) table[i] = le::Get32(data + kColorTableHeaderSize + 4 * i);
}

int C_VXLWizardInfo::GetPaletteEntry(uint8_t pin, S_PaletteEntry* entry) const {
    for (const S_PaletteEntry& e : m_palette)
        if (e.pin == pin) {
            if (entry) *entry = e;
            return kWizardInfoOk;
        }
    if (entry) *entry = {pin, 0};
    // The 13 here only means that no palette record exists for the pin.
    return kWizardInfoBadHeader;
}

bool C_VXLWizardInfo::HasEnabledLedMode() const { return FindEnabledLedMode() != nullptr; }

// Returns the first mode, in stored order, that is both on and active.
const S_LedMode* C_VXLWizardInfo::FindEnabledLedMode() const {
    for (const S_LedMode& m : m_ledModes)
        if (m.Enabled()) return &m;
    return nullptr;
}

const S_LedMode* C_VXLWizardInfo::FindLedMode(uint32_t modeId) const {
    for (const S_LedMode& m : m_ledModes)
        if (m.modeId == modeId) return &m;
    return nullptr;
}

const S_LedOrderBlock* C_VXLWizardInfo::FindOrderBlock(uint32_t modeId) const {
    for (const S_LedOrderBlock& b : m_orderBlocks)
        if (b.modeId == modeId) return &b;
    return nullptr;
}

// Source 0 gives the grouped order for ledCount LEDs. Source 1 with kind 0 copies the mode's first
// "APHI" entries, or stays empty when there are none. Source 1 with kind 1 generates a scan order.
// Every other combination leaves the order empty.
void C_VXLWizardInfo::BuildModeOrder(const S_LedMode& mode, uint8_t scanType, LedOrder& order) const {
    order.clear();
    if (mode.orderSource == 0) {
        ::BuildGroupedScanOrder(order, mode.ledCount);
    } else if (mode.orderSource == 1 && mode.orderKind == 0) {
        if (const S_LedOrderBlock* block = FindOrderBlock(mode.modeId)) order = block->entries;
    } else if (mode.orderSource == 1 && mode.orderKind == 1) {
        ::BuildScanOrder(mode.columns, mode.rows, scanType, order);
    }
}

int MakeColorFade(S_ColorFade* fade, uint32_t start, uint32_t now, uint32_t duration, uint32_t fromColour,
                  uint32_t toColour) {
    // The result is 1 in every case, including a null fade.
    if (!fade) return 1;
    if (duration == 0) {
        *fade = {start, toColour, 0, now, toColour, 0};
        return 1;
    }
    fade->startPosition = start;
    fade->startColour = fromColour;
    fade->fading = 1;
    fade->valid = 1;
    // The sum is taken in 64 bits so that start + duration cannot wrap past now.
    if (uint64_t{start} + duration <= now) {
        fade->endPosition = start + duration;
        fade->endColour = toColour;
        return 1;
    }
    fade->endPosition = now;
    // A fade cut before it started has not moved yet.
    const float x = now > start ? static_cast<float>(now - start) / static_cast<float>(duration) : 0.0f;
    uint32_t colour = 0;
    // Only the three low bytes are blended; the top byte of the result stays 0.
    for (int shift = 0; shift < 24; shift += 8) {
        const int from = static_cast<int>((fromColour >> shift) & 0xFF);
        const int to = static_cast<int>((toColour >> shift) & 0xFF);
        const int channel = static_cast<int>(std::trunc(static_cast<float>(from) + static_cast<float>(to - from) * x));
        colour |= static_cast<uint32_t>(std::clamp(channel, 0, 255)) << shift;
    }
    fade->endColour = colour;
    return 1;
}
