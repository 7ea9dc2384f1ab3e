// C_VXLGroupPinCtrlCurve and the C_VXLGroup*CtrlCurve kinds (colour groups).
//
// Colour groups: the colour course (colour points with fades) shared by the red, green and blue
// pins of one colour LED. The colour unit curves of those pins (kinds 129 and 130) find their
// group by index in the group pin curve's list and render one channel of it.
//
//   C_VXLGroupPinCtrlCurve groups;
//   groups.Attach(sound);                                    // last sample index from the sound
//   S_VXLColorPoint pts[] = {{0, 0x0000FF, 1}, {99, 0xFF0000, 0}};
//   auto* g = groups.AddColorFlyerGroup(1, 2, 3, 0, 99, pts, 2, 0);   // red pin 1, green 2, blue 3
//   pins[1].CreateColorFlyer(0, 99, 0, 1, 0, groups.GetGroupVector());
#pragma once

#include <cstdint>
#include <vector>

#include "common/CUList.h"
#include "ledpwm/CurveTypes.h"

class I_WavData;

#pragma pack(push, 1)
// The packed fields every group carries, in their fixed order.
struct S_VXLGroupFields {
    uint8_t pinCount;  // valid entries of pins
    uint8_t pins[16];  // pin numbers; colour groups keep red, green, blue in 0, 1, 2
    uint32_t start;    // first sample
    uint32_t end;      // last sample
    uint8_t inverted;  // applied by the colour unit curves to every level they render
};
#pragma pack(pop)
static_assert(sizeof(S_VXLGroupFields) == 26);

// One group of a resource. Kind 0 is a placeholder that keeps the group numbering intact.
class C_VXLGroupUnitCtrlCurve : public C_CUItem {
public:
    static constexpr int kUnknown = 0;
    static constexpr int kColorFlyer = 1;
    static constexpr int kColorEnvelop = 2;

    C_VXLGroupUnitCtrlCurve(uint32_t start, uint32_t end);
    virtual ~C_VXLGroupUnitCtrlCurve() = default;

    virtual int GetKind() const = 0;
    // A new group with the same fields, or null when this group cannot be copied.
    virtual C_VXLGroupUnitCtrlCurve* Clone() const = 0;
    virtual void SetStart(uint32_t start) { m_f.start = start; }
    virtual void SetEnd(uint32_t end) { m_f.end = end; }
    // Scales start and end with S(x) (colour kinds scale their points the same way).
    virtual void ScaleTime(double factor);
    virtual void SetStartPosition(uint32_t start) { m_f.start = start; }
    virtual void SetEndPosition(uint32_t end) { m_f.end = end; }

    uint32_t GetStart() const { return m_f.start; }
    uint32_t GetEnd() const { return m_f.end; }
    bool IsInverted() const { return m_f.inverted != 0; }
    int GetPinCount() const { return m_f.pinCount; }
    // The pin at an entry of the pin list, or 0 outside the list.
    uint8_t GetPin(int i) const { return i >= 0 && i < 16 ? m_f.pins[i] : 0; }

protected:
    S_VXLGroupFields m_f{};
};

class C_VXLGroupUnknownCtrlCurve : public C_VXLGroupUnitCtrlCurve {
public:
    C_VXLGroupUnknownCtrlCurve(uint32_t start, uint32_t end);
    int GetKind() const override { return kUnknown; }
    C_VXLGroupUnitCtrlCurve* Clone() const override;
};

// A colour course: the points are held in position order as given; each point's colour is held
// (or faded into the next one's) until the next point.
class C_VXLGroupColorFlyerCtrlCurve : public C_VXLGroupUnitCtrlCurve {
public:
    C_VXLGroupColorFlyerCtrlCurve(uint8_t red, uint8_t green, uint8_t blue, uint32_t start, uint32_t end,
                                  const S_VXLColorPoint* points, uint32_t count, uint8_t inverted);

    int GetKind() const override { return kColorFlyer; }
    // A copy, or null for a group of fewer than two points.
    C_VXLGroupUnitCtrlCurve* Clone() const override;
    void ScaleTime(double factor) override;
    // Maps the point positions from [a, b] onto [c, d] (first point to c, last to d). 0 without
    // change when either range has fewer than two samples, else 1.
    virtual int RescalePoints(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // Moves the course to begin at newStart, cut at limit: the point that passes the limit lands
    // on it with the colour interpolated there, later points go. 0 without change when newStart
    // is past limit - 1, else 1.
    virtual int MoveTo(uint32_t newStart, uint32_t limit);

    const std::vector<S_VXLColorPoint>& Points() const { return m_points; }
    uint32_t GetPointCount() const { return static_cast<uint32_t>(m_points.size()); }
    // Replaces the points (the colour mixer converts colours in place this way).
    void SetPoints(std::vector<S_VXLColorPoint> points) { m_points = std::move(points); }

protected:
    std::vector<S_VXLColorPoint> m_points;
};

// The same course, used by colour-envelope curves as a level map over sound amplitude.
class C_VXLGroupColorEnvelopCtrlCurve : public C_VXLGroupColorFlyerCtrlCurve {
public:
    using C_VXLGroupColorFlyerCtrlCurve::C_VXLGroupColorFlyerCtrlCurve;

    int GetKind() const override { return kColorEnvelop; }
    C_VXLGroupUnitCtrlCurve* Clone() const override;
    // Moves the course to begin at newStart; when the end is cut at limit the points are
    // compressed in proportion. 0 when newStart is past limit - 1, else 1.
    int MoveTo(uint32_t newStart, uint32_t limit) override;
};

// The group list that colour unit curves index into.
using VXLGroupVector = std::vector<C_VXLGroupUnitCtrlCurve*>;

// All colour groups of one resource; owns them.
class C_VXLGroupPinCtrlCurve : public C_CUList<C_VXLGroupUnitCtrlCurve, C_VXLGroupUnitCtrlCurve, 1> {
public:
    // Empties the list and takes the sound's last sample index (-1 without a sound). 0.
    int Attach(I_WavData* source);
    // Appends a placeholder group; 0, or 1 when it cannot be made.
    int AddPlaceholderGroup(uint32_t start, uint32_t end);
    // Appends a colour group over the pins (low bytes of the arguments) with a copy of the
    // points; the new group, or null.
    C_VXLGroupColorFlyerCtrlCurve* AddColorFlyerGroup(uint32_t red, uint32_t green, uint32_t blue, uint32_t start,
                                                      uint32_t end, const S_VXLColorPoint* points, uint32_t count,
                                                      uint8_t inverted);
    C_VXLGroupColorEnvelopCtrlCurve* AddColorEnvelopGroup(uint32_t red, uint32_t green, uint32_t blue, uint32_t start,
                                                          uint32_t end, const S_VXLColorPoint* points, uint32_t count,
                                                          uint8_t inverted);

    int32_t GetLastSampleIndex() const { return m_lastSample; }
    // The groups in list order, as the colour unit curves look them up by index.
    const VXLGroupVector* GetGroupVector() const { return &m_items; }

private:
    int32_t m_lastSample = -1;
};
