// The colour-event builder: grouping of events by position, curve maps and curve sets, run
// colour and fade speed, bound colour and level pins whose fades carry on into the next span,
// and which events leave the sound.
#include "ledpwm/ColorEvents.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <vector>

#include "audio/model/WavData.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"

namespace {

// One colour-flyer group as the tests compare it: its pins in order, its span, and each colour
// point.
struct GroupSeen {
    std::vector<int> pins;
    uint32_t start, end;
    std::vector<std::array<uint32_t, 3>> points;  // position, colour, fade flag
};

// Equality and PrintTo let EXPECT_EQ compare whole vectors of these and print a mismatch by field.
bool operator==(const GroupSeen& a, const GroupSeen& b) {
    return a.pins == b.pins && a.start == b.start && a.end == b.end && a.points == b.points;
}
void PrintTo(const GroupSeen& g, std::ostream* os) {
    *os << "pins";
    for (int p : g.pins) *os << ' ' << p;
    *os << " [" << g.start << ',' << g.end << "] points";
    for (const auto& p : g.points) *os << " {" << p[0] << ',' << p[1] << ',' << p[2] << '}';
}

// One entry of a pin's curve list; kind holds a C_VXLUnitCtrlCurve kind such as kRamp, kLevel or
// kColorFlyer.
struct CurveSeen {
    int kind;
    uint32_t start, end;
    int from, to;  // ramp: start and end level; level: the level twice; colour curves: -1
};
bool operator==(const CurveSeen& a, const CurveSeen& b) {
    return a.kind == b.kind && a.start == b.start && a.end == b.end && a.from == b.from && a.to == b.to;
}
void PrintTo(const CurveSeen& c, std::ostream* os) {
    *os << "kind " << c.kind << " [" << c.start << ',' << c.end << "] " << c.from << "->" << c.to;
}

// A silent mono sound with its curve agent, a pin map with event colours, and the sound's
// action events.
class ColorEventFixture : public ::testing::Test {
protected:
    // Mono 16-bit at the given rate takes samples * 2 bytes; the agent is made only after the
    // presentation is attached. With 16 event colours, index 99 names none; 500 samples give last
    // 499.
    void MakeSound(uint32_t rate, uint32_t samples) {
        sound.SetFormat(rate, samples * 2, 1, 16, 16, 1);
        ASSERT_NE(sound.AllocateData(samples * 2), nullptr);
        ASSERT_EQ(presentation.Attach(&sound), 0);
        agent = std::make_unique<C_VXLCtrlCurveAgent>(presentation);
        ASSERT_EQ(agent->Reset(0), 0);
        events()->SetSampleRate(static_cast<int>(rate));
        pinMap.SetEventColorCount(16);
        this->rate = rate;
        last = samples - 1;
    }
    I_ActionEventMgr* events() { return sound.GetActionEventMgr(); }
    // Adds an action event at a sample position; its main index picks the event colour whose
    // settings apply.
    void Event(int mainIndex, uint32_t pos) {
        ASSERT_NE(events()->AddEventBySamplePos(mainIndex, pos, nullptr, 0), nullptr);
    }
    // A fresh event colour of that type: no bound pins, no curve set.
    void Colour(int n, int32_t type) { pinMap.SetEventColorType(n, type); }
    void Bind(int n, std::vector<int32_t> pins) {
        pinMap.SetEventColorBindedPins(n, pins.data(), static_cast<int>(pins.size()));
    }
    // Each call makes a fresh builder over the agent, events, pin map, rate and last index; every
    // test here expects 1.
    int Run() { return C_VXLColorEventBuilder(agent.get(), events(), &pinMap, rate, last).Run(); }

    // Reads the agent's group curve back, casting each entry to the colour-flyer group type to get
    // its points and pins.
    std::vector<GroupSeen> Groups() {
        std::vector<GroupSeen> out;
        C_VXLGroupPinCtrlCurve& groups = agent->GetGroupCurve();
        for (int i = 0; i < groups.GetCount(); ++i) {
            auto* g = static_cast<C_VXLGroupColorFlyerCtrlCurve*>(groups.GetAt(i));
            GroupSeen seen{{}, g->GetStart(), g->GetEnd(), {}};
            for (const S_VXLColorPoint& p : g->Points()) seen.points.push_back({p.position, p.color, p.fade});
            for (int p = 0; p < g->GetPinCount(); ++p) seen.pins.push_back(g->GetPin(p));
            out.push_back(seen);
        }
        return out;
    }
    // Ramps record their start and end level, level curves their level twice, and any other kind
    // keeps -1 in both.
    std::vector<CurveSeen> Curves(uint32_t pin) {
        std::vector<CurveSeen> out;
        C_VXLPwmPinCtrlCurve* curves = agent->GetPinCurve(pin);
        for (int i = 0; i < curves->GetCount(); ++i) {
            C_VXLUnitCtrlCurve* c = curves->GetAt(i);
            CurveSeen seen{c->GetKind(), c->GetStart(), c->GetEnd(), -1, -1};
            if (c->GetKind() == C_VXLUnitCtrlCurve::kRamp) {
                seen.from = static_cast<C_VXLRampCtrlCurve*>(c)->GetStartLevel();
                seen.to = static_cast<C_VXLRampCtrlCurve*>(c)->GetEndLevel();
            } else if (c->GetKind() == C_VXLUnitCtrlCurve::kLevel) {
                seen.from = seen.to = static_cast<C_VXLLevelCtrlCurve*>(c)->GetLevel();
            }
            out.push_back(seen);
        }
        return out;
    }
    // Main indices of the events still in the list after Run; colour events the builder uses are
    // taken out, others stay.
    std::vector<int> MainIndicesLeft() {
        std::vector<int> out;
        I_CUList<I_ActionEvent>* list = events()->GetEventList();
        list->MoveFirst();
        while (I_ActionEvent* e = list->GetNext()) out.push_back(e->GetMainIndex());
        return out;
    }
    uint16_t LevelAt(uint32_t pin, uint32_t pos) { return agent->GetPinCurve(pin)->GetLevels()[pos]; }

    C_WavData sound;
    C_VXLWaveformPresentationData presentation;
    std::unique_ptr<C_VXLCtrlCurveAgent> agent;
    C_VexilonPinMapInfoMgr pinMap;
    uint32_t rate = 0, last = 0;
};

constexpr int kRed = C_VXLUnitCtrlCurve::kColorFlyer;
constexpr int kRamp = C_VXLUnitCtrlCurve::kRamp;
constexpr int kLevelCurve = C_VXLUnitCtrlCurve::kLevel;

TEST_F(ColorEventFixture, WithoutColourEventsNothingIsBuiltAndNothingRemoved) {
    MakeSound(1000, 500);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(Groups().empty());

    // Type 0 and an index the pin map does not have are not colour events.
    Event(0, 10);
    Event(99, 20);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(Groups().empty());
    for (uint32_t pin = 0; pin < 32; ++pin) EXPECT_TRUE(Curves(pin).empty()) << pin;
    EXPECT_EQ(MainIndicesLeft(), (std::vector<int>{0, 99}));
}

TEST_F(ColorEventFixture, LoneCurveMapHoldsColourZeroToTheEnd) {
    MakeSound(1000, 2000);
    Colour(1, 3);
    // Each byte of a curve map, low byte first, names a pin as its number plus one: 0x030201 gives
    // pins 0, 1 and 2, and a zero byte names none.
    pinMap.SetEventColorCurveMap(1, 0x030201);
    Event(1, 1000);
    EXPECT_EQ(Run(), 1);

    // With no colour set, the group holds colour 0 from the event at 1000 to the last sample 1999,
    // without a fade.
    EXPECT_EQ(Groups(), (std::vector<GroupSeen>{{{0, 1, 2}, 1000, 1999, {{1000, 0, 0}, {1999, 0, 0}}}}));
    for (uint32_t pin = 0; pin < 3; ++pin)
        EXPECT_EQ(Curves(pin), (std::vector<CurveSeen>{{kRed, 1000, 1999, -1, -1}})) << pin;
    EXPECT_TRUE(Curves(3).empty());
    EXPECT_TRUE(MainIndicesLeft().empty());
}

TEST_F(ColorEventFixture, CurveMapFadeCutByNextGroupGoesOnFromWhereItStopped) {
    MakeSound(1000, 1000);
    Colour(1, 3);
    pinMap.SetEventColorCurveMap(1, 0x030201);
    Colour(2, 4);
    pinMap.SetEventColorSpeed(2, 0.5f);  // 500 samples
    Colour(3, 1);
    pinMap.SetEventColor(3, 255);
    Event(1, 0);
    Event(2, 0);
    Event(3, 0);
    Event(0, 300);  // not a colour event, but it ends the first span
    EXPECT_EQ(Run(), 1);

    // The 500-sample fade from 0 is cut at 300, at 0.6 * 255 = 153; the next span finishes it at 0
    // + 500 = 800, then holds to 999.
    EXPECT_EQ(Groups(), (std::vector<GroupSeen>{
                            {{0, 1, 2}, 0, 300, {{0, 0, 1}, {300, 153, 1}}},  // 0.6 of the way to 255
                            {{0, 1, 2}, 300, 800, {{300, 153, 1}, {800, 255, 1}}},
                            {{0, 1, 2}, 800, 999, {{800, 255, 1}, {999, 255, 1}}},
                        }));
    // Only the plain event at 300 is left; the three colour events were consumed.
    EXPECT_EQ(MainIndicesLeft(), (std::vector<int>{0}));
}

TEST_F(ColorEventFixture, BoundLevelRampCarriesOnIntoTheNextSpan) {
    MakeSound(100, 200);
    Colour(1, 4);
    pinMap.SetEventColorSpeed(1, 1.0f);  // 100 samples
    Colour(2, 5);
    pinMap.SetEventColorLevel(2, 200);
    // Binding pin number 4 puts the level curves on pin 3, by the same plus-one numbering as curve
    // maps.
    Bind(2, {4});
    Event(1, 0);
    Event(2, 0);
    Event(0, 50);
    EXPECT_EQ(Run(), 1);

    // The 100-sample ramp to 200 is cut at 50, at level 100, then ramps on to 200 by sample 100
    // and holds to the end.
    EXPECT_EQ(Curves(3), (std::vector<CurveSeen>{
                             {kRamp, 0, 50, 0, 100},
                             {kRamp, 50, 100, 100, 200},
                             {kLevelCurve, 100, 199, 200, 200},
                         }));
    EXPECT_EQ(LevelAt(3, 0), 0);
    EXPECT_EQ(LevelAt(3, 199), 200);
    EXPECT_TRUE(Groups().empty());
    EXPECT_EQ(MainIndicesLeft(), (std::vector<int>{0}));
}

TEST_F(ColorEventFixture, BoundColourFadeCarriesOnAndThenHolds) {
    MakeSound(100, 200);
    Colour(1, 4);
    pinMap.SetEventColorSpeed(1, 1.0f);
    Colour(2, 1);
    pinMap.SetEventColor(2, 0xC8);
    // A bound pin value packs three pins like a curve map: 0x060504 gives pins 3, 4 and 5.
    Bind(2, {0x060504});
    Event(1, 0);
    Event(2, 0);
    Event(0, 50);
    EXPECT_EQ(Run(), 1);

    // Half of the 100-sample fade to 0xC8 is reached at 50, 0x64; the second span ends the fade at
    // 100.
    EXPECT_EQ(Groups(), (std::vector<GroupSeen>{
                            {{3, 4, 5}, 0, 50, {{0, 0, 1}, {50, 0x64, 1}}},
                            {{3, 4, 5}, 50, 100, {{50, 0x64, 1}, {100, 0xC8, 1}}},
                            {{3, 4, 5}, 100, 199, {{100, 0xC8, 1}, {199, 0xC8, 1}}},
                        }));
    EXPECT_EQ(LevelAt(3, 150), 0xC8);  // red pin
    // Colour 0xC8 lights only the first pin of the group; the second stays dark.
    EXPECT_EQ(LevelAt(4, 150), 0);
}

TEST_F(ColorEventFixture, CurveSetActivatesOnlyCurveMapsAndOldMapsHoldTheirColour) {
    MakeSound(1000, 300);
    Colour(1, 3);
    pinMap.SetEventColorCurveMap(1, 0x030201);
    Colour(2, 3);
    pinMap.SetEventColorCurveMap(2, 0x060504);
    Colour(4, 1);
    pinMap.SetEventColor(4, 0xFF);
    Colour(3, 2);
    // The set lists colour 4, a plain colour, and colour 2, a curve map; only the curve map is
    // activated by the event at 100.
    const int32_t set[] = {4, 2};
    pinMap.SetEventColorCurveSet(3, set, 2);
    Event(1, 0);
    Event(4, 0);
    Event(3, 100);
    EXPECT_EQ(Run(), 1);

    // Map 1 carries 0xFF from the start and keeps it once inactive at 100, where map 2 starts with
    // the same colour.
    EXPECT_EQ(Groups(), (std::vector<GroupSeen>{
                            {{0, 1, 2}, 0, 100, {{0, 0xFF, 0}, {100, 0xFF, 0}}},
                            {{0, 1, 2}, 100, 299, {{100, 0xFF, 1}, {299, 0xFF, 1}}},  // inactive, holding
                            {{3, 4, 5}, 100, 299, {{100, 0xFF, 0}, {299, 0xFF, 0}}},
                        }));
    EXPECT_TRUE(MainIndicesLeft().empty());
}

TEST_F(ColorEventFixture, UnusableSettingsAreSkippedWithoutHarm) {
    MakeSound(1000, 300);
    Colour(1, 3);
    pinMap.SetEventColorCurveMap(1, 0x000021);  // pin 33 and two zero bytes: no pin of the agent
    Colour(2, 4);
    pinMap.SetEventColorSpeed(2, -1.0f);  // a negative speed is no fade
    Colour(3, 5);
    pinMap.SetEventColorLevel(3, 40);
    // Of the bound pins only 2 names a pin, pin 1; 0 names none and 40 lies past the 32 pins
    // checked.
    Bind(3, {2, 0, 40});
    Event(1, 0);
    Event(2, 0);
    Event(3, 0);
    Event(3, 250);  // its span reaches past the sound: the agent refuses it
    Event(3, 400);  // past the sound's end: consumed, nothing built for it
    EXPECT_EQ(Run(), 1);

    // Only the level event at 0 builds, holding 40 on pin 1 until 250; the curve map and negative
    // speed leave nothing.
    EXPECT_EQ(Curves(1), (std::vector<CurveSeen>{{kLevelCurve, 0, 250, 40, 40}}));
    for (uint32_t pin = 0; pin < 32; ++pin)
        if (pin != 1) {
            EXPECT_TRUE(Curves(pin).empty()) << pin;
        }
    EXPECT_TRUE(MainIndicesLeft().empty());
}

}  // namespace
