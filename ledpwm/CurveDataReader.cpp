// The reader of the "WIOD" payload (after deciphering; little-endian, offsets from the payload's
// start):
//
//   header        0 "WIO" | 5 major 1 | 6 minor 0 | 8 u8 pin records | 9 u32 offset of the
//                 pin-record offset table | 14 u32 (kept) | 18 u16 group records | 20 u32 offset
//                 of the first group record | 30, 31 u8 (kept)
//   group records back to back from their offset; kind 1 (colour flyer) and 2 (colour envelope)
//                 carry red, green, blue pins at 11..13, u16 point count n at 15, n points of
//                 {u32 sample; u8 r, g, b; u8 fade} from 17 and an inverted flag when longer
//   pin records   at the offsets of the table: u8 pin (bits 0-6; bit 7 set = record flag 0),
//                 u16 curve count, then the unit-curve records back to back
//
// Records start with a kind byte and a short header {u16 length L; u32 start; u32 end} (kinds 8
// and 11: a long header {u32 L; u32 start; u32 end}); the reader always steps by L. Fields that
// only longer records carry are read when L reaches the length that the format ties them to and
// the whole field lies inside the record; a field that reaches past L is not present (0, or the
// earlier value it would replace), never read from the record after it. A record that does not
// fit the payload, lacks the fields its kind always has, or whose point arrays run past it,
// counts as a bad data position.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/LeBytes.h"
#include "ledpwm/CurveAgent.h"
#include "platform/MessageBox.h"

namespace {

constexpr const char* kPositionAbnormal = "Detect file data position abnormal.";

// Record kinds of the two image curves; both carry the long header.
constexpr uint8_t kRecordImageBytes = 8;
constexpr uint8_t kRecordImagePoints = 11;
constexpr uint8_t kLongHeaderKinds[] = {kRecordImageBytes, kRecordImagePoints};

bool IsLongHeader(uint8_t kind) {
    for (uint8_t k : kLongHeaderKinds)
        if (k == kind) return true;
    return false;
}

// One record inside the payload. Field reads never leave the record: a field that does not fit
// in it reads as 0.
struct S_Record {
    const uint8_t* p = nullptr;
    uint32_t length = 0;  // L
    uint8_t kind = 0;
    uint32_t start = 0, end = 0;

    // Whether [offset, offset + width) lies inside the record.
    bool Has(uint64_t offset, uint64_t width) const { return offset + width <= length; }
    uint8_t U8(uint32_t o) const { return Has(o, 1) ? p[o] : 0; }
    uint16_t U16(uint32_t o) const { return Has(o, 2) ? le::Get16(p + o) : 0; }
    // A u16 of which only the low byte may lie inside the record: the byte past the end reads 0.
    uint16_t U16Cut(uint32_t o) const { return Has(o, 2) ? le::Get16(p + o) : U8(o); }
    uint32_t U32(uint32_t o) const { return Has(o, 4) ? le::Get32(p + o) : 0; }
};

// Reads the record header at offset; false when the record does not fit the payload.
bool ReadRecord(const uint8_t* payload, uint32_t size, uint64_t offset, S_Record& rec) {
    if (offset + 1 > size) return false;
    rec.p = payload + offset;
    rec.kind = rec.p[0];
    const bool longHeader = IsLongHeader(rec.kind);
    const uint32_t headerSize = longHeader ? 13 : 11;
    if (offset + headerSize > size) return false;
    rec.length = longHeader ? le::Get32(rec.p + 1) : le::Get16(rec.p + 1);
    if (rec.length < headerSize || offset + rec.length > size) return false;
    rec.start = le::Get32(rec.p + (longHeader ? 5 : 3));
    rec.end = le::Get32(rec.p + (longHeader ? 9 : 7));
    return true;
}

// The 32-byte header of the payload; fields the reader does not interpret are padding.
struct S_WiodHeader {
    uint8_t magic[3] = {'W', 'I', 'O'};
    uint8_t major = 1, minor = 0;
    uint8_t pinRecords = 0;
    uint32_t tableOffset = 0;  // of the pin-record offset table
    uint32_t kept14 = 0;
    uint16_t groupRecords = 0;
    uint32_t groupOffset = 0;
    uint8_t kept30 = 0, kept31 = 0;
};
template <class Io, class H>
void Fields(Io& io, H& h) {
    io.Bytes(h.magic, 3);
    io.Pad(2);
    io.U8(h.major);
    io.U8(h.minor);
    io.Pad(1);
    io.U8(h.pinRecords);
    io.U32(h.tableOffset);
    io.Pad(1);
    io.U32(h.kept14);
    io.U16(h.groupRecords);
    io.U32(h.groupOffset);
    io.Pad(6);
    io.U8(h.kept30);
    io.U8(h.kept31);
}
constexpr size_t kWiodHeaderSize = 32;

// The header of a payload; a payload shorter than the header reads as if zeros followed it.
S_WiodHeader ReadWiodHeader(const uint8_t* payload, uint32_t size) {
    uint8_t bytes[kWiodHeaderSize] = {};
    if (payload) std::memcpy(bytes, payload, std::min<size_t>(size, kWiodHeaderSize));
    S_WiodHeader h;
    LeReader r(bytes, kWiodHeaderSize);
    Fields(r, h);
    return h;
}

// A phase or a position inside a curve, multiplied by the scale and truncated.
uint32_t ScalePhase(uint32_t v, double scale) { return vxl::ClampPosition(std::trunc(v * scale)); }

// The point positions of splines and polylines under a time scale: 0 stays 0.
uint32_t ScalePointPosition(uint32_t x, double scale) { return x == 0 ? 0 : vxl::ScaleSamplePosition(x, scale); }

}  // namespace

// Reads one payload into the agent's curves; lives only for one ParseCurveData call.
class C_VXLCtrlCurveAgent::Reader {
public:
    Reader(C_VXLCtrlCurveAgent& agent, const uint8_t* payload, uint32_t size, int scaleFlag, double scale)
        : m_agent(agent),
          m_payload(payload),
          m_size(size),
          m_scaled(scaleFlag != 0),
          m_scale(scaleFlag ? scale : 1.0) {}

    // 0 or 1; m_abnormal tells whether a position was outside the payload.
    int Run(int tag);

private:
    // The bounds of a record against the last sample index last; end -1 = skip the record.
    void Bounds(const S_Record& rec, int64_t last, uint32_t& start, int64_t& end) const;
    void ReadGroup(const S_Record& rec);
    // One unit-curve record of a pin with its bounds (end inside the sound) and what the sound
    // gives its curves.
    struct S_Unit {
        C_VXLPwmPinCtrlCurve& pc;
        const S_Record& rec;
        uint32_t pin;
        uint32_t start;
        uint32_t end;
        uint32_t rate;
        const int16_t* samples;
    };
    using KindReader = int (Reader::*)(const S_Unit&);
    // A record kind: the length its always-present fields need and its reader.
    struct S_Kind {
        uint8_t kind;
        uint32_t minimumLength;
        KindReader read;
    };
    static const S_Kind kKinds[];

    // 0, 1 for a refused curve (said in the agent's refused record); sets m_abnormal for a
    // malformed record. `place` counts the pin's records from 1.
    int ReadUnitCurve(uint32_t pin, uint32_t place, const S_Record& rec);
    // What the curve rules found wrong with a unit-curve record they refused.
    std::string Fault(const S_Unit& u) const;
    int ReadLevel(const S_Unit& u);
    int ReadFlash(const S_Unit& u);
    int ReadRamp(const S_Unit& u);
    int ReadEnvelope(const S_Unit& u);
    int ReadSpline(const S_Unit& u) { return ReadSplineLike(u, true); }
    int ReadPolyline(const S_Unit& u) { return ReadSplineLike(u, false); }
    int ReadSplineLike(const S_Unit& u, bool cut);
    int ReadImageBytes(const S_Unit& u);
    int ReadImagePoints(const S_Unit& u);
    int ReadSine(const S_Unit& u);
    int ReadTriangle(const S_Unit& u);
    int ReadEnergy(const S_Unit& u);
    int ReadColour(const S_Unit& u);
    static int Made(const C_VXLUnitCtrlCurve* curve) { return curve ? 0 : 1; }
    int Abnormal() {
        m_abnormal = true;
        return 0;
    }

    C_VXLCtrlCurveAgent& m_agent;
    const uint8_t* m_payload;
    uint32_t m_size;
    bool m_scaled;
    double m_scale;
    bool m_abnormal = false;
};

void C_VXLCtrlCurveAgent::Reader::Bounds(const S_Record& rec, int64_t last, uint32_t& start, int64_t& end) const {
    if (m_scaled) {
        start = vxl::ScaleSamplePosition(rec.start, m_scale);
        end = vxl::ScaleSamplePosition(rec.end, m_scale);
        return;
    }
    // Unsigned comparisons, as the positions are stored: no sound (last -1) clamps nothing.
    const uint32_t lastU = static_cast<uint32_t>(last);
    start = rec.start;
    end = rec.end;
    if (rec.start > lastU) end = -1;
    else if (rec.end > lastU) end = lastU;
}

void C_VXLCtrlCurveAgent::Reader::ReadGroup(const S_Record& rec) {
    C_VXLGroupPinCtrlCurve& groups = m_agent.m_groups;
    uint32_t start;
    int64_t end;
    Bounds(rec, groups.GetLastSampleIndex(), start, end);
    if (rec.kind != 1 && rec.kind != 2) {
        groups.AddPlaceholderGroup(start, static_cast<uint32_t>(end));
        return;
    }
    if (end == -1) {
        // A stand-in keeps the numbering of the later groups intact.
        const uint32_t last = static_cast<uint32_t>(std::max<int32_t>(groups.GetLastSampleIndex(), 0));
        const S_VXLColorPoint standIn[2] = {{0, 0, 0}, {last, 0, 0}};
        groups.AddColorFlyerGroup(0, 1, 1, 0, last, standIn, 2, 0);
        return;
    }
    const uint16_t n = rec.U16(15);
    if (!rec.Has(17, uint64_t{n} * 8)) {
        Abnormal();
        return;
    }
    std::vector<S_VXLColorPoint> points;
    try {
        points.reserve(n + 1u);
        for (uint16_t i = 0; i < n; ++i) {
            const uint8_t* q = rec.p + 17 + 8u * i;
            uint32_t pos = le::Get32(q);
            const uint32_t colour = q[4] | (q[5] << 8) | (q[6] << 16);
            if (m_scaled) {
                pos = vxl::ScaleSamplePosition(pos, m_scale);
            } else if (pos > end) {
                points.push_back({static_cast<uint32_t>(end), colour, q[7]});
                break;
            }
            points.push_back({pos, colour, q[7]});
        }
        if (points.size() == 1) {
            S_VXLColorPoint copy = points[0];
            if (points[0].position == start) {
                copy.position = static_cast<uint32_t>(end);
                points.push_back(copy);
            } else {
                copy.position = start;
                points.insert(points.begin(), copy);
            }
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    const uint8_t inverted = rec.length > 17u + 8u * n ? rec.U8(17 + 8 * n) : 0;
    const uint32_t count = static_cast<uint32_t>(points.size());
    if (rec.kind == 1)
        groups.AddColorFlyerGroup(rec.U8(11), rec.U8(12), rec.U8(13), start, static_cast<uint32_t>(end), points.data(),
                                  count, inverted);
    else
        groups.AddColorEnvelopGroup(rec.U8(11), rec.U8(12), rec.U8(13), start, static_cast<uint32_t>(end),
                                    points.data(), count, inverted);
}

int C_VXLCtrlCurveAgent::Reader::ReadSplineLike(const S_Unit& u, bool cut) {
    const S_Record& rec = u.rec;
    const uint16_t n = rec.U16(12);
    if (!rec.Has(14, uint64_t{n} * 5)) return Abnormal();
    std::vector<tagVXLCurveCtrlPoint> points;
    try {
        points.reserve(n);
        for (uint16_t i = 0; i < n; ++i) {
            const uint8_t* q = rec.p + 14 + 5u * i;
            uint32_t x = le::Get32(q);
            tagVXLCurveCtrlPoint pt{};
            pt.y = q[4];
            if (m_scaled) {
                x = ScalePointPosition(x, m_scale);
            } else if (cut && x > u.end) {
                vxl::SetPointPos(pt, u.end);
                points.push_back(pt);
                break;
            }
            vxl::SetPointPos(pt, x);
            points.push_back(pt);
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    const uint32_t tail = 14u + 5u * n;
    const bool inverted = rec.length > tail && rec.U8(tail) != 0;
    const uint32_t phase = rec.length >= tail + 5 ? ScalePhase(rec.U32(tail + 1), m_scale) : 0;
    const uint16_t count = static_cast<uint16_t>(points.size());
    const tagVXLCurveCtrlPoint* data = points.empty() ? nullptr : points.data();
    return Made(cut ? u.pc.CreateSpline(u.start, u.end, phase, data, count, inverted)
                    : u.pc.CreatePolyline(u.start, u.end, phase, data, count, inverted));
}

int C_VXLCtrlCurveAgent::Reader::ReadImageBytes(const S_Unit& u) {
    const S_Record& rec = u.rec;
    if (u.end < u.start || u.end - u.start + 1 < 2) return 0;
    // One level byte per sample: a record with fewer than its span runs past its data.
    const uint64_t span = uint64_t{u.end - u.start} + 1;
    if (!rec.Has(32, span)) return Abnormal();
    auto* curve = new (std::nothrow) C_VXLNewImageCtrlCurve(u.start, u.end);
    if (!curve) return 0;
    try {
        for (uint64_t i = 0; i < span; ++i) {
            const uint8_t level = rec.p[32 + i];
            if (i == 0 || level != rec.p[32 + i - 1]) curve->AddPoint(static_cast<uint32_t>(u.start + i), level);
        }
    } catch (const std::bad_alloc&) {
        delete curve;
        return 0;
    }
    u.pc.Insert(curve);
    return 0;
}

int C_VXLCtrlCurveAgent::Reader::ReadImagePoints(const S_Unit& u) {
    const S_Record& rec = u.rec;
    if (u.end < u.start || u.end - u.start + 1 < 2) return 0;
    const uint32_t n = rec.U32(14);
    if (!rec.Has(32, uint64_t{n} * 5)) return Abnormal();
    auto* curve = new (std::nothrow) C_VXLNewImageCtrlCurve(u.start, u.end);
    if (!curve) return 0;
    try {
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* q = rec.p + 32 + 5ull * i;
            uint32_t x = le::Get32(q);
            if (m_scaled) x = vxl::ScaleSamplePosition(x, m_scale);
            curve->AddPoint(x, q[4]);
        }
    } catch (const std::bad_alloc&) {
        delete curve;
        return 0;
    }
    const uint64_t tail = 32 + 5ull * n;
    if (rec.length > tail) curve->SetInverted(rec.p[tail] != 0);
    u.pc.Insert(curve);
    return 0;
}

int C_VXLCtrlCurveAgent::Reader::ReadLevel(const S_Unit& u) {
    return Made(u.pc.CreateLevel(u.start, u.end, u.rec.U8(12), u.rec.length >= 14 && u.rec.U8(13)));
}

int C_VXLCtrlCurveAgent::Reader::ReadFlash(const S_Unit& u) {
    const S_Record& rec = u.rec;
    const uint32_t L = rec.length;
    uint16_t freqInt = rec.U16(12), freqFrac = 0;
    uint8_t digits = 0;
    // Each group of fields is there once its first byte is: a record of 18 bytes has the
    // fraction's low byte at 17, one of 21 replaces both frequency fields. Bytes past the record
    // are never read; they count as 0.
    if (L >= 18) {
        freqFrac = rec.U16Cut(17);
        digits = rec.U8(19);
    }
    if (L >= 21) {
        freqInt = rec.U16Cut(20);
        freqFrac = rec.U16Cut(22);
    }
    const bool inverted = L >= 25 && rec.U8(24);
    const uint32_t phase = L >= 29 ? ScalePhase(rec.U32(25), m_scale) : 0;
    return Made(u.pc.CreateFlash(u.start, u.end, phase, u.rate, freqInt, rec.U8(14), rec.U8(15), rec.U8(16), freqFrac,
                                 digits, inverted));
}

int C_VXLCtrlCurveAgent::Reader::ReadRamp(const S_Unit& u) {
    const S_Record& rec = u.rec;
    const uint32_t phase = rec.length >= 19 ? ScalePhase(rec.U32(15), m_scale) : 0;
    return Made(u.pc.CreateRamp(u.start, u.end, phase, rec.U8(12), rec.U8(13), rec.length >= 15 && rec.U8(14)));
}

int C_VXLCtrlCurveAgent::Reader::ReadEnvelope(const S_Unit& u) {
    const S_Record& rec = u.rec;
    const uint32_t L = rec.length;
    uint32_t m = 0;
    std::vector<tagVXLCurveCtrlPoint> transfer;
    if (L >= 16) {
        m = rec.U32(15);
        if (!rec.Has(19, uint64_t{m} * 5)) return Abnormal();
        try {
            transfer.resize(m);
        } catch (const std::bad_alloc&) {
            return 1;
        }
        for (uint32_t i = 0; i < m; ++i) {
            const uint8_t* q = rec.p + 19 + 5ull * i;
            vxl::SetPointPos(transfer[i], le::Get32(q));
            transfer[i].y = q[4];
        }
    }
    const uint64_t phaseAt = 19 + 5ull * m;
    const uint32_t phase = L >= phaseAt + 4 ? ScalePhase(rec.U32(static_cast<uint32_t>(phaseAt)), m_scale) : 0;
    return Made(u.pc.CreateEnvelop(u.start, u.end, phase, rec.U16(12), u.samples, L >= 15 && rec.U8(14), m,
                                   transfer.empty() ? nullptr : transfer.data()));
}

int C_VXLCtrlCurveAgent::Reader::ReadSine(const S_Unit& u) {
    const S_Record& rec = u.rec;
    const uint32_t phase = rec.length >= 24 ? ScalePhase(rec.U32(20), m_scale) : 0;
    return Made(u.pc.CreateSine(u.start, u.end, phase, u.rate, rec.U8(12), rec.U8(13), rec.U16(14), rec.U16(16),
                                rec.U8(18), rec.length >= 20 && rec.U8(19)));
}

int C_VXLCtrlCurveAgent::Reader::ReadTriangle(const S_Unit& u) {
    const S_Record& rec = u.rec;
    const uint32_t phase = rec.length >= 28 ? ScalePhase(rec.U32(24), m_scale) : 0;
    return Made(u.pc.CreateTriangle(u.start, u.end, phase, ScalePhase(rec.U32(12), m_scale), u.rate, rec.U8(16),
                                    rec.U8(17), rec.U16(18), rec.U16(20), rec.U8(22), rec.length >= 24 && rec.U8(23)));
}

int C_VXLCtrlCurveAgent::Reader::ReadEnergy(const S_Unit& u) {
    const S_Record& rec = u.rec;
    return Made(u.pc.CreateEnergy(u.start, u.end, rec.U16(12), rec.U8(16), rec.U8(17), rec.U16(14), rec.U8(18) != 0,
                                  u.samples));
}

int C_VXLCtrlCurveAgent::Reader::ReadColour(const S_Unit& u) {
    const S_Record& rec = u.rec;
    const uint32_t phase = rec.length >= 19 ? ScalePhase(rec.U32(15), m_scale) : 0;
    const VXLGroupVector* groups = m_agent.m_groups.GetGroupVector();
    const auto pin = static_cast<uint8_t>(u.pin);
    return Made(rec.kind == C_VXLUnitCtrlCurve::kColorFlyer
                    ? u.pc.CreateColorFlyer(u.start, u.end, phase, pin, rec.U16(12), groups)
                    : u.pc.CreateColorEnvelop(u.start, u.end, phase, pin, rec.U16(12), groups, u.samples));
}

const C_VXLCtrlCurveAgent::Reader::S_Kind C_VXLCtrlCurveAgent::Reader::kKinds[] = {
    {C_VXLUnitCtrlCurve::kLevel, 13, &Reader::ReadLevel},
    {C_VXLUnitCtrlCurve::kFlash, 17, &Reader::ReadFlash},
    {C_VXLUnitCtrlCurve::kRamp, 14, &Reader::ReadRamp},
    {C_VXLUnitCtrlCurve::kEnvelop, 14, &Reader::ReadEnvelope},
    {C_VXLUnitCtrlCurve::kSpline, 14, &Reader::ReadSpline},
    {C_VXLUnitCtrlCurve::kPolyline, 14, &Reader::ReadPolyline},
    {kRecordImageBytes, 32, &Reader::ReadImageBytes},
    {C_VXLUnitCtrlCurve::kSine, 19, &Reader::ReadSine},
    {C_VXLUnitCtrlCurve::kTriangle, 23, &Reader::ReadTriangle},
    {kRecordImagePoints, 18, &Reader::ReadImagePoints},
    {C_VXLUnitCtrlCurve::kEnergy, 19, &Reader::ReadEnergy},
    {C_VXLUnitCtrlCurve::kColorFlyer, 14, &Reader::ReadColour},
    {C_VXLUnitCtrlCurve::kColorEnvelop, 14, &Reader::ReadColour},
};

namespace {

const char* KindName(uint8_t kind) {
    switch (kind) {
    case C_VXLUnitCtrlCurve::kLevel: return "level";
    case C_VXLUnitCtrlCurve::kFlash: return "flash";
    case C_VXLUnitCtrlCurve::kRamp: return "ramp";
    case C_VXLUnitCtrlCurve::kEnvelop: return "envelope";
    case C_VXLUnitCtrlCurve::kSpline: return "spline";
    case C_VXLUnitCtrlCurve::kPolyline: return "polyline";
    case C_VXLUnitCtrlCurve::kSine: return "sine";
    case C_VXLUnitCtrlCurve::kTriangle: return "triangle";
    case C_VXLUnitCtrlCurve::kEnergy: return "energy";
    case C_VXLUnitCtrlCurve::kColorFlyer: return "colour flyer";
    case C_VXLUnitCtrlCurve::kColorEnvelop: return "colour envelope";
    default: return "image";
    }
}

}  // namespace

std::string C_VXLCtrlCurveAgent::Reader::Fault(const S_Unit& u) const {
    const S_Record& rec = u.rec;
    const std::string span = "sample " + std::to_string(u.start) + " to " + std::to_string(u.end);
    if (u.start >= u.end) return "its start (" + span + ") is not before its end";
    if (rec.kind == C_VXLUnitCtrlCurve::kSpline || rec.kind == C_VXLUnitCtrlCurve::kPolyline) {
        const uint16_t points = rec.U16(12);
        if (points < 2) return "it has " + std::to_string(points) + " point(s), and needs at least 2";
        return "its points do not reach over all of it (" + span + ")";
    }
    if (rec.kind == C_VXLUnitCtrlCurve::kFlash && rec.U8(14) > 100)
        return "its duty of " + std::to_string(rec.U8(14)) + " % is over 100 %";
    if (rec.kind == C_VXLUnitCtrlCurve::kColorFlyer || rec.kind == C_VXLUnitCtrlCurve::kColorEnvelop) {
        const VXLGroupVector* groups = m_agent.m_groups.GetGroupVector();
        const size_t count = groups ? groups->size() : 0;
        const uint16_t group = rec.U16(12);
        if (count == 0)
            return "its colour group " + std::to_string(group) + " is not there: the file has no colour groups";
        if (group >= count || !(*groups)[group])
            return "its colour group " + std::to_string(group) + " is not one of the file's " + std::to_string(count) +
                   " (0 to " + std::to_string(count - 1) + ")";
    }
    if (rec.kind == C_VXLUnitCtrlCurve::kRamp) return "it is too short for its ramp (" + span + ")";
    return "it could not be made (" + span + ")";
}

int C_VXLCtrlCurveAgent::Reader::ReadUnitCurve(uint32_t pin, uint32_t place, const S_Record& rec) {
    const S_Kind* kind = nullptr;
    for (const S_Kind& k : kKinds)
        if (k.kind == rec.kind) kind = &k;
    if (!kind) return 0;  // another kind: only its length is used
    if (rec.length < kind->minimumLength) return Abnormal();

    uint32_t start;
    int64_t end;
    Bounds(rec, static_cast<int64_t>(m_agent.SampleCount()) - 1, start, end);
    if (end == -1) return 0;
    I_WavData* sound = m_agent.m_presentation.GetWavData();
    const I_WavInfo* info = sound ? sound->GetWavInfo() : nullptr;
    const S_Unit unit{m_agent.m_pins[pin],
                      rec,
                      pin,
                      start,
                      static_cast<uint32_t>(end),
                      info ? info->GetSampleRate() : 0,
                      m_agent.m_presentation.GetSamples()};
    const int result = (this->*kind->read)(unit);
    if (result != 0 && m_agent.m_refusedRecord.empty())
        m_agent.m_refusedRecord = "pin " + std::to_string(pin) + ", curve record " + std::to_string(place) + " (" +
                                  KindName(rec.kind) + "): " + Fault(unit);
    return result;
}

int C_VXLCtrlCurveAgent::Reader::Run(int tag) {
    C_VXLCtrlCurveAgent& a = m_agent;
    a.m_refusedRecord.clear();
    const S_WiodHeader header = ReadWiodHeader(m_payload, m_size);
    a.m_pinRecordCount = header.pinRecords;
    a.m_pinTableOffset = header.tableOffset;
    a.m_headerValue14 = header.kept14;
    a.m_groupRecordCount = header.groupRecords;
    a.m_groupOffset = header.groupOffset;
    a.m_headerByte30 = header.kept30;
    a.m_headerByte31 = header.kept31;

    uint64_t at = a.m_groupOffset;
    for (uint32_t g = 0; g < a.m_groupRecordCount && !m_abnormal; ++g) {
        S_Record rec;
        if (!ReadRecord(m_payload, m_size, at, rec)) {
            Abnormal();
            break;
        }
        ReadGroup(rec);
        at += rec.length;
    }

    int result = 0;
    for (uint32_t i = 0; i < a.m_pinRecordCount && !m_abnormal && result == 0; ++i) {
        const uint64_t entry = uint64_t{a.m_pinTableOffset} + 4ull * i;
        if (entry + 4 > m_size) {
            Abnormal();
            break;
        }
        const uint32_t offset = le::Get32(m_payload + entry);
        if (uint64_t{offset} + 3 > m_size) {
            Abnormal();
            break;
        }
        const uint8_t pinByte = m_payload[offset];
        const uint16_t count = le::Get16(m_payload + offset + 1);
        const uint32_t pin = pinByte & 0x7F;
        if (pin >= kPinCount) break;
        uint64_t cur = uint64_t{offset} + 3;
        for (uint16_t k = 0; k < count && result == 0 && !m_abnormal; ++k) {
            S_Record rec;
            if (!ReadRecord(m_payload, m_size, cur, rec)) {
                Abnormal();
                break;
            }
            result = ReadUnitCurve(pin, k + 1u, rec);
            cur += rec.length;
        }
        if (result) return result;
        a.m_pins[pin].SetRecordFlag((pinByte & 0x80) ? 0 : 1);
        a.m_pins[pin].SetLoadTag(tag);
    }
    if (m_abnormal) platform::ShowMessageBox(nullptr, kPositionAbnormal, "Vexilon", platform::MB_ICONINFORMATION);

    for (C_VXLPwmPinCtrlCurve& pc : a.m_pins)
        if (pc.HasCurves()) pc.RenderAll();
    return result;
}

int C_VXLCtrlCurveAgent::ParseCurveData(const uint8_t* payload, int tag, int scaleFlag, double scale, uint32_t length) {
    if (!payload) length = 0;
    return Reader(*this, payload, length, scaleFlag, scale).Run(tag);
}
