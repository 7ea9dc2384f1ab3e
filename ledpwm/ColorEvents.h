// C_VXLColorEventBuilder (colour events).
//
// Colour events: a sound's action events that name one of the pin map's event colours drive
// coloured LEDs. The builder turns them into level, ramp and colour-flyer curves on the curve
// agent's pin curves, renders them, and removes every event it consumed from the sound, so that
// only the other events reach the output as action events.
//
//   C_VXLColorEventBuilder builder(agent, sound.GetActionEventMgr(), pinMap, rate, samples - 1);
//   builder.Run();
#pragma once

#include <cstdint>
#include <vector>

#include "audio/model/ActionEvent.h"
#include "interfaces/ModuleStatInfo.h"
#include "ledpwm/CurveAgent.h"
#include "ledpwm/WizardInfo.h"

// One RGB LED named by a curve-map event colour.
struct S_ColorCurveMapEntry {
    uint32_t pins;            // bytes 0, 1, 2: 1-based red, green and blue pin numbers
    int32_t index;            // the event colour that supplied it
    int32_t active;           // 1 active, 0 inactive (holds its last colour)
    uint32_t previousColour;  // the colour in which its last span ended
};

// What one bound key (a colour LED or a level pin) has reached, so that a fade cut short by the
// next group of events goes on from where it stopped.
struct S_ColorEventState {
    int32_t type;     // 1 colour, 5 level
    int32_t key;      // colour: packed 1-based pins; level: 1-based pin number
    uint32_t end;     // sample position up to which curves are built
    float remaining;  // fade time (seconds) still to run from end
    int32_t currentLevel;
    int32_t targetLevel;
    uint32_t currentColour;
    uint32_t targetColour;
};

class C_VXLColorEventBuilder {
public:
    // None of the objects is owned; they must outlive the builder.
    C_VXLColorEventBuilder(C_VXLCtrlCurveAgent* agent, I_ActionEventMgr* events, I_VexilonPinMapInfoMgr* pinMap,
                           uint32_t sampleRate, uint32_t lastSamplePos);

    // Builds and renders the curves of every colour event and removes the consumed events from
    // the sound. Always 1: a curve the agent refuses (outside the sound, too short, a pin above
    // 31) is skipped.
    int Run();

private:
    struct RunData;
    using Group = std::vector<I_ActionEvent*>;

    void ProcessGroup(RunData& run, const Group& group, uint32_t p, uint32_t q);
    void InterpretGroup(RunData& run, const Group& group);
    void AddCurveMap(RunData& run, int n);
    void ApplyCurveMaps(RunData& run, uint32_t p, uint32_t q);
    void ApplyBoundPins(RunData& run, uint32_t p, uint32_t q, const Group& group);
    void ApplyPinColor(RunData& run, uint32_t p, uint32_t q, uint32_t colour, uint32_t key, float speed);
    void ApplyPinLevel(RunData& run, uint32_t p, uint32_t q, int32_t level, int32_t pin, float speed);
    // A colour-flyer group over the key's three pins from the fade's two points, rendered on
    // red, green and blue in that order.
    void ColorGroup(uint32_t pins, uint32_t s, uint32_t e, const S_ColorFade& fade);
    // Fade length in samples: trunc(speed x rate).
    uint32_t FadeSamples(float speed) const;

    C_VXLCtrlCurveAgent* m_agent;
    I_ActionEventMgr* m_events;
    I_VexilonPinMapInfoMgr* m_pinMap;
    uint32_t m_sampleRate;
    uint32_t m_lastSamplePos;
    std::vector<int32_t> m_removals;
};
