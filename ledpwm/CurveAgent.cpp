/*
 * Keeps one pin curve per PWM pin and a shared list of group curves, and creates, renders and
 * moves curves by 0-based pin index. Each creator first rejects a pin at or above kPinCount, and
 * Drawn marks a pin whenever its pin curve hands back a curve. A colour group ties three pin
 * curves to one group entry: CreateColorGroup adds the group first and gives each pin's
 * colour-flyer curve that group's index in the group vector, and FindColorGroupPins and
 * MoveColorGroup use that index to get from a curve back to its group. Reset attaches the pins and
 * the groups to the presentation's sound.
 */
#include "ledpwm/CurveAgent.h"

#include <algorithm>

// The destructor drops every group and pin curve, as ClearCurves does.
C_VXLCtrlCurveAgent::~C_VXLCtrlCurveAgent() { ClearCurves(); }

// Stops at the first pin whose Attach returns non-zero and passes that result on; later pins and
// the groups are then left unattached. Returns 0 when every pin attaches.
int C_VXLCtrlCurveAgent::Reset(int withBase) {
    I_WavData* sound = m_presentation.GetWavData();
    for (C_VXLPwmPinCtrlCurve& pin : m_pins)
        if (int r = pin.Attach(sound, withBase != 0)) return r;
    m_groups.Attach(sound);
    return 0;
}

void C_VXLCtrlCurveAgent::ClearCurves() {
    m_groups.RemoveAll();
    for (C_VXLPwmPinCtrlCurve& pin : m_pins) pin.RemoveAll();
}

// The caller must already have checked that pin is below kPinCount.
C_VXLUnitCtrlCurve* C_VXLCtrlCurveAgent::Drawn(uint32_t pin, C_VXLUnitCtrlCurve* curve) {
    if (curve) m_pins[pin].MarkDrawn();
    return curve;
}

bool C_VXLCtrlCurveAgent::HasCurves(uint32_t pin) { return pin < kPinCount && m_pins[pin].HasCurves(); }

C_VXLUnitCtrlCurve* C_VXLCtrlCurveAgent::CreateLevelCurve(uint32_t pin, uint32_t start, uint32_t end, uint8_t level,
                                                          bool inverted) {
    if (pin >= kPinCount) return nullptr;
    return Drawn(pin, m_pins[pin].CreateLevel(start, end, level, inverted));
}

C_VXLUnitCtrlCurve* C_VXLCtrlCurveAgent::CreateRampCurve(uint32_t pin, uint32_t start, uint32_t end, uint32_t minLength,
                                                         uint8_t startLevel, uint8_t endLevel, bool inverted) {
    if (pin >= kPinCount) return nullptr;
    return Drawn(pin, m_pins[pin].CreateRamp(start, end, minLength, startLevel, endLevel, inverted));
}

C_VXLGroupColorFlyerCtrlCurve* C_VXLCtrlCurveAgent::CreateColorGroup(C_VXLUnitCtrlCurve* out[3], uint32_t red,
                                                                     uint32_t green, uint32_t blue, uint32_t start,
                                                                     uint32_t end, uint32_t phase,
                                                                     const S_VXLColorPoint* points, uint32_t count,
                                                                     uint8_t inverted) {
    C_VXLGroupColorFlyerCtrlCurve* group =
        m_groups.AddColorFlyerGroup(red, green, blue, start, end, points, count, inverted);
    if (!group) return nullptr;
    // The new group is taken as the last entry of the group vector; the pin curves store this
    // index to find it again.
    const uint32_t index = static_cast<uint32_t>(m_groups.GetCount() - 1);
    const uint32_t pins[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        C_VXLUnitCtrlCurve* curve = nullptr;
        // A pin out of range gets no curve and a null in out, but the group stays added.
        if (pins[i] < kPinCount)
            curve = Drawn(pins[i], m_pins[pins[i]].CreateColorFlyer(start, end, phase, static_cast<uint8_t>(pins[i]),
                                                                    index, m_groups.GetGroupVector()));
        if (out) out[i] = curve;
    }
    return group;
}

int32_t C_VXLCtrlCurveAgent::GetPinRecordFlag(uint32_t pin) {
    // 2 is the result for a pin out of range, as in SetPinColor.
    return pin < kPinCount ? m_pins[pin].GetRecordFlag() : 2;
}

int C_VXLCtrlCurveAgent::SetPinColor(uint32_t pin, int32_t colour) {
    if (pin >= kPinCount) return 2;
    m_pins[pin].SetPinColor(colour);
    return 0;
}

void C_VXLCtrlCurveAgent::RenderPinCurve(uint32_t pin, C_VXLUnitCtrlCurve* curve) {
    if (pin < kPinCount) m_pins[pin].RenderCurve(curve, true);
}

int C_VXLCtrlCurveAgent::FindColorGroupPins(C_VXLColorFlyerCtrlCurve* curve, uint32_t* groupIndex,
                                            C_VXLPwmPinCtrlCurve* pins[3], C_VXLColorFlyerCtrlCurve* curves[3]) {
    if (!curve) return 2;
    const uint32_t index = curve->GetGroupIndex();
    if (groupIndex) *groupIndex = index;
    const VXLGroupVector& groups = *m_groups.GetGroupVector();
    // The group must have exactly three pins, and each of those pins must hold a colour curve for
    // this index. The outputs are written only when all three are found, so a failing call leaves
    // them untouched.
    if (index >= groups.size() || !groups[index] || groups[index]->GetPinCount() != 3) return 2;
    C_VXLPwmPinCtrlCurve* found[3] = {};
    C_VXLColorFlyerCtrlCurve* colour[3] = {};
    for (int i = 0; i < 3; ++i) {
        found[i] = GetPinCurve(groups[index]->GetPin(i));
        if (!found[i] || !(colour[i] = found[i]->FindColorCurve(index))) return 2;
    }
    for (int i = 0; i < 3; ++i) {
        if (pins) pins[i] = found[i];
        if (curves) curves[i] = colour[i];
    }
    return 0;
}

int C_VXLCtrlCurveAgent::MoveColorGroup(C_VXLColorFlyerCtrlCurve* curve, uint32_t newStart, uint32_t newEnd) {
    // Both new positions must lie inside the sound. An unchanged span returns 0 without searching.
    if (!curve || newStart >= SampleCount() || newEnd >= SampleCount()) return 2;
    if (newStart == curve->GetStart() && newEnd == curve->GetEnd()) return 0;
    uint32_t index = 0;
    C_VXLColorFlyerCtrlCurve* curves[3] = {};
    if (FindColorGroupPins(curve, &index, nullptr, curves)) return 2;
    C_VXLGroupUnitCtrlCurve* group = (*m_groups.GetGroupVector())[index];
    const uint32_t oldStart = group->GetStart(), oldEnd = group->GetEnd();
    for (C_VXLColorFlyerCtrlCurve* c : curves) {
        c->SetStartPosition(newStart);
        c->SetEndPosition(newEnd);
    }
    group->SetStartPosition(newStart);
    group->SetEndPosition(newEnd);
    // For colour kinds, the points are rescaled from the old span onto the new one.
    const int kind = group->GetKind();
    if (kind == C_VXLGroupUnitCtrlCurve::kColorFlyer || kind == C_VXLGroupUnitCtrlCurve::kColorEnvelop)
        static_cast<C_VXLGroupColorFlyerCtrlCurve*>(group)->RescalePoints(oldStart, oldEnd, newStart, newEnd);
    return 0;
}

// When only one edge moves, it is kept at least 2 samples from the other. Example: start 100, end
// 200 and deltaStart 150 give start = min(250, 198) = 198. When both edges move, no gap is kept.
int C_VXLCtrlCurveAgent::ShiftCurve(int32_t deltaStart, int32_t deltaEnd, C_VXLColorFlyerCtrlCurve* curve) {
    if (deltaStart == 0 && deltaEnd == 0) return 0;
    if (!curve) return 2;
    int64_t start = curve->GetStart(), end = curve->GetEnd();
    if (deltaEnd == 0) {
        start = std::min(start + deltaStart, end - 2);
    } else if (deltaStart == 0) {
        end = std::max(end + deltaEnd, start + 2);
    } else {
        start += deltaStart;
        end += deltaEnd;
    }
    // A negative start becomes 0, and end is clamped to the last sample. MoveColorGroup then
    // rejects whatever is still out of range.
    if (start < 1) start = 0;
    end = std::min<int64_t>(end, static_cast<int64_t>(SampleCount()) - 1);
    if (end < 0 || start >= static_cast<int64_t>(SampleCount())) return 2;
    return MoveColorGroup(curve, static_cast<uint32_t>(start), static_cast<uint32_t>(end));
}
