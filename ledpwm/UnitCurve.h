// C_VXLUnitCtrlCurve and its kinds C_VXL*CtrlCurve (unit curves).
//
// Unit curves: one brightness course over a closed span [start, end] of a sound's samples.
// Render writes one level (0 to 255 in a 16-bit slot) per sample of the span, out[0] belonging to
// sample start; when the inverted flag is set every level v becomes 255 - v. A pin curve owns its
// unit curves and renders them into its level buffer, later ones over earlier ones.
//
//   C_VXLRampCtrlCurve ramp(0, 255, 0, 255);      // 256 samples rising from 0
//   std::vector<uint16_t> out(ramp.GetLength());
//   ramp.Render(out.data());                      // 0 rising to 254 (each step rounded)
//
// Kinds: 1 level, 2 flash, 3 ramp, 4 envelope, 5 spline, 6 polyline, 9 sine, 10 triangle,
// 11 free-drawn image, 12 energy, 129 colour flyer, 130 colour envelope. Curves that read the sound
// (envelope, energy, colour envelope) keep a pointer to its 16-bit samples, which must cover the
// span; the pin curve checks the span against its sound before it creates one.
#pragma once

#include <cstdint>
#include <vector>

#include "common/CUElementList.h"
#include "common/CUList.h"
#include "ledpwm/CurveTypes.h"
#include "ledpwm/GroupCurve.h"

class C_VXLUnitCtrlCurve : public C_CUItem {
public:
    static constexpr int kLevel = 1;
    static constexpr int kFlash = 2;
    static constexpr int kRamp = 3;
    static constexpr int kEnvelop = 4;
    static constexpr int kSpline = 5;
    static constexpr int kPolyline = 6;
    static constexpr int kSine = 9;
    static constexpr int kTriangle = 10;
    static constexpr int kImage = 11;
    static constexpr int kEnergy = 12;
    static constexpr int kColorFlyer = 129;
    static constexpr int kColorEnvelop = 130;

    C_VXLUnitCtrlCurve(uint32_t start, uint32_t end, uint32_t phase = 0) : m_start(start), m_end(end), m_phase(phase) {}
    virtual ~C_VXLUnitCtrlCurve() = default;

    virtual int GetKind() const = 0;
    // Writes GetLength() levels (some kinds write nothing when their settings describe no course).
    virtual void Render(uint16_t* out) = 0;
    // A new curve of the same kind with the same fields, phase and inverted flag; null without memory.
    virtual C_VXLUnitCtrlCurve* Clone() const = 0;
    // start < end and a span of at most 2147483647 samples.
    virtual bool IsValid() const;
    virtual void SetStart(uint32_t start) { m_start = start; }
    virtual void SetEnd(uint32_t end) { m_end = end; }
    // Scales the bounds with S(x) = trunc((x + 1) x f + 0.5 - 1), 0 when negative.
    virtual void ScaleTime(double factor);
    // The sound's rate (periodic kinds) or samples (kinds that read the sound).
    virtual void SetWaveInfo(uint32_t sampleRate, const int16_t* samples);
    virtual void SetStartPosition(uint32_t start) { m_start = start; }
    virtual void SetEndPosition(uint32_t end) { m_end = end; }
    virtual void SetPhase(uint32_t phase) { m_phase = phase; }
    // Moves the span to begin at newStart, keeping its length but ending at limit at the latest;
    // nothing happens unless newStart < limit.
    virtual void MoveTo(uint32_t newStart, uint32_t limit);
    virtual void SetInverted(bool inverted) { m_inverted = inverted ? 1 : 0; }

    uint32_t GetStart() const { return m_start; }
    uint32_t GetEnd() const { return m_end; }
    uint32_t GetPhase() const { return m_phase; }
    bool IsInverted() const { return m_inverted != 0; }
    // end - start + 1 when end > start, else 1.
    uint32_t GetLength() const { return m_end > m_start ? m_end - m_start + 1 : 1; }

protected:
    // The level as written: inverted when the flag is set.
    uint16_t Out(int v) const { return static_cast<uint16_t>(m_inverted ? 255 - v : v); }
    // The base move; answers whether the end was cut at the limit (false also when nothing moved).
    bool MoveSpan(uint32_t newStart, uint32_t limit, bool* moved);
    void CopyBaseTo(C_VXLUnitCtrlCurve& other) const;

    uint32_t m_start;
    uint32_t m_end;
    uint32_t m_phase;
    uint8_t m_inverted = 0;
};

class C_VXLLevelCtrlCurve : public C_VXLUnitCtrlCurve {
public:
    C_VXLLevelCtrlCurve(uint32_t start, uint32_t end, uint8_t level) : C_VXLUnitCtrlCurve(start, end), m_level(level) {}
    int GetKind() const override { return kLevel; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    uint8_t GetLevel() const { return m_level; }

private:
    uint8_t m_level;
};

// The frequency of the periodic kinds: integer part + fraction / 10^digits Hz.
struct S_VXLFrequency {
    uint16_t integer = 0;
    uint16_t fraction = 0;
    uint8_t digits = 0;
    // The period in whole samples at a rate; 0 when the frequency is not positive.
    uint32_t Period(uint32_t sampleRate) const;
};

class C_VXLFlashCtrlCurve : public C_VXLUnitCtrlCurve {
public:
    C_VXLFlashCtrlCurve(uint32_t start, uint32_t end, uint32_t phase, uint32_t sampleRate, uint16_t freqInt,
                        uint8_t duty, uint8_t onLevel, uint8_t offLevel, uint16_t freqFrac, uint8_t fracDigits);
    int GetKind() const override { return kFlash; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    void SetWaveInfo(uint32_t sampleRate, const int16_t*) override { m_sampleRate = sampleRate; }

private:
    uint32_t m_sampleRate;
    S_VXLFrequency m_freq;
    uint8_t m_duty;
    uint8_t m_onLevel;
    uint8_t m_offLevel;
};

class C_VXLRampCtrlCurve : public C_VXLUnitCtrlCurve {
public:
    C_VXLRampCtrlCurve(uint32_t start, uint32_t end, uint8_t startLevel, uint8_t endLevel)
        : C_VXLUnitCtrlCurve(start, end), m_startLevel(startLevel), m_endLevel(endLevel) {}
    int GetKind() const override { return kRamp; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    void SetStart(uint32_t start) override;
    void SetEnd(uint32_t end) override;
    void MoveTo(uint32_t newStart, uint32_t limit) override;
    uint8_t GetStartLevel() const { return m_startLevel; }
    uint8_t GetEndLevel() const { return m_endLevel; }

private:
    uint8_t m_startLevel;
    uint8_t m_endLevel;
};

// A course through control points (Catmull-Rom segments). The points must reach from at or
// before start to at or after end; samples of the span that they do not cover get level 0.
class C_VXLSplineCtrlCurve : public C_CUElementArray<tagVXLCurveCtrlPoint>, public C_VXLUnitCtrlCurve {
public:
    C_VXLSplineCtrlCurve(uint32_t start, uint32_t end, uint32_t phase, const tagVXLCurveCtrlPoint* points,
                         uint32_t count);
    ~C_VXLSplineCtrlCurve() override = default;

    // Empties the points, restarts their ids and appends count (taken as 16 bits) points; 1.
    virtual int SetPoints(const tagVXLCurveCtrlPoint* points, uint32_t count);
    // Maps the point positions from [a, b] onto [c, d]; 0 without change when either range has
    // fewer than two samples, else 1.
    virtual int RescalePoints(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

    int GetKind() const override { return kSpline; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    void ScaleTime(double factor) override;
    void MoveTo(uint32_t newStart, uint32_t limit) override;

    // The points in list order.
    std::vector<tagVXLCurveCtrlPoint> GetPoints() const;

protected:
    void ReplacePoints(const std::vector<tagVXLCurveCtrlPoint>& points);
};

// Straight segments between the control points.
class C_VXLPolylineCtrlCurve : public C_VXLSplineCtrlCurve {
public:
    using C_VXLSplineCtrlCurve::C_VXLSplineCtrlCurve;
    int GetKind() const override { return kPolyline; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
};

class C_VXLEnvelopCtrlCurve : public C_VXLUnitCtrlCurve {
public:
    // Without transfer points (count 0 or null) the map is the identity (0, 0)-(255, 255).
    C_VXLEnvelopCtrlCurve(uint32_t start, uint32_t end, uint16_t window, const int16_t* samples, uint32_t transferCount,
                          const tagVXLCurveCtrlPoint* transfer);
    int GetKind() const override { return kEnvelop; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    void SetWaveInfo(uint32_t, const int16_t* samples) override { m_samples = samples; }

private:
    const int16_t* m_samples;
    uint16_t m_window;
    std::vector<tagVXLCurveCtrlPoint> m_transfer;
};

class C_VXLSineCtrlCurve : public C_VXLUnitCtrlCurve {
public:
    C_VXLSineCtrlCurve(uint32_t start, uint32_t end, uint32_t phase, uint32_t sampleRate, uint8_t high, uint8_t low,
                       uint16_t freqInt, uint16_t freqFrac, uint8_t fracDigits);
    int GetKind() const override { return kSine; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    void SetWaveInfo(uint32_t sampleRate, const int16_t*) override { m_sampleRate = sampleRate; }

private:
    uint32_t m_sampleRate;
    uint8_t m_high;
    uint8_t m_low;
    S_VXLFrequency m_freq;
};

class C_VXLTriangleCtrlCurve : public C_VXLUnitCtrlCurve {
public:
    C_VXLTriangleCtrlCurve(uint32_t start, uint32_t end, uint32_t phase, uint32_t peak, uint32_t sampleRate,
                           uint8_t high, uint8_t low, uint16_t freqInt, uint16_t freqFrac, uint8_t fracDigits);
    int GetKind() const override { return kTriangle; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    void SetWaveInfo(uint32_t sampleRate, const int16_t*) override { m_sampleRate = sampleRate; }
    void MoveTo(uint32_t newStart, uint32_t limit) override;
    uint32_t GetPeak() const { return m_peak; }

private:
    uint32_t m_peak;
    uint32_t m_sampleRate;
    uint8_t m_high;
    uint8_t m_low;
    S_VXLFrequency m_freq;
};

// Free-drawn steps: each sample takes the level of the last listed point at or before it.
class C_VXLNewImageCtrlCurve : public C_VXLUnitCtrlCurve {
public:
    C_VXLNewImageCtrlCurve(uint32_t start, uint32_t end) : C_VXLUnitCtrlCurve(start, end) {}
    int GetKind() const override { return kImage; }
    // Samples that no point covers keep what out held.
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    void ScaleTime(double factor) override;
    void MoveTo(uint32_t newStart, uint32_t limit) override;
    // Appends a point at the end of the list.
    void AddPoint(uint32_t sample, uint8_t level);
    const std::vector<tagVXLCurveCtrlPoint>& Points() const { return m_points; }

private:
    std::vector<tagVXLCurveCtrlPoint> m_points;
};

// Loud or quiet by the share of samples around each sample that reach a threshold.
class C_VXLEnergyCtrlCurve : public C_VXLUnitCtrlCurve {
public:
    C_VXLEnergyCtrlCurve(uint32_t start, uint32_t end, uint16_t window, uint8_t quiet, uint8_t loud, uint16_t threshold,
                         const int16_t* samples);
    int GetKind() const override { return kEnergy; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    void SetWaveInfo(uint32_t, const int16_t* samples) override { m_samples = samples; }

private:
    uint16_t m_window;
    uint8_t m_quiet;
    uint8_t m_loud;
    uint16_t m_threshold;
    const int16_t* m_samples;
};

// One channel of a colour group's course; the group's inverted flag applies, not the curve's.
class C_VXLColorFlyerCtrlCurve : public C_VXLUnitCtrlCurve {
public:
    C_VXLColorFlyerCtrlCurve(uint32_t start, uint32_t end, uint8_t colorPin, uint32_t groupIndex,
                             const VXLGroupVector* groups);
    int GetKind() const override { return kColorFlyer; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    // Also needs the group list, the index inside it and a group at that index.
    bool IsValid() const override;
    uint32_t GetGroupIndex() const { return m_groupIndex; }
    uint8_t GetColorPin() const { return m_colorPin; }

protected:
    // The group at the index when it is of the kind, else null.
    const C_VXLGroupColorFlyerCtrlCurve* Group(int kind) const;
    // 0, 1 or 2: the place of the colour pin among the group's first three pins; 255 when absent.
    int ChannelIn(const C_VXLGroupColorFlyerCtrlCurve& group) const;

    uint8_t m_colorPin;
    uint32_t m_groupIndex;
    const VXLGroupVector* m_groups;
};

// Sound amplitude mapped through one channel of a colour group's course.
class C_VXLColorEnvelopCtrlCurve : public C_VXLColorFlyerCtrlCurve {
public:
    C_VXLColorEnvelopCtrlCurve(uint32_t start, uint32_t end, uint8_t colorPin, uint32_t groupIndex,
                               const VXLGroupVector* groups, const int16_t* samples);
    int GetKind() const override { return kColorEnvelop; }
    void Render(uint16_t* out) override;
    C_VXLUnitCtrlCurve* Clone() const override;
    void SetWaveInfo(uint32_t, const int16_t* samples) override { m_samples = samples; }

private:
    const int16_t* m_samples;
};

namespace vxl {

// Renders a spline through the points into the span [start, start + length - 1] of out; the
// envelope kinds build their courses through it. Positions outside the points' range get 0
// (255 when inverted).
void RenderSpline(const std::vector<tagVXLCurveCtrlPoint>& points, uint32_t start, uint32_t length, bool inverted,
                  uint16_t* out);

}  // namespace vxl
