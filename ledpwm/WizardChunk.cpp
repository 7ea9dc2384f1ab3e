/*
 * Converts the pin map's wizard settings to and from an enciphered chunk payload: a header of
 * block offsets, a global block, one record per converting pin, those pins' points in record order
 * and an optional option block. Each area is a field list walked by one Fields template, with
 * LeWriter in Put and LeReader in Take. SaveChunkData sizes the areas, sets the offsets and writes
 * each area before enciphering; LoadChunkData deciphers, checks the version, reads the header,
 * then the global block, pin records and option block, stopping at the first failure.
 */
#include "ledpwm/WizardChunk.h"

#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "common/LeBytes.h"
#include "interfaces/ModuleStatInfo.h"
#include "ledpwm/CurveDataHeaders.h"

namespace vxl {

namespace {

// Each timer name pairs with a code; 0 and the empty text stand for no match.
struct S_TimerName {
    uint32_t code;
    const char* text;
};
constexpr std::array<S_TimerName, 5> kTimers = {{{1, "TM0"}, {2, "TM1"}, {3, "TMG0"}, {4, "TMG1"}, {5, "FXF10"}}};

// Only ASCII a to z are folded, so "tmg0" matches "TMG0" while other bytes must match exactly.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

uint32_t TimerCodeFromText(const char* text) {
    if (!text) return 0;
    std::string_view t(text);
    const char* blanks = " \t\r\n";
    size_t a = t.find_first_not_of(blanks);
    if (a == std::string_view::npos) return 0;
    // Blanks at both ends are trimmed first: " tmg0\n" gives 3; empty, all-blank or unknown text
    // gives 0.
    t = t.substr(a, t.find_last_not_of(blanks) - a + 1);
    for (const S_TimerName& timer : kTimers)
        if (SameNoCase(t, timer.text)) return timer.code;
    return 0;
}

const char* TimerTextFromCode(uint32_t code) {
    for (const S_TimerName& timer : kTimers)
        if (timer.code == code) return timer.text;
    // An unknown code, including 0, gives the empty text, which TimerCodeFromText turns back into
    // 0.
    return "";
}

}  // namespace vxl

namespace {

// Whether [offset, offset + size) lies inside a payload of length bytes.
bool Inside(uint64_t offset, uint64_t size, uint32_t length) { return offset + size <= length; }

constexpr uint16_t kPins = 32;

// The smallest pin record that holds every field up to the point count.
constexpr uint32_t kMinPinRecord = 17;
// The option block's first part (size and options 1 to 4).
constexpr uint32_t kShortOptionBlock = 9;

// The areas of the payload (layout in WizardChunk.h), each one field list that the reader and the
// writer walk.
struct S_Header {
    uint8_t magic[3] = {'V', 'X', 'L'};
    // 32 = 3 magic + 2 size + 2 version + 16 offsets + 9 padding bytes.
    uint16_t size = 32;
    uint8_t major = 1, minor = 0;
    uint32_t global = 0, pins = 0, points = 0, options = 0;
};
// The constraint picks this overload for S_Header whether const (writing through Put) or not
// (reading through Take); the call order is the byte order, so reordering changes the format.
template <class Io, class H>
void Fields(Io& io, H& h) requires std::is_same_v<std::remove_const_t<H>, S_Header> {
    io.Bytes(h.magic, 3);
    io.U16(h.size);
    io.U8(h.major);
    io.U8(h.minor);
    io.U32(h.global);
    io.U32(h.pins);
    io.U32(h.points);
    io.U32(h.options);
    io.Pad(9);
}

struct S_GlobalBlock {
    // 16 = 2 + 4 + 4 + 2 + 2 + 2 bytes.
    uint16_t size = 16;
    uint32_t timer = 0, frequency = 0;
    uint16_t ram = 0, stack = 0, pinRecords = 0;
};
template <class Io, class G>
void Fields(Io& io, G& g) requires std::is_same_v<std::remove_const_t<G>, S_GlobalBlock> {
    io.U16(g.size);
    io.U32(g.timer);
    io.U32(g.frequency);
    io.U16(g.ram);
    io.U16(g.stack);
    io.U16(g.pinRecords);
}

// Option and multipin come last: a reader bounded to a shorter record leaves them 0.
struct S_PinRecord {
    // 19 = the 17 bytes up to the point count, plus option and multipin.
    uint16_t size = 19;
    uint8_t pin = 0, convert = 0;
    uint16_t port = 0;
    uint8_t portPin = 0, pwmType = 0, stop = 0, keep = 0, eventCode = 0;
    uint16_t xResolution = 0;
    uint8_t yResolution = 0, levelMaximum = 0;
    uint16_t points = 0;
    uint8_t option = 0, multipin = 0;
};
template <class Io, class R>
void Fields(Io& io, R& r) requires std::is_same_v<std::remove_const_t<R>, S_PinRecord> {
    io.U16(r.size);
    io.U8(r.pin);
    io.U8(r.convert);
    io.U16(r.port);
    io.U8(r.portPin);
    io.U8(r.pwmType);
    io.U8(r.stop);
    io.U8(r.keep);
    io.U8(r.eventCode);
    io.U16(r.xResolution);
    io.U8(r.yResolution);
    io.U8(r.levelMaximum);
    io.U16(r.points);
    io.U8(r.option);
    io.U8(r.multipin);
}

// 8 = 2 + 4 + 2 bytes.
struct S_Point {
    uint16_t size = 8;
    uint32_t sample = 0;
    uint16_t level = 0;
};
template <class Io, class P>
void Fields(Io& io, P& p) requires std::is_same_v<std::remove_const_t<P>, S_Point> {
    io.U16(p.size);
    io.U32(p.sample);
    io.U16(p.level);
}

// Options 5 to 8 come last: a reader bounded to the short block leaves them 0.
struct S_OptionBlock {
    // 13 = the 9-byte short block plus options 5 to 8.
    uint16_t size = 13;
    uint8_t option1 = 0, option2 = 0, option3 = 0;
    uint32_t option4 = 0;
    uint8_t option5 = 0, option6 = 0, option7 = 0, option8 = 0;
};
template <class Io, class O>
void Fields(Io& io, O& o) requires std::is_same_v<std::remove_const_t<O>, S_OptionBlock> {
    io.U16(o.size);
    io.U8(o.option1);
    io.U8(o.option2);
    io.U8(o.option3);
    io.U32(o.option4);
    io.U8(o.option5);
    io.U8(o.option6);
    io.U8(o.option7);
    io.U8(o.option8);
}

// Writes an area's fields at out.
template <class T>
void Put(uint8_t* out, const T& area) {
    // The whole area is copied, so out must have room for it; the block writers check this with
    // Inside first.
    LeWriter w;
    Fields(w, area);
    std::memcpy(out, w.Buffer().data(), w.Size());
}

// Reads an area's fields from at most size bytes; fields beyond them stay as they were.
template <class T>
T Take(const uint8_t* in, uint64_t size) {
    T area{};
    LeReader r(in, static_cast<size_t>(size));
    Fields(r, area);
    return area;
}

}  // namespace

// Null for a payload that is not version 1.00 or when allocation fails.
std::unique_ptr<C_VXLWizardFileData> C_VXLWizardFileDataV1_00::Create(const uint8_t* header, uint32_t length,
                                                                      I_ModuleStatInfoMgr* moduleInfo) {
    if (!vxl::IsVersion100(header, length, "VXL")) return nullptr;
    return std::unique_ptr<C_VXLWizardFileData>(new (std::nothrow) C_VXLWizardFileDataV1_00(moduleInfo));
}

I_VexilonPinMapInfoMgr* C_VXLWizardFileDataV1_00::GetPinMap() {
    void* out = nullptr;
    if (!m_moduleInfo || !m_moduleInfo->GetSubInterface(kSubVexilonPinMap, &out)) return nullptr;
    return static_cast<I_VexilonPinMapInfoMgr*>(out);
}

// The offsets must be set before this, as they go into the header.
void C_VXLWizardFileDataV1_00::WriteHeader(uint8_t* out) {
    S_Header h;
    h.size = static_cast<uint16_t>(GetHeaderSize());
    h.global = m_global;
    h.pins = m_pins;
    h.points = m_points;
    h.options = m_options;
    Put(out, h);
}

void C_VXLWizardFileDataV1_00::ReadHeader(const uint8_t* in) {
    const auto h = Take<S_Header>(in, GetHeaderSize());
    m_global = h.global;
    m_pins = h.pins;
    m_points = h.points;
    m_options = h.options;
}

// Also counts the converting pins into m_pinCount, which WriteGlobalBlock stores as the record
// count, so this must run before it.
uint32_t C_VXLWizardFileDataV1_00::GetPinDataSize() {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    m_pinCount = 0;
    if (!pinMap) return 0;
    for (uint16_t pin = 0; pin < kPins; ++pin) {
        const S_PinCurveRecord* r = pinMap->GetPinInfo8(pin, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (r && r->convert == 1) ++m_pinCount;
    }
    return m_pinCount * GetPinRecordSize();
}

namespace {

// The points a pin record can carry (its count field is 16 bits).
uint32_t WrittenPoints(const S_PinCurveRecord* r) { return r->pointCount > 0xFFFF ? 0xFFFF : r->pointCount; }

}  // namespace

uint32_t C_VXLWizardFileDataV1_00::GetPointDataSize() {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap) return 0;
    uint32_t points = 0;
    for (uint16_t pin = 0; pin < kPins; ++pin) {
        const S_PinCurveRecord* r = pinMap->GetPinInfo8(pin, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Points are capped per pin by WrittenPoints, matching what WritePinRecords writes.
        if (r && r->convert == 1) points += WrittenPoints(r);
    }
    return points * GetPointSize();
}

void C_VXLWizardFileDataV1_00::WriteGlobalBlock(uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap || !Inside(m_global, GetGlobalBlockSize(), length)) return;
    S_GlobalBlock g;
    g.size = static_cast<uint16_t>(GetGlobalBlockSize());
    g.timer = vxl::TimerCodeFromText(pinMap->GetFirmwarePWMTimer());
    g.frequency = static_cast<uint32_t>(pinMap->GetFirmwarePWMFrequency());
    g.ram = pinMap->GetUsedRAMSize();
    g.stack = pinMap->GetUsedStackSize();
    g.pinRecords = static_cast<uint16_t>(m_pinCount);
    Put(buffer + m_global, g);
}

void C_VXLWizardFileDataV1_00::WritePinRecords(uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap) return;
    // r walks the record area and c the point area, each advancing only for converting pins, so
    // points follow record order.
    uint64_t r = m_pins, c = m_points;
    for (uint16_t pin = 0; pin < kPins; ++pin) {
        S_PinRecord out;
        const S_PinCurveRecord* rec =
            pinMap->GetPinInfo8(pin, &out.port, &out.portPin, &out.pwmType, &out.stop, &out.keep, &out.multipin);
        if (!rec || rec->convert != 1) continue;
        const uint32_t count = WrittenPoints(rec);
        // Writing stops at the first pin whose record or points would pass the end; pins before it
        // stay written.
        if (!Inside(r, GetPinRecordSize(), length) || !Inside(c, uint64_t{count} * GetPointSize(), length)) return;
        out.size = static_cast<uint16_t>(GetPinRecordSize());
        out.pin = static_cast<uint8_t>(pin);
        out.convert = 1;
        out.eventCode = rec->eventCode;
        out.xResolution = rec->xResolution;
        out.yResolution = rec->yResolution;
        out.levelMaximum = rec->levelMaximum;
        out.points = static_cast<uint16_t>(count);
        out.option = static_cast<uint8_t>(pinMap->GetPinWizardOption(pin));
        Put(buffer + r, out);
        for (uint32_t i = 0; i < count; ++i) {
            S_Point point;
            point.size = static_cast<uint16_t>(GetPointSize());
            // The sample is stored as 32 unsigned bits; ReadPinRecords casts it back to int32.
            point.sample = static_cast<uint32_t>(rec->points[i].x);
            point.level = rec->points[i].y;
            Put(buffer + c, point);
            c += GetPointSize();
        }
        r += GetPinRecordSize();
    }
}

void C_VXLWizardFileDataV1_00::WriteOptionBlock(uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    // An offset of 0 means there is no option block.
    if (!pinMap || m_options == 0 || !Inside(m_options, GetOptionBlockSize(), length)) return;
    S_OptionBlock o;
    o.size = static_cast<uint16_t>(GetOptionBlockSize());
    // Option 1 is reduced to 0 or 1.
    o.option1 = pinMap->GetWizardOption1() ? 1 : 0;
    o.option2 = static_cast<uint8_t>(pinMap->GetWizardOption2());
    o.option3 = static_cast<uint8_t>(pinMap->GetWizardOption3());
    o.option4 = static_cast<uint32_t>(pinMap->GetWizardOption4());
    o.option5 = static_cast<uint8_t>(pinMap->GetWizardOption5());
    o.option6 = static_cast<uint8_t>(pinMap->GetWizardOption6());
    o.option7 = static_cast<uint8_t>(pinMap->GetWizardOption7());
    o.option8 = static_cast<uint8_t>(pinMap->GetWizardOption8());
    Put(buffer + m_options, o);
}

int C_VXLWizardFileDataV1_00::ReadGlobalBlock(const uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    // 4 without a pin map, 6 when the block would pass the payload's end.
    if (!pinMap) return 4;
    if (!Inside(m_global, GetGlobalBlockSize(), length)) return 6;
    const auto g = Take<S_GlobalBlock>(buffer + m_global, GetGlobalBlockSize());
    pinMap->SetFirmwarePWMTimer(vxl::TimerTextFromCode(g.timer));
    pinMap->SetFirmwarePWMFrequency(static_cast<int32_t>(g.frequency));
    pinMap->SetUsedRAMSize(g.ram);
    pinMap->SetUsedStackSize(g.stack);
    // The count comes from the payload; ReadPinRecords reads this many records.
    m_pinCount = g.pinRecords;
    return 0;
}

namespace {

// One applied pin record, checked and ready for the pin map.
struct S_PendingPin {
    S_PinRecord fields;
    bool hasOption;
    S_PinCurveRecord record;
    std::vector<S_CurvePoint> points;
};

}  // namespace

int C_VXLWizardFileDataV1_00::ReadPinRecords(const uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap) return 4;
    // Records are checked and staged first and applied only when all pass, so a bad record (6) or
    // failed allocation (1) leaves the pin map unchanged.
    std::vector<S_PendingPin> pending;
    try {
        uint64_t r = m_pins, c = m_points;
        for (uint32_t i = 0; i < m_pinCount; ++i) {
            // The size field itself must be readable before it is trusted.
            if (!Inside(r, 2, length)) return 6;
            const uint16_t size = le::Get16(buffer + r);
            // A size below 17 lacks fields up to the point count and is refused; a larger one is
            // skipped whole by its own size.
            if (size < kMinPinRecord || !Inside(r, size, length)) return 6;
            const auto fields = Take<S_PinRecord>(buffer + r, size);
            r += size;
            if (fields.convert != 1) continue;
            // Only a record longer than 17 bytes carries the option byte, so only then is the
            // option applied; at 17 bytes option and multipin read as 0.
            S_PendingPin pin{fields, size > kMinPinRecord, {}, {}};
            pin.points.reserve(fields.points);
            for (uint16_t k = 0; k < fields.points; ++k) {
                if (!Inside(c, 2, length)) return 6;
                const uint16_t pointSize = le::Get16(buffer + c);
                // Each point must hold at least the sample and level; a longer one is skipped by
                // its own size.
                if (pointSize < GetPointSize() || !Inside(c, pointSize, length)) return 6;
                const auto point = Take<S_Point>(buffer + c, pointSize);
                // The level is cut to one byte: 300 becomes 44.
                pin.points.push_back({static_cast<int32_t>(point.sample), static_cast<uint8_t>(point.level)});
                c += pointSize;
            }
            // The point pointer stays null here because pending may still grow.
            pin.record = {1, fields.eventCode, fields.xResolution, fields.yResolution, 0, fields.points, nullptr};
            pending.push_back(std::move(pin));
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    for (S_PendingPin& pin : pending) {
        const S_PinRecord& f = pin.fields;
        // Set only now that pending no longer changes, so the pointer refers to the points vector
        // where it finally stays.
        pin.record.points = pin.points.empty() ? nullptr : pin.points.data();
        pinMap->SetPinInfo8(f.pin, f.port, f.portPin, f.pwmType, f.stop, f.keep, f.multipin, &pin.record);
        if (pin.hasOption) pinMap->SetPinWizardOption(f.pin, f.option);
    }
    return 0;
}

int C_VXLWizardFileDataV1_00::ReadOptionBlock(const uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap) return 4;
    if (m_options == 0) return 0;
    if (!Inside(m_options, kShortOptionBlock, length)) return 6;
    // The block's own size field decides its form: 9 sets options 1 to 4 only, anything above 9
    // also options 5 to 8 and needs the full block inside the payload.
    const bool full = le::Get16(buffer + m_options) > kShortOptionBlock;
    if (full && !Inside(m_options, GetOptionBlockSize(), length)) return 6;
    const auto o = Take<S_OptionBlock>(buffer + m_options, full ? GetOptionBlockSize() : kShortOptionBlock);
    pinMap->SetWizardOption1(o.option1);
    pinMap->SetWizardOption2(o.option2);
    pinMap->SetWizardOption3(o.option3);
    pinMap->SetWizardOption4(static_cast<int32_t>(o.option4));
    if (full) {
        pinMap->SetWizardOption5(o.option5);
        pinMap->SetWizardOption6(o.option6);
        pinMap->SetWizardOption7(o.option7);
        pinMap->SetWizardOption8(o.option8);
    }
    return 0;
}

int C_VXLWizardFile::LoadChunkData(const uint8_t* bytes, uint32_t length, int, int, double) {
    std::vector<uint8_t> plain;
    // A deciphering error is returned as it is.
    if (int r = vxl::DecipherLedChunk(bytes, length, plain)) return r;
    if (!vxl::IsVersion100(plain.data(), length, "VXL")) return 6;
    auto reader = C_VXLWizardFileDataV1_00::Create(plain.data(), length, m_moduleInfo);
    if (!reader) return 1;
    // The header sets the offsets every later read uses.
    reader->ReadHeader(plain.data());
    // A missing pin map (4) is not an error of the chunk; a block outside the payload is.
    int r = reader->ReadGlobalBlock(plain.data(), length);
    if (r == 0) r = reader->ReadPinRecords(plain.data(), length);
    if (r == 0) r = reader->ReadOptionBlock(plain.data(), length);
    return r == 6 || r == 1 ? r : 0;
}

int C_VXLWizardFile::SaveChunkData(std::vector<uint8_t>& chunk) {
    // 4 without a pin map, before anything is sized.
    if (!m_data.GetPinMap()) return 4;
    const uint32_t g = m_data.GetHeaderSize();
    // Each area starts where the one before ends: a 32-byte header, 16-byte global block, two
    // 19-byte records and five 8-byte points give offsets 32, 48, 86 and 126.
    const uint32_t p = g + m_data.GetGlobalDataSize();
    const uint32_t c = p + m_data.GetPinDataSize();
    const uint32_t o = c + m_data.GetPointDataSize();
    const uint32_t total = o + m_data.GetOptionDataSize();
    m_data.SetOffsets(g, p, c, o);
    std::vector<uint8_t> plain;
    try {
        // Zero-filled, so padding and any skipped area read as 0; 1 when memory runs out.
        plain.assign(total, 0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    m_data.WriteHeader(plain.data());
    m_data.WriteGlobalBlock(plain.data(), total);
    m_data.WritePinRecords(plain.data(), total);
    m_data.WriteOptionBlock(plain.data(), total);
    // The enciphering result is returned as the save's result.
    return vxl::EncipherLedChunk(plain.data(), total, chunk);
}
