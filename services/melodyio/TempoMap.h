// C_TempoMap: when each tick of a Standard MIDI File sounds, exactly.
//
// A division of ticks a quarter note times events by the file's tempo events (microseconds a
// quarter note; 500,000 until the first one, as the standard says); an SMPTE division (top bit
// set) by the frame rate and the ticks a frame, whatever the tempo events say. Times are kept as
// whole multiples of 1/Denominator() us in 64 bits (at most 2^32 ticks times a 24-bit tempo, or
// 2^32 ticks times 10^6 x 1001), so a sum over any tempo map is exact and rounds only once, when
// it is asked for in a unit.
//
//   C_TempoMap map(division);
//   map.AddTempo(0, 500000);            // each tempo event of every track, in any order
//   map.AddTempo(960, 250000);
//   uint64_t ms = map.Rounded(1920, 1000);   // 1000 + 250 = 1250 ms
#pragma once

#include <cstdint>
#include <vector>

class I_MelodyData;

class C_TempoMap {
public:
    // A division of 0 stands for no time at all; callers refuse such a file before they ask.
    explicit C_TempoMap(uint32_t division);

    // A tempo event at the tick. Events of one tick: the one added last holds from there.
    void AddTempo(uint32_t tick, uint32_t usPerQuarter);

    // The tick's time since tick 0 in 1/Denominator() us.
    uint64_t Scaled(uint32_t tick) const;
    uint64_t Denominator() const { return denominator_; }
    // The tick's time in whole units of unitUs microseconds, rounded to the nearest (halves up).
    uint64_t Rounded(uint32_t tick, uint64_t unitUs) const;
    // A scaled time in whole units of unitUs microseconds, rounded as Rounded.
    uint64_t InUnits(uint64_t scaled, uint64_t unitUs) const;

    bool IsSmpte() const { return smpte_; }

private:
    struct S_Change {
        uint32_t tick;
        uint32_t usPerQuarter;
        uint64_t scaledAt;  // the time of the tick, filled once the changes are in order
    };
    void Order() const;

    bool smpte_ = false;
    uint64_t perTick_ = 0;  // SMPTE: scaled units a tick
    uint64_t denominator_ = 1;
    mutable std::vector<S_Change> changes_;
    mutable bool ordered_ = true;
};

// The tempo map of a model: its division and the tempo events (meta 0x51 of at least three
// bytes) of every track, as they sound when all tracks play together.
C_TempoMap TempoMapOf(I_MelodyData& model);
