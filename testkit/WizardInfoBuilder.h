// Builds "VXLI" wizard-information payloads for the tests: the header block, then blocks added
// one by one in the chunk's own layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/LeBytes.h"
#include "ledpwm/WizardInfo.h"

// Appends to one byte vector: a 38-byte name area first, then blocks that each open with a 38-byte
// header (name at 0, type at 10, length at 14, little-endian) followed by their data. Each adder
// returns *this, so calls chain and blocks land in call order.
class WizardInfoBuilder {
public:
    // The name is copied without its terminator into 38 zeroed bytes.
    explicit WizardInfoBuilder(const char* header = "WIZINFO") { Name(header, 38); }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

    // A block header naming `length` data bytes (which may differ from what follows).
    WizardInfoBuilder& BlockHeader(uint32_t type, uint32_t length, const char* name = "WIZTYPE") {
        // The offset is taken before Name grows the vector and data() is read after it, so the two
        // writes land in the new header even if the vector moved.
        const size_t at = m_bytes.size();
        Name(name, 38);
        le::Put32(m_bytes.data() + at + 10, type);
        le::Put32(m_bytes.data() + at + 14, length);
        return *this;
    }
    WizardInfoBuilder& Block(uint32_t type, const std::vector<uint8_t>& data) {
        // The length written is the data's true size and the name stays "WIZTYPE"; call
        // BlockHeader directly for a length that differs.
        BlockHeader(type, static_cast<uint32_t>(data.size()));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    // Type 2, five data bytes: the pin, then the colour.
    WizardInfoBuilder& Palette(uint8_t pin, uint32_t colour) {
        LeWriter w;
        w.U8(pin);
        w.U32(colour);
        return Block(2, w.Buffer());
    }
    // Type 3, 36 data bytes in the fields' stored order; for example ledCount lands at data offset
    // 17.
    WizardInfoBuilder& Mode(const S_LedMode& mode) {
        LeWriter w;
        w.Bytes(mode.magic, 4);
        w.U8(mode.on);
        w.U8(mode.orderKind);
        w.U32(mode.active);
        w.U32(mode.modeId);
        w.Bytes(mode.stored, 3);
        w.U32(mode.ledCount);
        w.U8(mode.orderSource);
        w.U8(mode.rows);
        w.U8(mode.columns);
        w.Bytes(mode.firstRecord, 12);
        return Block(3, w.Buffer());
    }
    // An "APHI" block; countOverride replaces the stored entry count when not negative.
    WizardInfoBuilder& Order(uint32_t modeId, const LedOrder& entries, int64_t countOverride = -1) {
        // A 24-byte head (tag, mode, 0, count, 0, 0), then 12 bytes per entry; with two entries
        // and countOverride 5 the count reads 5 while only 24 bytes of entries follow.
        LeWriter w;
        w.Bytes("APHI", 4);
        w.U32(modeId);
        w.U32(0);
        w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(entries.size()));
        w.U32(0);
        w.U32(0);
        for (const S_LedOrderEntry& e : entries) {
            w.U8(e.column);
            w.U8(e.row);
            w.U32(e.sequence);
            w.Zeros(6);
        }
        return Block(4, w.Buffer());
    }
    // A "CPHI" block; sizeSkew is added to the first stored byte size.
    WizardInfoBuilder& Phase(uint32_t modeId, uint32_t time, uint8_t fade, const std::vector<S_ColorEntry>& list1,
                             const std::vector<S_ColorEntry>& list2, int32_t sizeSkew = 0) {
        // A 44-byte head, then 16 bytes per entry, all of list1 before list2; with three list1
        // entries and sizeSkew -16 the first size reads 32 over 48 bytes of entries.
        LeWriter w;
        w.Bytes("CPHI", 4);
        w.U32(modeId);
        w.U32(time);
        w.U32(static_cast<uint32_t>(16 * list1.size() + sizeSkew));
        w.U32(static_cast<uint32_t>(list1.size()));
        w.U32(static_cast<uint32_t>(16 * list2.size()));
        w.U32(static_cast<uint32_t>(list2.size()));
        w.U8(fade);
        w.Zeros(15);
        for (const auto* list : {&list1, &list2})
            for (const S_ColorEntry& e : *list) {
                w.U8(e.column);
                w.U8(e.row);
                w.U8(e.flag);
                w.U32(e.colour);
                w.U32(e.second);
                w.Zeros(5);
            }
        return Block(6, w.Buffer());
    }
    // A "PALETTEI" colour table; dataLength 0 means "the colours' size".
    WizardInfoBuilder& ColorTable(uint32_t index, const std::vector<uint32_t>& colours, uint32_t storedCount,
                                  uint32_t dataLength = 0) {
        // A 28-byte head, then four bytes per colour; storedCount is written as given whatever
        // colours.size() is, and a nonzero dataLength is kept as is, while 0 with three colours
        // stores 12.
        LeWriter w;
        w.Bytes("PALETTEI", 8);
        w.U32(index);
        w.U32(storedCount);
        w.U32(dataLength ? dataLength : static_cast<uint32_t>(4 * colours.size()));
        w.Zeros(8);
        for (uint32_t c : colours) w.U32(c);
        return Block(7, w.Buffer());
    }
    // The bytes go in as they are, with no block header, so a payload can end in a truncated or
    // stray block.
    WizardInfoBuilder& Raw(std::initializer_list<uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }

private:
    // Exactly size bytes are added; the name's characters cover the start and the rest stay zero.
    void Name(const char* name, size_t size) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + size, 0);
        std::memcpy(m_bytes.data() + at, name, std::strlen(name));
    }
    std::vector<uint8_t> m_bytes;
};

// Fields not set here, such as orderKind, rows, columns and firstRecord, stay zero from the value
// initialisation.
inline S_LedMode MakeMode(uint32_t modeId, uint8_t orderSource, uint32_t ledCount, uint8_t on = 1,
                          uint32_t active = 1) {
    S_LedMode m{};
    std::memcpy(m.magic, "LEDA", 4);
    m.on = on;
    m.active = active;
    m.modeId = modeId;
    m.ledCount = ledCount;
    m.orderSource = orderSource;
    return m;
}

// flag and second stay zero.
inline S_ColorEntry Colour(uint8_t column, uint8_t row, uint32_t colour) {
    S_ColorEntry e{};
    e.column = column;
    e.row = row;
    e.colour = colour;
    return e;
}

// A sound of a given rate and length for the frame builder.
class FakeSoundSource : public I_VXLSoundSource {
public:
    // Reports a fixed rate and sample count and holds no samples.
    FakeSoundSource(int rate, uint32_t count) : rate_(rate), count_(count) {}
    int GetSampleRate() override { return rate_; }
    uint32_t GetSampleCount() override { return count_; }

private:
    int rate_;
    uint32_t count_;
};
