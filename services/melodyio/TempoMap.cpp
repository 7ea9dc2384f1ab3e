/*
 * Converts ticks to exact times in 1/denominator microseconds and rounds them only when a unit is
 * asked for. The constructor chooses a fixed time per tick (SMPTE) or tempo-driven timing.
 * AddTempo appends changes in any order; the next Scaled call sorts them and fills running sums,
 * which lookups then binary-search.
 */
#include "TempoMap.h"

#include "MidiRead.h"
#include "TempoEvents.h"
#include "interfaces/MelodyService.h"

#include <algorithm>

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // us a quarter note until the first tempo event

}  // namespace

C_TempoMap::C_TempoMap(uint32_t division) {
    // A value above 16 bits cannot be a header division, so it is timed as ticks a quarter note.
    smpte_ = division <= 0xFFFF && IsSmpteDivision(static_cast<uint16_t>(division));
    if (!smpte_) {
        denominator_ = division ? division : 1;
        return;
    }
    const uint64_t fps = SmpteFramesPerSecond(static_cast<uint16_t>(division));
    const uint64_t perFrame = division & 0xFF;
    if (fps == 29) {
        // 29 stands for drop-frame time code, 30000/1001 frames a second: a tick lasts
        // 10^6 x 1001 / (30000 x perFrame) = 100100 / (3 x perFrame) us.
        perTick_ = 100100;
        denominator_ = 3 * perFrame;
    } else {
        perTick_ = 1000000;
        denominator_ = fps * perFrame;
    }
    // Zero ticks a frame leaves no denominator, so every tick then maps to time 0.
    if (denominator_ == 0) {
        perTick_ = 0;
        denominator_ = 1;
    }
}

void C_TempoMap::AddTempo(uint32_t tick, uint32_t usPerQuarter) {
    changes_.push_back({tick, usPerQuarter, 0});
    ordered_ = false;
}

void C_TempoMap::Order() const {
    if (ordered_) return;
    // The sort is stable, so of the changes at one tick the one added last stays last, and
    // upper_bound picks it.
    std::stable_sort(changes_.begin(), changes_.end(),
                     [](const S_Change& a, const S_Change& b) { return a.tick < b.tick; });
    uint64_t scaled = 0;
    uint32_t tick = 0, tempo = kDefaultTempo;
    for (S_Change& c : changes_) {
        // Adds the span since the previous change, at the tempo then in force: a lone change at
        // tick 960 gets scaledAt 960 x 500000.
        scaled += uint64_t{c.tick - tick} * tempo;
        c.scaledAt = scaled;
        tick = c.tick;
        tempo = c.usPerQuarter;
    }
    ordered_ = true;
}

uint64_t C_TempoMap::Scaled(uint32_t tick) const {
    if (smpte_) return uint64_t{tick} * perTick_;
    Order();
    // The last change at or before the tick holds there.
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), tick,
                                        [](uint32_t t, const S_Change& c) { return t < c.tick; });
    if (after == changes_.begin()) return uint64_t{tick} * kDefaultTempo;
    const S_Change& c = *(after - 1);
    return c.scaledAt + uint64_t{tick - c.tick} * c.usPerQuarter;
}

uint64_t C_TempoMap::InUnits(uint64_t scaled, uint64_t unitUs) const {
    const uint64_t d = denominator_ * (unitUs ? unitUs : 1);
    // Rounds halves up: with d at 1000, a remainder of 500 or more adds one, so 1500 becomes 2.
    return scaled / d + (scaled % d >= d - d / 2 ? 1 : 0);
}

uint64_t C_TempoMap::Rounded(uint32_t tick, uint64_t unitUs) const { return InUnits(Scaled(tick), unitUs); }

C_TempoMap TempoMapOf(I_MelodyData& model) {
    C_TempoMap map(model.GetDivision());
    ForEachTempoEvent(model, [&map](int, uint32_t tick, uint32_t usPerQuarter) {
        map.AddTempo(tick, usPerQuarter);
        return true;
    });
    return map;
}
