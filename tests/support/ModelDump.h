// Reading a melody model into plain values, so tests compare whole models with one EXPECT.
#pragma once

#include "interfaces/MelodyService.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// One event as plain values; Tie compares every field, the payload by content, so two dumps are
// equal only when each byte matches.
struct EventDump {
    uint32_t time, delta;
    uint8_t status, data1, data2;
    uint32_t length;
    std::vector<uint8_t> payload;

    auto Tie() const { return std::tie(time, delta, status, data1, data2, length, payload); }
    bool operator==(const EventDump& o) const { return Tie() == o.Tie(); }
};

// The payload is printed by its size alone, so a failed comparison shows which event differs but
// not its payload bytes.
inline std::ostream& operator<<(std::ostream& os, const EventDump& e) {
    os << "{t " << e.time << " d " << e.delta << " st " << int(e.status) << " " << int(e.data1) << " " << int(e.data2)
       << " len " << e.length << " payload " << e.payload.size() << "}";
    return os;
}

using TrackDump = std::vector<EventDump>;

inline TrackDump DumpTrack(I_MelodyTrack* track) {
    TrackDump out;
    I_CUList<I_MelodyEvent>* events = track->GetEventList();
    for (int i = 0; i < events->GetCount(); ++i) {
        I_MelodyEvent* e = events->GetAt(i);
        const uint8_t* b = e->GetBytes();
        const uint8_t* p = e->GetPayload();
        // The first three of the event's bytes are taken as status and two data bytes; a null
        // payload gives an empty vector, otherwise GetLength bytes are copied.
        out.push_back({e->GetTime(), e->GetDelta(), b[0], b[1], b[2], e->GetLength(),
                       p ? std::vector<uint8_t>(p, p + e->GetLength()) : std::vector<uint8_t>{}});
    }
    return out;
}

inline std::vector<TrackDump> DumpTracks(I_MelodyData& model) {
    std::vector<TrackDump> out;
    // Tracks keep the model's order, index 0 first, so a comparison also checks their order.
    for (int i = 0; i < model.GetTrackCount(); ++i) out.push_back(DumpTrack(model.GetTrack(i)));
    return out;
}

// A null text reads "(none)", so a missing text and an empty one dump differently.
inline std::string TextOrNone(const char* text) { return text ? text : "(none)"; }

// Properties that survive a write and a read back (not the format, which the writer chooses).
inline std::string DumpProperties(I_MelodyData& model) {
    uint16_t num = 0, den = 0, sf = 0, minor = 0;
    model.GetTimeSignature(&num, &den);
    model.GetKeySignature(&sf, &minor);
    return "division " + std::to_string(model.GetDivision()) + " duration " + std::to_string(model.GetDuration()) +
           " copyright " + TextOrNone(model.GetCopyright()) + " textA " + TextOrNone(model.GetTextA()) + " textB " +
           TextOrNone(model.GetTextB()) + " name " + TextOrNone(model.GetSequenceName()) + " time " +
           std::to_string(num) + "/" + std::to_string(den) + " key " + std::to_string(sf) + "," + std::to_string(minor);
}

// A record for a channel message (length from its class) or, with a payload, SysEx or meta.
inline MidiEventRecord Record(uint32_t time, uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0,
                              const std::vector<uint8_t>* payload = nullptr, uint32_t delta = 0) {
    MidiEventRecord r{};
    r.time = time;
    r.delta = delta;
    r.status = status;
    r.data1 = data1;
    r.data2 = data2;
    if (payload) {
        r.length = static_cast<uint32_t>(payload->size());
        // The record points into the caller's vector, so that vector must outlive the record; an
        // empty payload gives length 0 and a null pointer.
        r.payload = payload->empty() ? nullptr : payload->data();
    } else {
        // The length counts the status byte: status 0xC5 gives kind 0xC0 and length 2, while 0x93
        // gives 3.
        const uint8_t kind = status & 0xF0;
        r.length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    return r;
}
