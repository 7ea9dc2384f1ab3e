// ForEachTempoEvent: the tempo events (meta 0x51 of at least three bytes) of every track of a
// melody, in track order, each handed over as its track index, tick and microseconds a quarter
// note; the visitor returns false to stop. The timing map and the timing refusal read them
// alike, through the model's interface only, so a program that loads the service uses it too.
#pragma once

#include <cstdint>

#include "interfaces/MelodyService.h"

inline constexpr uint8_t kMetaTempo = 0x51;

template <class Visit>
void ForEachTempoEvent(I_MelodyData& model, Visit visit) {
    for (int t = 0; t < model.GetTrackCount(); ++t) {
        I_MelodyTrack* track = model.GetTrack(t);
        I_CUList<I_MelodyEvent>* events = track ? track->GetEventList() : nullptr;
        for (int i = 0; events && i < events->GetCount(); ++i) {
            I_MelodyEvent* e = events->GetAt(i);
            const uint8_t* p = e->GetPayload();
            if (e->GetStatus() != 0xFF || e->GetBytes()[1] != kMetaTempo || e->GetLength() < 3 || !p) continue;
            if (!visit(t, e->GetTime(), (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2])) return;
        }
    }
}

// The latest tick of any event of any track (0 for a melody without events).
inline uint32_t LatestEventTick(I_MelodyData& model) {
    uint32_t latest = 0;
    for (int t = 0; t < model.GetTrackCount(); ++t) {
        I_MelodyTrack* track = model.GetTrack(t);
        I_CUList<I_MelodyEvent>* events = track ? track->GetEventList() : nullptr;
        for (int i = 0; events && i < events->GetCount(); ++i)
            if (events->GetAt(i)->GetTime() > latest) latest = events->GetAt(i)->GetTime();
    }
    return latest;
}
