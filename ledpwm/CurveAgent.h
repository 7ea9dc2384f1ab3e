// C_VXLCtrlCurveAgent (the curve agent).
//
// The curve agent: all light curves of one light-curve resource, one pin curve for each of the
// 32 output pins and the group pin curve with the colour groups. It fills them from the "WIOD"
// payload (layout in CurveDataReader.cpp) and lets the event generation and colour mixing read
// and extend them.
//
//   C_VXLWaveformPresentationData presentation;
//   presentation.Attach(sound);
//   C_VXLCtrlCurveAgent agent(presentation);
//   agent.Reset(1);                                              // a level-0 base curve per pin
//   C_VXLInfoFile(agent, presentation).LoadChunkData(chunk, length, 0, 1.0);
//   const uint16_t* levels = agent.GetPinCurve(3)->GetLevels();
#pragma once

#include <string>

#include <cstdint>

#include "ledpwm/GroupCurve.h"
#include "ledpwm/PinCurve.h"
#include "ledpwm/WaveformPresentation.h"

class C_VXLCtrlCurveAgent {
public:
    static constexpr uint32_t kPinCount = 32;

    explicit C_VXLCtrlCurveAgent(C_VXLWaveformPresentationData& presentation) : m_presentation(presentation) {}
    virtual ~C_VXLCtrlCurveAgent();
    C_VXLCtrlCurveAgent(const C_VXLCtrlCurveAgent&) = delete;
    C_VXLCtrlCurveAgent& operator=(const C_VXLCtrlCurveAgent&) = delete;

    // Gives the three colour curves of the curve's group and the group itself the bounds
    // [newStart, newEnd] and rescales the group's colour points onto them. 2 for a null curve, a
    // bound at or past the sound's end or a group whose three colour curves cannot be found;
    // else 0.
    virtual int MoveColorGroup(C_VXLColorFlyerCtrlCurve* curve, uint32_t newStart, uint32_t newEnd);
    // Moves the start and/or end of a colour curve's group by the deltas (a lone delta keeps the
    // span at least 2 samples long), limited to the sound; then MoveColorGroup.
    virtual int ShiftCurve(int32_t deltaStart, int32_t deltaEnd, C_VXLColorFlyerCtrlCurve* curve);

    // Reads the group and pin records of a deciphered "WIOD" payload of length bytes into the
    // curves (attached before by Reset) and renders every pin that got curves. 0, or 1 when a
    // curve cannot be created. A record or offset outside the payload shows "Detect file data
    // position abnormal." and ends the pin records (result 0, the curves read so far stay).
    int ParseCurveData(const uint8_t* payload, int tag, int scaleFlag, double scale, uint32_t length);
    // Attaches every pin curve to the bound sound (withBase: a level-0 curve over all of it) and
    // then the group pin curve. The first non-zero pin result (7 without samples, 1 without
    // memory), else 0.
    int Reset(int withBase);
    // Empties the group list and the curves of all pins.
    void ClearCurves();
    bool HasCurves(uint32_t pin);

    // Forwards to the pin's creators; null for pin > 31 or when the creator refuses. A pin drawn
    // on here converts even without a "WIOD" record (unless its record excludes it).
    C_VXLUnitCtrlCurve* CreateLevelCurve(uint32_t pin, uint32_t start, uint32_t end, uint8_t level, bool inverted);
    C_VXLUnitCtrlCurve* CreateRampCurve(uint32_t pin, uint32_t start, uint32_t end, uint32_t minLength,
                                        uint8_t startLevel, uint8_t endLevel, bool inverted);
    // Adds a colour-flyer group over the three pins and a colour-flyer curve for it on each pin
    // (out[0..2], null for a pin > 31 or a refused curve). The group, or null when it cannot be added.
    C_VXLGroupColorFlyerCtrlCurve* CreateColorGroup(C_VXLUnitCtrlCurve* out[3], uint32_t red, uint32_t green,
                                                    uint32_t blue, uint32_t start, uint32_t end, uint32_t phase,
                                                    const S_VXLColorPoint* points, uint32_t count, uint8_t inverted);

    // The pin's record flag (1 when its record's bit 7 was clear); 2 for pin > 31.
    int32_t GetPinRecordFlag(uint32_t pin);
    // Stores the pin's 24-bit colour. 2 for pin > 31, else 0.
    int SetPinColor(uint32_t pin, int32_t colour);
    void RenderPinCurve(uint32_t pin, C_VXLUnitCtrlCurve* curve);
    // The group of a colour curve with its red, green and blue pin curves and their colour curves
    // for that group. 2 for a null curve, a group that is missing or not of three pins, or a pin
    // without its colour curve; else 0.
    int FindColorGroupPins(C_VXLColorFlyerCtrlCurve* curve, uint32_t* groupIndex, C_VXLPwmPinCtrlCurve* pins[3],
                           C_VXLColorFlyerCtrlCurve* curves[3]);

    // The pin curve of an output pin, null for pin > 31.
    C_VXLPwmPinCtrlCurve* GetPinCurve(uint32_t pin) { return pin < kPinCount ? &m_pins[pin] : nullptr; }
    C_VXLGroupPinCtrlCurve& GetGroupCurve() { return m_groups; }
    C_VXLWaveformPresentationData& GetPresentation() { return m_presentation; }

    // The curve record the curve rules refused in the last payload read (the one that made
    // ParseCurveData answer 1), with its pin, place and kind and what is wrong with it; "" when
    // none was refused.
    const std::string& GetRefusedRecord() const { return m_refusedRecord; }

    // Header values of the last payload read.
    uint8_t GetPinRecordCount() const { return m_pinRecordCount; }
    uint16_t GetGroupRecordCount() const { return m_groupRecordCount; }
    uint32_t GetPinTableOffset() const { return m_pinTableOffset; }
    uint32_t GetHeaderValue14() const { return m_headerValue14; }
    uint32_t GetGroupOffset() const { return m_groupOffset; }
    uint8_t GetHeaderByte30() const { return m_headerByte30; }
    uint8_t GetHeaderByte31() const { return m_headerByte31; }

private:
    class Reader;
    friend class Reader;

    // Samples of the bound sound (0 without one).
    uint32_t SampleCount() const { return m_presentation.GetSampleCount(); }
    // Marks the pin as drawn on when the curve was made; answers the curve.
    C_VXLUnitCtrlCurve* Drawn(uint32_t pin, C_VXLUnitCtrlCurve* curve);

    uint8_t m_pinRecordCount = 0;
    uint16_t m_groupRecordCount = 0;
    uint32_t m_pinTableOffset = 0;
    uint32_t m_headerValue14 = 0;
    uint32_t m_groupOffset = 0;
    C_CUList<C_VXLUnitCtrlCurve, C_VXLUnitCtrlCurve, 1> m_unitCurves;            // kept empty by the converter
    C_CUList<C_VXLGroupUnitCtrlCurve, C_VXLGroupUnitCtrlCurve, 1> m_groupUnits;  // kept empty by the converter
    C_VXLWaveformPresentationData& m_presentation;
    C_VXLGroupPinCtrlCurve m_groups;
    C_VXLPwmPinCtrlCurve m_pins[kPinCount];
    uint8_t m_headerByte30 = 0;
    uint8_t m_headerByte31 = 0;
    std::string m_refusedRecord;
};
