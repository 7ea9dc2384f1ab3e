// Colour events. Events are taken in groups that share one sample position; each group is
// processed over the span up to the next group's position (the last one up to the sound's last
// sample). Consecutive spans share their boundary sample, and the later span renders after the
// earlier one, so it wins there.
#include "ledpwm/ColorEvents.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// Event-colour types.
constexpr int32_t kFixedColour = 1;
// A curve-set event names a list of other event colours; only the members whose own type is 3 are
// taken as LEDs.
constexpr int32_t kCurveSet = 2;
constexpr int32_t kCurveMap = 3;
constexpr int32_t kSpeed = 4;
constexpr int32_t kLevel = 5;

// The agent's index of a 1-based pin number, in 8 bits: pin 0 becomes 255, which the agent
// ignores.
uint32_t PinIndex(uint32_t pinNumber) { return static_cast<uint8_t>(pinNumber - 1); }

// Byte i of packed 1-based pins as an agent pin index.
uint32_t PackedPin(uint32_t pins, int i) { return PinIndex((pins >> (8 * i)) & 0xFF); }

}  // namespace

// State that carries over every group of one Run: the last shared fixed colour, the fade speed,
// the LEDs named by curve maps and one state per bound key. Each group is interpreted into it
// before its span is rendered.
struct C_VXLColorEventBuilder::RunData {
    uint32_t colour = 0;
    float speed = 0.0f;
    std::vector<S_ColorCurveMapEntry> curveMaps;
    std::vector<S_ColorEventState> states;

    // Linear search on (type, key); a key seen for the first time gets a zeroed state, so its
    // first fade starts from level 0 or colour 0. The reference points into the vector, so it is
    // only good until the next call that appends.
    S_ColorEventState& State(int32_t type, int32_t key) {
        for (S_ColorEventState& s : states)
            if (s.type == type && s.key == key) return s;
        states.push_back({type, key, 0, 0.0f, 0, 0, 0, 0});
        return states.back();
    }
};

C_VXLColorEventBuilder::C_VXLColorEventBuilder(C_VXLCtrlCurveAgent* agent, I_ActionEventMgr* events,
                                               I_VexilonPinMapInfoMgr* pinMap, uint32_t sampleRate,
                                               uint32_t lastSamplePos)
    : m_agent(agent), m_events(events), m_pinMap(pinMap), m_sampleRate(sampleRate), m_lastSamplePos(lastSamplePos) {}

int C_VXLColorEventBuilder::Run() {
    // Cleared so that a second Run removes only the events it consumed itself.
    m_removals.clear();
    if (!m_agent || !m_events || !m_pinMap) return 1;
    I_CUList<I_ActionEvent>* list = m_events->GetEventList();
    if (!list) return 1;

    RunData run;
    Group current, next;
    list->MoveFirst();
    // Example: events at 10, 10, 40 and 90. The two at 10 form current and 40 starts next. The
    // event at 90 flushes {10, 10} over [10, 40], moves {40} into current and starts next with 90.
    while (I_ActionEvent* event = list->GetNext()) {
        const uint32_t pos = event->GetSamplePos();
        if (current.empty() || pos == current.front()->GetSamplePos()) {
            current.push_back(event);
        } else if (next.empty() || pos == next.front()->GetSamplePos()) {
            next.push_back(event);
        } else {
            ProcessGroup(run, current, current.front()->GetSamplePos(), next.front()->GetSamplePos());
            current = std::move(next);
            next = {event};
        }
    }
    // At most two groups are still pending here. In the example, {40} renders over [40, 90] and
    // {90} over [90, m_lastSamplePos].
    if (!current.empty() && !next.empty()) {
        const uint32_t nextPos = next.front()->GetSamplePos();
        ProcessGroup(run, current, current.front()->GetSamplePos(), nextPos);
        ProcessGroup(run, next, nextPos, m_lastSamplePos);
    } else if (!current.empty()) {
        ProcessGroup(run, current, current.front()->GetSamplePos(), m_lastSamplePos);
    }

    // Events are removed only after the walk is over, so the list does not change under GetNext.
    // They go in reverse of the order in which they were consumed.
    for (auto it = m_removals.rbegin(); it != m_removals.rend(); ++it) m_events->RemoveEvent(*it);
    return 1;
}

// Interpretation comes first and always runs, so a group with an empty span still updates the
// colour, the speed and the curve maps for later groups.
void C_VXLColorEventBuilder::ProcessGroup(RunData& run, const Group& group, uint32_t p, uint32_t q) {
    InterpretGroup(run, group);
    // Events placed past the sound's last sample are consumed, but their span is empty: taken
    // unsigned, q - p would turn into a fade of billions of samples.
    if (p > q) return;
    ApplyCurveMaps(run, p, q);
    ApplyBoundPins(run, p, q, group);
}

void C_VXLColorEventBuilder::InterpretGroup(RunData& run, const Group& group) {
    for (I_ActionEvent* event : group) {
        const int n = event->GetMainIndex();
        int bound = 0;
        // Only the count is used here: a fixed colour with bound pins leaves the shared colour
        // alone and is applied to its own pins in ApplyBoundPins.
        m_pinMap->GetEventColorBindedPins(n, &bound);
        switch (m_pinMap->GetEventColorType(n)) {
        case kFixedColour:
            if (bound <= 0) run.colour = static_cast<uint32_t>(m_pinMap->GetEventColor(n));
            break;
        case kCurveSet: {
            // A set replaces the active LEDs: every known LED is first made inactive, and then
            // only the set's members are made active again or added.
            for (S_ColorCurveMapEntry& e : run.curveMaps) e.active = 0;
            int count = 0;
            const int32_t* set = m_pinMap->GetEventColorCurveSet(n, &count);
            for (int i = 0; set && i < count; ++i)
                if (m_pinMap->GetEventColorType(set[i]) == kCurveMap) AddCurveMap(run, set[i]);
            break;
        }
        case kCurveMap:
            for (S_ColorCurveMapEntry& e : run.curveMaps) e.active = 0;
            AddCurveMap(run, n);
            break;
        case kSpeed: run.speed = m_pinMap->GetEventColorSpeed(n); break;
        // Level events change nothing in the shared state, but they are still consumed; their pins
        // are driven in ApplyBoundPins.
        case kLevel: break;
        // continue skips the push below, so the event is not listed for removal.
        default: continue;  // not a colour event: it stays in the sound
        }
        m_removals.push_back(event->GetId());
    }
}

// An LED named again is only made active again and keeps its previousColour. A new one starts
// active with colour 0.
void C_VXLColorEventBuilder::AddCurveMap(RunData& run, int n) {
    for (S_ColorCurveMapEntry& e : run.curveMaps) {
        if (e.index == n) {
            e.active = 1;
            return;
        }
    }
    run.curveMaps.push_back({static_cast<uint32_t>(m_pinMap->GetEventColorCurveMap(n)), n, 1, 0});
}

// Example: a speed of 0.5 at 44100 gives 22050 samples. A NaN or a speed of 0 or below fails the
// test below and gives 0.
uint32_t C_VXLColorEventBuilder::FadeSamples(float speed) const {
    // A negative or unusable speed from the settings means no fade rather than a fade of
    // billions of samples once the count is taken unsigned.
    const long double samples = std::trunc(static_cast<long double>(speed) * m_sampleRate);
    if (!(samples > 0)) return 0;
    if (samples >= static_cast<long double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(samples);
}

void C_VXLColorEventBuilder::ColorGroup(uint32_t pins, uint32_t s, uint32_t e, const S_ColorFade& fade) {
    const S_VXLColorPoint points[2] = {{fade.startPosition, fade.startColour, fade.fading},
                                       {fade.endPosition, fade.endColour, fade.fading}};
    C_VXLUnitCtrlCurve* out[3] = {};
    // Each byte of the packed key is a 1-based pin, turned into the agent's 0-based index.
    const uint32_t red = PackedPin(pins, 0), green = PackedPin(pins, 1), blue = PackedPin(pins, 2);
    m_agent->CreateColorGroup(out, red, green, blue, s, e, 0, points, 2, 0);
    m_agent->RenderPinCurve(red, out[0]);
    m_agent->RenderPinCurve(green, out[1]);
    m_agent->RenderPinCurve(blue, out[2]);
}

// Each active LED fades from previousColour to the shared colour over f samples and then holds it.
// Example: p=1000, q=5000, f=1000 gives a fade from 1000 and a hold over [2000, 5000]. When f
// reaches past q, only the shortened fade is built.
void C_VXLColorEventBuilder::ApplyCurveMaps(RunData& run, uint32_t p, uint32_t q) {
    const uint32_t c = run.colour;
    const uint32_t f = FadeSamples(run.speed);
    S_ColorFade fade{};
    for (S_ColorCurveMapEntry& entry : run.curveMaps) {
        if (!entry.active) {
            // An inactive LED goes on holding the colour it last reached.
            MakeColorFade(&fade, p, q, q - p, entry.previousColour, entry.previousColour);
            ColorGroup(entry.pins, p, q, fade);
        } else if (f != 0) {
            MakeColorFade(&fade, p, q, f, entry.previousColour, c);
            // The next span starts from whatever colour MakeColorFade reports as the end of this
            // one.
            entry.previousColour = fade.endColour;
            ColorGroup(entry.pins, p, fade.endPosition, fade);
            // The sum is taken in 64 bits so that p + f cannot wrap below q.
            if (uint64_t{p} + f < q) {
                MakeColorFade(&fade, p + f, q, q - f - p, entry.previousColour, c);
                entry.previousColour = fade.endColour;
                ColorGroup(entry.pins, p + f, q, fade);
            }
        } else {
            // With no fade the colour is set at once and becomes the LED's previous colour.
            MakeColorFade(&fade, p, q, 0, entry.previousColour, c);
            entry.previousColour = c;
            ColorGroup(entry.pins, p, q, fade);
        }
    }
}

// First the events of this group that have bound pins, then the carry-over of every key not yet
// built up to q. A key just handled by this group has end == q, so it is skipped in the second
// pass.
void C_VXLColorEventBuilder::ApplyBoundPins(RunData& run, uint32_t p, uint32_t q, const Group& group) {
    const float speed = run.speed;
    for (I_ActionEvent* event : group) {
        const int n = event->GetMainIndex();
        int count = 0;
        const int32_t* entries = m_pinMap->GetEventColorBindedPins(n, &count);
        if (!entries || count <= 0) continue;
        const std::vector<int32_t> bound(entries, entries + count);
        const int32_t type = m_pinMap->GetEventColorType(n);
        if (type == kFixedColour) {
            const uint32_t c = static_cast<uint32_t>(m_pinMap->GetEventColor(n));
            for (int32_t key : bound) ApplyPinColor(run, p, q, c, static_cast<uint32_t>(key), speed);
        } else if (type == kLevel) {
            const int32_t level = m_pinMap->GetEventColorLevel(n);
            for (int32_t pin : bound) ApplyPinLevel(run, p, q, level, pin, speed);
        }
    }
    // Keys without a new event carry on: a fade cut short by this group goes on for the time it
    // still had, and a finished one holds its level or colour. States are not appended here.
    for (std::size_t i = 0; i < run.states.size(); ++i) {
        // Copied by value because the Apply calls below look the state up again by reference.
        const S_ColorEventState s = run.states[i];
        if (s.end >= q) continue;
        if (s.type == kLevel) ApplyPinLevel(run, s.end, q, s.targetLevel, s.key, s.remaining);
        else if (s.type == kFixedColour)
            ApplyPinColor(run, s.end, q, s.targetColour, static_cast<uint32_t>(s.key), s.remaining);
    }
}

// Example: speed 1 s at rate 1000 gives f=1000. On a span of 400 samples the fade is cut, and
// remaining = (1 - 400/1000) x 1 = 0.6 s, which the next group's carry-over runs from end.
void C_VXLColorEventBuilder::ApplyPinColor(RunData& run, uint32_t p, uint32_t q, uint32_t colour, uint32_t key,
                                           float speed) {
    S_ColorEventState& state = run.State(kFixedColour, static_cast<int32_t>(key));
    const uint32_t f = FadeSamples(speed);
    S_ColorFade fade{};
    if (f != 0) {
        MakeColorFade(&fade, p, q, f, state.currentColour, colour);
        state.currentColour = fade.endColour;
        state.remaining = static_cast<float>((1.0 - static_cast<double>(q - p) / f) * speed);
        ColorGroup(key, p, fade.endPosition, fade);
        // The fade is cut short: the state keeps the target and the remaining time, and the return
        // skips the reset below.
        if (uint64_t{p} + f >= q) {
            state.targetColour = colour;
            state.end = q;
            return;
        }
        MakeColorFade(&fade, p + f, q, q - f - p, state.currentColour, colour);
        state.currentColour = fade.endColour;
        ColorGroup(key, p + f, q, fade);
    } else {
        MakeColorFade(&fade, p, q, 0, state.currentColour, colour);
        ColorGroup(key, p, q, fade);
    }
    state.remaining = 0.0f;
    state.currentColour = state.targetColour = colour;
    state.end = q;
}

// There are three cases: a ramp that fits (followed by a hold if there is room), a ramp cut at q,
// or a plain level when there is no fade.
void C_VXLColorEventBuilder::ApplyPinLevel(RunData& run, uint32_t p, uint32_t q, int32_t level, int32_t pin,
                                           float speed) {
    S_ColorEventState& state = run.State(kLevel, pin);
    const uint32_t index = PinIndex(static_cast<uint32_t>(pin));
    const uint32_t f = FadeSamples(speed);
    C_VXLUnitCtrlCurve* made[2] = {};
    if (f != 0 && uint64_t{p} + f <= q) {
        made[0] = m_agent->CreateRampCurve(index, p, p + f, 0, static_cast<uint8_t>(state.currentLevel),
                                           static_cast<uint8_t>(level), false);
        // The hold is built only when samples are left after the ramp.
        if (p + f < q) made[1] = m_agent->CreateLevelCurve(index, p + f, q, static_cast<uint8_t>(level), false);
        state.currentLevel = level;
        state.remaining = 0.0f;
    } else if (f != 0) {
        // Example: from level 0 towards 200 with f=1000 over 250 samples, x = 0.25, the level
        // reached is 50 and remaining is 0.75 x speed.
        const double x = static_cast<double>(q - p) / f;
        const auto reached = static_cast<int32_t>(std::trunc(x * (level - state.currentLevel) + state.currentLevel));
        made[0] = m_agent->CreateRampCurve(index, p, q, 0, static_cast<uint8_t>(state.currentLevel),
                                           static_cast<uint8_t>(reached), false);
        state.currentLevel = reached;
        state.remaining = static_cast<float>((1.0 - x) * speed);
    } else {
        made[0] = m_agent->CreateLevelCurve(index, p, q, static_cast<uint8_t>(level), false);
        state.currentLevel = level;
        state.remaining = 0.0f;
    }
    state.end = q;
    state.targetLevel = level;
    // Only the curves the agent actually made are rendered.
    for (C_VXLUnitCtrlCurve* curve : made)
        if (curve) m_agent->RenderPinCurve(index, curve);
}
