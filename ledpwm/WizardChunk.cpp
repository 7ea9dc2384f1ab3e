#include "ledpwm/WizardChunk.h"

#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "common/LeBytes.h"
#include "interfaces/ModuleStatInfo.h"
#include "ledpwm/CurveDataHeaders.h"

namespace vxl {

namespace {

struct S_TimerName {
    uint32_t code;
    const char* text;
};
constexpr std::array<S_TimerName, 5> kTimers = {{{1, "TM0"}, {2, "TM1"}, {3, "TMG0"}, {4, "TMG1"}, {5, "FXF10"}}};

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
    t = t.substr(a, t.find_last_not_of(blanks) - a + 1);
    for (const S_TimerName& timer : kTimers)
        if (SameNoCase(t, timer.text)) return timer.code;
    return 0;
}

const char* TimerTextFromCode(uint32_t code) {
    for (const S_TimerName& timer : kTimers)
        if (timer.code == code) return timer.text;
    return "";
}

}  // namespace vxl

namespace {

// Whether [offset, offset + size) lies inside a payload of length bytes.
bool Inside(uint64_t offset, uint64_t size, uint32_t length) { return offset + size <= length; }

constexpr uint16_t kPins = 32;

// The smallest pin record that holds every field up to the point count.
constexpr uint32_t kMinPinRecord = 17;

}  // namespace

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

void C_VXLWizardFileDataV1_00::WriteHeader(uint8_t* out) {
    std::memset(out, 0, GetHeaderSize());
    std::memcpy(out, "VXL", 3);
    le::Put16(out + 3, static_cast<uint16_t>(GetHeaderSize()));
    out[5] = 1;
    out[6] = 0;
    le::Put32(out + 7, m_global);
    le::Put32(out + 11, m_pins);
    le::Put32(out + 15, m_points);
    le::Put32(out + 19, m_options);
}

void C_VXLWizardFileDataV1_00::ReadHeader(const uint8_t* in) {
    m_global = le::Get32(in + 7);
    m_pins = le::Get32(in + 11);
    m_points = le::Get32(in + 15);
    m_options = le::Get32(in + 19);
}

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
        if (r && r->convert == 1) points += WrittenPoints(r);
    }
    return points * GetPointSize();
}

void C_VXLWizardFileDataV1_00::WriteGlobalBlock(uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap || !Inside(m_global, GetGlobalBlockSize(), length)) return;
    uint8_t* g = buffer + m_global;
    le::Put16(g, static_cast<uint16_t>(GetGlobalBlockSize()));
    le::Put32(g + 2, vxl::TimerCodeFromText(pinMap->GetFirmwarePWMTimer()));
    le::Put32(g + 6, static_cast<uint32_t>(pinMap->GetFirmwarePWMFrequency()));
    le::Put16(g + 10, pinMap->GetUsedRAMSize());
    le::Put16(g + 12, pinMap->GetUsedStackSize());
    le::Put16(g + 14, static_cast<uint16_t>(m_pinCount));
}

void C_VXLWizardFileDataV1_00::WritePinRecords(uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap) return;
    uint64_t r = m_pins, c = m_points;
    for (uint16_t pin = 0; pin < kPins; ++pin) {
        uint16_t port = 0;
        uint8_t portPin = 0, pwmType = 0, stop = 0, keep = 0, multipin = 0;
        const S_PinCurveRecord* rec = pinMap->GetPinInfo8(pin, &port, &portPin, &pwmType, &stop, &keep, &multipin);
        if (!rec || rec->convert != 1) continue;
        uint32_t count = WrittenPoints(rec);
        if (!Inside(r, GetPinRecordSize(), length) || !Inside(c, uint64_t{count} * GetPointSize(), length)) return;
        uint8_t* p = buffer + r;
        le::Put16(p, static_cast<uint16_t>(GetPinRecordSize()));
        p[2] = static_cast<uint8_t>(pin);
        p[3] = 1;
        le::Put16(p + 4, port);
        p[6] = portPin;
        p[7] = pwmType;
        p[8] = stop;
        p[9] = keep;
        p[10] = rec->eventCode;
        le::Put16(p + 11, rec->xResolution);
        p[13] = rec->yResolution;
        p[14] = rec->levelMaximum;
        le::Put16(p + 15, static_cast<uint16_t>(count));
        p[17] = static_cast<uint8_t>(pinMap->GetPinWizardOption(pin));
        p[18] = multipin;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* q = buffer + c;
            le::Put16(q, static_cast<uint16_t>(GetPointSize()));
            le::Put32(q + 2, static_cast<uint32_t>(rec->points[i].x));
            le::Put16(q + 6, rec->points[i].y);
            c += GetPointSize();
        }
        r += GetPinRecordSize();
    }
}

void C_VXLWizardFileDataV1_00::WriteOptionBlock(uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap || m_options == 0 || !Inside(m_options, GetOptionBlockSize(), length)) return;
    uint8_t* o = buffer + m_options;
    le::Put16(o, static_cast<uint16_t>(GetOptionBlockSize()));
    o[2] = pinMap->GetWizardOption1() ? 1 : 0;
    o[3] = static_cast<uint8_t>(pinMap->GetWizardOption2());
    o[4] = static_cast<uint8_t>(pinMap->GetWizardOption3());
    le::Put32(o + 5, static_cast<uint32_t>(pinMap->GetWizardOption4()));
    o[9] = static_cast<uint8_t>(pinMap->GetWizardOption5());
    o[10] = static_cast<uint8_t>(pinMap->GetWizardOption6());
    o[11] = static_cast<uint8_t>(pinMap->GetWizardOption7());
    o[12] = static_cast<uint8_t>(pinMap->GetWizardOption8());
}

int C_VXLWizardFileDataV1_00::ReadGlobalBlock(const uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap) return 4;
    if (!Inside(m_global, GetGlobalBlockSize(), length)) return 6;
    const uint8_t* g = buffer + m_global;
    pinMap->SetFirmwarePWMTimer(vxl::TimerTextFromCode(le::Get32(g + 2)));
    pinMap->SetFirmwarePWMFrequency(static_cast<int32_t>(le::Get32(g + 6)));
    pinMap->SetUsedRAMSize(le::Get16(g + 10));
    pinMap->SetUsedStackSize(le::Get16(g + 12));
    m_pinCount = le::Get16(g + 14);
    return 0;
}

namespace {

// One applied pin record, checked and ready for the pin map.
struct S_PendingPin {
    uint16_t pin, port;
    uint8_t portPin, pwmType, stop, keep, multipin;
    bool hasOption;
    uint8_t option;
    S_PinCurveRecord record;
    std::vector<S_CurvePoint> points;
};

}  // namespace

int C_VXLWizardFileDataV1_00::ReadPinRecords(const uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap) return 4;
    std::vector<S_PendingPin> pending;
    try {
        uint64_t r = m_pins, c = m_points;
        for (uint32_t i = 0; i < m_pinCount; ++i) {
            if (!Inside(r, 2, length)) return 6;
            const uint16_t size = le::Get16(buffer + r);
            if (size < kMinPinRecord || !Inside(r, size, length)) return 6;
            const uint8_t* p = buffer + r;
            r += size;
            if (p[3] != 1) continue;
            S_PendingPin pin{};
            pin.pin = p[2];
            pin.port = le::Get16(p + 4);
            pin.portPin = p[6];
            pin.pwmType = p[7];
            pin.stop = p[8];
            pin.keep = p[9];
            pin.hasOption = size > 17;
            pin.option = pin.hasOption ? p[17] : 0;
            pin.multipin = size > 18 ? p[18] : 0;
            const uint16_t count = le::Get16(p + 15);
            pin.points.reserve(count);
            for (uint16_t k = 0; k < count; ++k) {
                if (!Inside(c, 2, length)) return 6;
                const uint16_t pointSize = le::Get16(buffer + c);
                if (pointSize < GetPointSize() || !Inside(c, pointSize, length)) return 6;
                pin.points.push_back({static_cast<int32_t>(le::Get32(buffer + c + 2)), buffer[c + 6]});
                c += pointSize;
            }
            pin.record = {1, p[10], le::Get16(p + 11), p[13], 0, count, nullptr};
            pending.push_back(std::move(pin));
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    for (S_PendingPin& pin : pending) {
        pin.record.points = pin.points.empty() ? nullptr : pin.points.data();
        pinMap->SetPinInfo8(pin.pin, pin.port, pin.portPin, pin.pwmType, pin.stop, pin.keep, pin.multipin,
                            &pin.record);
        if (pin.hasOption) pinMap->SetPinWizardOption(pin.pin, pin.option);
    }
    return 0;
}

int C_VXLWizardFileDataV1_00::ReadOptionBlock(const uint8_t* buffer, uint32_t length) {
    I_VexilonPinMapInfoMgr* pinMap = GetPinMap();
    if (!pinMap) return 4;
    if (m_options == 0) return 0;
    if (!Inside(m_options, 9, length)) return 6;
    const uint8_t* o = buffer + m_options;
    const bool full = le::Get16(o) > 9;
    if (full && !Inside(m_options, GetOptionBlockSize(), length)) return 6;
    pinMap->SetWizardOption1(o[2]);
    pinMap->SetWizardOption2(o[3]);
    pinMap->SetWizardOption3(o[4]);
    pinMap->SetWizardOption4(static_cast<int32_t>(le::Get32(o + 5)));
    if (full) {
        pinMap->SetWizardOption5(o[9]);
        pinMap->SetWizardOption6(o[10]);
        pinMap->SetWizardOption7(o[11]);
        pinMap->SetWizardOption8(o[12]);
    }
    return 0;
}

int C_VXLWizardFile::LoadChunkData(const uint8_t* bytes, uint32_t length, int, int, double) {
    std::vector<uint8_t> plain;
    if (int r = vxl::DecipherLedChunk(bytes, length, plain)) return r;
    if (!vxl::IsVersion100(plain.data(), length, "VXL")) return 6;
    auto reader = C_VXLWizardFileDataV1_00::Create(plain.data(), length, m_moduleInfo);
    if (!reader) return 1;
    reader->ReadHeader(plain.data());
    // A missing pin map (4) is not an error of the chunk; a block outside the payload is.
    int r = reader->ReadGlobalBlock(plain.data(), length);
    if (r == 0) r = reader->ReadPinRecords(plain.data(), length);
    if (r == 0) r = reader->ReadOptionBlock(plain.data(), length);
    return r == 6 || r == 1 ? r : 0;
}

int C_VXLWizardFile::SaveChunkData(std::vector<uint8_t>& chunk) {
    if (!m_data.GetPinMap()) return 4;
    const uint32_t g = m_data.GetHeaderSize();
    const uint32_t p = g + m_data.GetGlobalDataSize();
    const uint32_t c = p + m_data.GetPinDataSize();
    const uint32_t o = c + m_data.GetPointDataSize();
    const uint32_t total = o + m_data.GetOptionDataSize();
    m_data.SetOffsets(g, p, c, o);
    std::vector<uint8_t> plain;
    try {
        plain.assign(total, 0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    m_data.WriteHeader(plain.data());
    m_data.WriteGlobalBlock(plain.data(), total);
    m_data.WritePinRecords(plain.data(), total);
    m_data.WriteOptionBlock(plain.data(), total);
    return vxl::EncipherLedChunk(plain.data(), total, chunk);
}
