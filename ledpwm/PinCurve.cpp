/*
 * Builds the unit curves of one pin, keeps them in the pin's list and renders them into the pin's
 * level buffer. Each creator checks the span against the sample count set by Attach, allocates the
 * curve through Make and hands it to Finish or Insert, which delete a refused curve and append an
 * accepted one. Attach must run first: until it succeeds the sample count is 0, so SpanInside
 * refuses every span and Levels answers null. RenderAll zeroes the buffer and renders the list in
 * order, with one presentation refresh at the end.
 */
#include "ledpwm/PinCurve.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Turns only an allocation failure into null, so the creators can report it as a refusal; any
// other exception from a constructor still propagates.
template <class T, class... Args>
T* Make(Args&&... args) {
    try {
        return new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The points of a spline, polyline or image must reach from at or before start to at or after end.
bool PointsCover(const tagVXLCurveCtrlPoint* points, uint16_t count, uint32_t start, uint32_t end) {
    // The && chain stops on a null pointer or a count of 0 before points[count - 1] is read.
    // Example: points at 0 and 99 cover the span 10..90, while a first point at 20 does not.
    return points && count > 0 && vxl::PointPos(points[0]) <= start && vxl::PointPos(points[count - 1]) >= end;
}

}  // namespace

// Null from Make passes straight through. Insert deletes a curve it refuses, so on a nonzero
// result the pointer is gone and null is answered instead.
C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::Finish(C_VXLUnitCtrlCurve* curve, bool inverted) {
    if (!curve) return nullptr;
    curve->SetInverted(inverted);
    return Insert(curve) == 0 ? curve : nullptr;
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateLevel(uint32_t start, uint32_t end, uint8_t level, bool inverted) {
    // Example: with a 100-sample sound, the span 0..99 is accepted and an end of 100 is refused.
    if (!SpanInside(start, end)) return nullptr;
    return Finish(Make<C_VXLLevelCtrlCurve>(start, end, level), inverted);
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateRamp(uint32_t start, uint32_t end, uint32_t minLength,
                                                     uint8_t startLevel, uint8_t endLevel, bool inverted) {
    // Example: start 10, end 19 and minLength 10 give 9, which is below 10, so the ramp is
    // refused.
    if (!SpanInside(start, end) || end - start < minLength) return nullptr;
    return Finish(Make<C_VXLRampCtrlCurve>(start, end, startLevel, endLevel), inverted);
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateFlash(uint32_t start, uint32_t end, uint32_t phase, uint32_t sampleRate,
                                                      uint16_t freqInt, uint32_t duty, uint8_t onLevel,
                                                      uint8_t offLevel, uint16_t freqFrac, uint8_t fracDigits,
                                                      bool inverted) {
    // The check runs on the truncated value: a duty of 356 (0x164) keeps the low byte 100 and is
    // accepted.
    uint8_t duty8 = static_cast<uint8_t>(duty);
    if (!SpanInside(start, end) || duty8 > 100) return nullptr;
    return Finish(Make<C_VXLFlashCtrlCurve>(start, end, phase, sampleRate, freqInt, duty8, onLevel, offLevel, freqFrac,
                                            fracDigits),
                  inverted);
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateSine(uint32_t start, uint32_t end, uint32_t phase, uint32_t sampleRate,
                                                     uint8_t high, uint8_t low, uint16_t freqInt, uint16_t freqFrac,
                                                     uint8_t fracDigits, bool inverted) {
    if (!SpanInside(start, end)) return nullptr;
    return Finish(Make<C_VXLSineCtrlCurve>(start, end, phase, sampleRate, high, low, freqInt, freqFrac, fracDigits),
                  inverted);
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateTriangle(uint32_t start, uint32_t end, uint32_t phase, uint32_t peak,
                                                         uint32_t sampleRate, uint8_t high, uint8_t low,
                                                         uint16_t freqInt, uint16_t freqFrac, uint8_t fracDigits,
                                                         bool inverted) {
    if (!SpanInside(start, end)) return nullptr;
    return Finish(
        Make<C_VXLTriangleCtrlCurve>(start, end, phase, peak, sampleRate, high, low, freqInt, freqFrac, fracDigits),
        inverted);
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateSpline(uint32_t start, uint32_t end, uint32_t phase,
                                                       const tagVXLCurveCtrlPoint* points, uint16_t count,
                                                       bool inverted) {
    // Two points are required here, while the image creator accepts a single covering point.
    if (!SpanInside(start, end) || count < 2 || !PointsCover(points, count, start, end)) return nullptr;
    return Finish(Make<C_VXLSplineCtrlCurve>(start, end, phase, points, count), inverted);
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreatePolyline(uint32_t start, uint32_t end, uint32_t phase,
                                                         const tagVXLCurveCtrlPoint* points, uint16_t count,
                                                         bool inverted) {
    if (!SpanInside(start, end) || count < 2 || !PointsCover(points, count, start, end)) return nullptr;
    return Finish(Make<C_VXLPolylineCtrlCurve>(start, end, phase, points, count), inverted);
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateImage(uint32_t start, uint32_t end, const tagVXLCurveCtrlPoint* points,
                                                      uint16_t count) {
    if (!SpanInside(start, end) || !PointsCover(points, count, start, end)) return nullptr;
    // The image starts empty and is filled point by point. It takes no inverted flag, so it goes
    // to Insert directly rather than through Finish.
    auto* curve = Make<C_VXLNewImageCtrlCurve>(start, end);
    if (!curve) return nullptr;
    try {
        for (uint16_t i = 0; i < count; ++i) curve->AddPoint(vxl::PointPos(points[i]), points[i].y);
    } catch (const std::bad_alloc&) {
        // AddPoint can run out of memory partway through; the half-built curve is not in the list
        // yet, so it is deleted here.
        delete curve;
        return nullptr;
    }
    return Insert(curve) == 0 ? curve : nullptr;
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateEnvelop(uint32_t start, uint32_t end, uint32_t, uint16_t window,
                                                        const int16_t* samples, bool inverted, uint32_t transferCount,
                                                        const tagVXLCurveCtrlPoint* transfer) {
    if (!SpanInside(start, end)) return nullptr;
    return Finish(Make<C_VXLEnvelopCtrlCurve>(start, end, window, samples, transferCount, transfer), inverted);
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateColorFlyer(uint32_t start, uint32_t end, uint32_t, uint8_t colorPin,
                                                           uint32_t groupIndex, const VXLGroupVector* groups) {
    if (!SpanInside(start, end)) return nullptr;
    auto* curve = Make<C_VXLColorFlyerCtrlCurve>(start, end, colorPin, groupIndex, groups);
    // The short-circuit keeps a null from Make away from Insert. Colour curves get no inverted
    // flag.
    return curve && Insert(curve) == 0 ? curve : nullptr;
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateColorEnvelop(uint32_t start, uint32_t end, uint32_t, uint8_t colorPin,
                                                             uint32_t groupIndex, const VXLGroupVector* groups,
                                                             const int16_t* samples) {
    if (!SpanInside(start, end)) return nullptr;
    auto* curve = Make<C_VXLColorEnvelopCtrlCurve>(start, end, colorPin, groupIndex, groups, samples);
    return curve && Insert(curve) == 0 ? curve : nullptr;
}

C_VXLUnitCtrlCurve* C_VXLPwmPinCtrlCurve::CreateEnergy(uint32_t start, uint32_t end, uint16_t window, uint8_t quiet,
                                                       uint8_t loud, uint16_t threshold, bool inverted,
                                                       const int16_t* samples) {
    if (!SpanInside(start, end)) return nullptr;
    return Finish(Make<C_VXLEnergyCtrlCurve>(start, end, window, quiet, loud, threshold, samples), inverted);
}

// Ownership passes to the list only on 0. On 2 (null or invalid) and on 1 (the list could not
// grow) the curve is already deleted, so the caller must drop its pointer.
int C_VXLPwmPinCtrlCurve::Insert(C_VXLUnitCtrlCurve* curve) {
    if (!curve) return 2;
    if (!curve->IsValid()) {
        delete curve;
        return 2;
    }
    try {
        Add(curve);
    } catch (const std::bad_alloc&) {
        delete curve;
        return 1;
    }
    return 0;
}

int C_VXLPwmPinCtrlCurve::Attach(I_WavData* source, bool withBase) {
    // The reset runs before any check. A failure before the buffer exists therefore leaves an
    // empty list with sample count 0, and every creator refuses until a later Attach succeeds.
    RemoveAll();
    m_recordFlag = m_loadTag = m_pinColor = 0;
    m_hasRecord = false;
    m_sampleCount = 0;
    I_WavInfo* info = source ? source->GetWavInfo() : nullptr;
    uint32_t n = info ? info->GetSampleCount() : 0;
    if (n == 0) return 7;
    // The limit keeps n * 2 within 32 bits: n = 0x80000000 would wrap the byte size to 0.
    if (n > 0x7FFFFFFFu) return 1;
    m_levels.SetFormat(info->GetSampleRate(), n * 2, 1, 16, 16, 1);
    if (!m_levels.AllocateData(n * 2)) return 1;
    // The count is set only after allocation succeeds, so Levels and SpanInside never see a buffer
    // that does not exist.
    m_sampleCount = n;
    // A nonzero code from the presentation is passed up unchanged.
    if (int r = m_presentation.Attach(&m_levels)) return r;
    // For a 1000-sample sound the base curve spans 0..999.
    if (withBase && !CreateLevel(0, n - 1, 0, false)) return 1;
    return 0;
}

void C_VXLPwmPinCtrlCurve::RenderCurve(C_VXLUnitCtrlCurve* curve, bool notify) {
    // If GetStart is below m_sampleCount, the count is nonzero, so Levels is non-null when Render
    // is reached. Example: with 100 samples, a curve ending at 100 is skipped.
    if (!curve || curve->GetEnd() >= m_sampleCount || curve->GetStart() >= m_sampleCount) return;
    curve->Render(Levels() + curve->GetStart());
    if (notify) m_presentation.Refresh();
}

void C_VXLPwmPinCtrlCurve::RenderAll() {
    uint16_t* levels = Levels();
    if (!levels) return;
    // Curves write only their own spans, so samples outside every curve must be zeroed first to
    // stay at level 0.
    std::fill_n(levels, m_sampleCount, uint16_t{0});
    for (C_VXLUnitCtrlCurve* curve : m_items) RenderCurve(curve, false);
    m_presentation.Refresh();
}

C_VXLColorFlyerCtrlCurve* C_VXLPwmPinCtrlCurve::FindColorCurve(uint32_t groupIndex) {
    for (C_VXLUnitCtrlCurve* curve : m_items) {
        int kind = curve->GetKind();
        // The downcast below is made only for these two colour kinds.
        if (kind != C_VXLUnitCtrlCurve::kColorFlyer && kind != C_VXLUnitCtrlCurve::kColorEnvelop) continue;
        auto* colour = static_cast<C_VXLColorFlyerCtrlCurve*>(curve);
        if (colour->GetGroupIndex() == groupIndex) return colour;
    }
    return nullptr;
}
