// TimingRefusal: why a melody's events have no meaningful time, or "" when they have one. What
// times notes (the chip road's filter and converter, midiinfo's duration) asks it first and
// refuses the file with its reason rather than give times the song never had:
//   - a header division of 0 ticks a quarter note (the model reports it as 100);
//   - a format other than 0 and 1: format 2 holds independent sequences one after another, which
//     no single tempo map times (one track alone is a format-0 song), and 3 and above are no
//     Standard MIDI File format;
//   - an SMPTE division whose frame rate is not 24, 25, 29 (drop-frame 30) or 30 (the reader
//     itself refuses 0 ticks a frame);
//   - a tempo of 0 us a quarter note in force after its tick (no later tempo event of that tick
//     replaces it) with an event of any track at a later tick (a tick division only: SMPTE time
//     ignores tempo events), which would put every later event at one instant; after the last
//     event it times nothing.
// It reads the model through its interface only, so a program that loads the service reads it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TempoEvents.h"
#include "interfaces/MelodyService.h"

inline std::string TimingRefusal(I_MelodyData& model) {
    if (model.GetFileDivision() == 0) return "the MIDI header gives 0 ticks a quarter note, so its events have no time";
    const uint32_t format = model.GetFormat();
    if (format == 2 && model.GetTrackCount() > 1)
        return "format 2 holds independent sequences one after another, which one tempo map cannot time";
    if (format > 2) return "format " + std::to_string(format) + " is no Standard MIDI File format (0, 1 and 2 are)";
    const uint32_t division = model.GetDivision();
    if (division <= 0xFFFF && (division & 0x8000) != 0) {
        const int fps = -static_cast<int>(static_cast<int8_t>(division >> 8));
        if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
            return "the SMPTE division gives " + std::to_string(fps) +
                   " frames a second; only 24, 25, 29 (drop-frame 30) and 30 exist";
        return "";
    }
    // The earliest tick after which a tempo of 0 holds; only an event after it is harmed. Of the
    // tempo events of one tick the last (in track order, as the tempo map takes them) holds from
    // there: a 0 another tempo replaces at its own tick stops nothing.
    struct S_Tempo {
        uint32_t tick;
        int track;
        uint32_t usPerQuarter;
    };
    std::vector<S_Tempo> tempos;
    ForEachTempoEvent(model, [&](int track, uint32_t tick, uint32_t usPerQuarter) {
        tempos.push_back({tick, track, usPerQuarter});
        return true;
    });
    std::stable_sort(tempos.begin(), tempos.end(), [](const S_Tempo& a, const S_Tempo& b) { return a.tick < b.tick; });
    const S_Tempo* stop = nullptr;
    for (size_t i = 0; i < tempos.size() && !stop; ++i)
        if ((i + 1 == tempos.size() || tempos[i + 1].tick != tempos[i].tick) && tempos[i].usPerQuarter == 0)
            stop = &tempos[i];
    if (!stop || LatestEventTick(model) <= stop->tick) return "";
    return "the tempo event at tick " + std::to_string(stop->tick) + " of track " + std::to_string(stop->track + 1) +
           " gives 0 us a quarter note, which would put every later event at one instant";
}
