// C_VXLPwmPinCtrlCurve (pin curves).
//
// Pin curves: the time-ordered unit curves of one output pin and the pin's level buffer, one
// 16-bit level (0 to 255) per sample of the resource's sound, into which the curves are rendered.
// The event generation turns that buffer into PWM events.
//
//   C_VXLPwmPinCtrlCurve pin;
//   pin.Attach(sound, false);                    // buffer of the sound's length, all 0
//   pin.CreateRamp(0, 99, 0, 0, 255, false);     // null when refused
//   pin.RenderAll();
//   const uint16_t* levels = pin.GetLevels();
//
// Every creator refuses (null) a span that does not lie inside the sound, settings the kind
// cannot render, and a curve that is not valid (a span of fewer than two samples).
#pragma once

#include <cstdint>

#include "audio/model/WavData.h"
#include "common/CUList.h"
#include "ledpwm/GroupCurve.h"
#include "ledpwm/UnitCurve.h"
#include "ledpwm/WaveformPresentation.h"

class C_VXLPwmPinCtrlCurve : public C_CUList<C_VXLUnitCtrlCurve, C_VXLUnitCtrlCurve, 1> {
public:
    C_VXLPwmPinCtrlCurve() = default;
    ~C_VXLPwmPinCtrlCurve() override = default;

    virtual C_VXLUnitCtrlCurve* CreateLevel(uint32_t start, uint32_t end, uint8_t level, bool inverted);
    // Also refused when end - start is below minLength.
    virtual C_VXLUnitCtrlCurve* CreateRamp(uint32_t start, uint32_t end, uint32_t minLength, uint8_t startLevel,
                                           uint8_t endLevel, bool inverted);
    // Also refused when the duty (its low 8 bits) is above 100 percent.
    virtual C_VXLUnitCtrlCurve* CreateFlash(uint32_t start, uint32_t end, uint32_t phase, uint32_t sampleRate,
                                            uint16_t freqInt, uint32_t duty, uint8_t onLevel, uint8_t offLevel,
                                            uint16_t freqFrac, uint8_t fracDigits, bool inverted);
    virtual C_VXLUnitCtrlCurve* CreateSine(uint32_t start, uint32_t end, uint32_t phase, uint32_t sampleRate,
                                           uint8_t high, uint8_t low, uint16_t freqInt, uint16_t freqFrac,
                                           uint8_t fracDigits, bool inverted);
    virtual C_VXLUnitCtrlCurve* CreateTriangle(uint32_t start, uint32_t end, uint32_t phase, uint32_t peak,
                                               uint32_t sampleRate, uint8_t high, uint8_t low, uint16_t freqInt,
                                               uint16_t freqFrac, uint8_t fracDigits, bool inverted);
    // Also refused for fewer than 2 points, a first point after start or a last point before end.
    virtual C_VXLUnitCtrlCurve* CreateSpline(uint32_t start, uint32_t end, uint32_t phase,
                                             const tagVXLCurveCtrlPoint* points, uint16_t count, bool inverted);
    virtual C_VXLUnitCtrlCurve* CreatePolyline(uint32_t start, uint32_t end, uint32_t phase,
                                               const tagVXLCurveCtrlPoint* points, uint16_t count, bool inverted);
    // Also refused without points, with a first point after start or a last point before end.
    virtual C_VXLUnitCtrlCurve* CreateImage(uint32_t start, uint32_t end, const tagVXLCurveCtrlPoint* points,
                                            uint16_t count);
    // No transfer points give the identity map. The phase is not used.
    virtual C_VXLUnitCtrlCurve* CreateEnvelop(uint32_t start, uint32_t end, uint32_t phase, uint16_t window,
                                              const int16_t* samples, bool inverted, uint32_t transferCount,
                                              const tagVXLCurveCtrlPoint* transfer);
    virtual C_VXLUnitCtrlCurve* CreateColorFlyer(uint32_t start, uint32_t end, uint32_t phase, uint8_t colorPin,
                                                 uint32_t groupIndex, const VXLGroupVector* groups);
    virtual C_VXLUnitCtrlCurve* CreateColorEnvelop(uint32_t start, uint32_t end, uint32_t phase, uint8_t colorPin,
                                                   uint32_t groupIndex, const VXLGroupVector* groups,
                                                   const int16_t* samples);
    virtual C_VXLUnitCtrlCurve* CreateEnergy(uint32_t start, uint32_t end, uint16_t window, uint8_t quiet, uint8_t loud,
                                             uint16_t threshold, bool inverted, const int16_t* samples);

    // Appends a valid curve with the next id (0); deletes an invalid one (2). 2 for null.
    int Insert(C_VXLUnitCtrlCurve* curve);
    // Empties the list, clears the kept values and makes a zeroed level buffer of the source's
    // length and rate. 7 when the source has no samples, 1 without memory; withBase adds a
    // level-0 curve over the whole sound (1 when that fails).
    int Attach(I_WavData* source, bool withBase);
    // Renders one curve into the buffer at its start; a null curve or one reaching past the
    // sound is ignored.
    void RenderCurve(C_VXLUnitCtrlCurve* curve, bool notify);
    // Clears the buffer and renders every curve in list order (later curves win where they overlap).
    void RenderAll();
    // The first colour curve (kind 129 or 130) of a group, or null.
    C_VXLColorFlyerCtrlCurve* FindColorCurve(uint32_t groupIndex);

    bool HasCurves() { return GetCount() > 0; }
    uint32_t GetSampleCount() const { return m_sampleCount; }
    // The level buffer (null before a successful Attach).
    const uint16_t* GetLevels() { return Levels(); }
    C_WavData& GetLevelData() { return m_levels; }
    C_VXLWaveformPresentationData& GetPresentation() { return m_presentation; }

    int32_t GetRecordFlag() const { return m_recordFlag; }
    // Set by the pin's "WIOD" record.
    void SetRecordFlag(int32_t v) {
        m_recordFlag = v;
        m_hasRecord = true;
    }
    // A pin drawn on outside the "WIOD" records (colour events) converts unless a record of its
    // own excluded it.
    void MarkDrawn() {
        if (!m_hasRecord) m_recordFlag = 1;
    }
    int32_t GetLoadTag() const { return m_loadTag; }
    void SetLoadTag(int32_t v) { m_loadTag = v; }
    int32_t GetPinColor() const { return m_pinColor; }
    void SetPinColor(int32_t v) { m_pinColor = v; }

private:
    uint16_t* Levels() { return m_sampleCount ? reinterpret_cast<uint16_t*>(m_levels.GetSampleData()) : nullptr; }
    bool SpanInside(uint32_t start, uint32_t end) const { return start < m_sampleCount && end < m_sampleCount; }
    // Sets the flag, inserts, and answers the curve or null.
    C_VXLUnitCtrlCurve* Finish(C_VXLUnitCtrlCurve* curve, bool inverted);

    C_VXLWaveformPresentationData m_presentation;
    C_WavData m_levels;
    int32_t m_recordFlag = 0;
    bool m_hasRecord = false;
    int32_t m_loadTag = 0;
    int32_t m_pinColor = 0;
    uint32_t m_sampleCount = 0;
};
