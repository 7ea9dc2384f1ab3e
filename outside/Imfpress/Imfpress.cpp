// Imfpress: the melody converter of the melody road.
//
//   int ConvertMelodyToIMFByFXFTimeInterval(const char* chip, double intervalMs, filtered, output)
//
// Reads the filtered MIDI file through the melody service and writes the melody data: "IMF1", the
// chip name (8 bytes, zero-padded), the interval in tenths of a millisecond (u16), the note
// count (u32), then per note-on or note-off of every track in time order {u32 time in intervals,
// status, key, velocity, 0}. A note-on of velocity 0 is the note-off of velocity 64 it stands
// for. Times follow the tempo map of every track (or the SMPTE frame rate), summed exactly and
// rounded once to the nearest interval, so the same music gives the same bytes however its file
// writes it. A note-off ends the oldest sounding note of its channel and key, paired over all
// tracks in merged tick order (the events of one tick in track order, as a format-0 merge has
// them), so a format-1 file and its format-0 merge give the same bytes. Notes of one instant go in
// a fixed order: by channel; note-offs first, then each note that ends where it starts (its
// note-on and right after it its own note-off), then note-ons; then by key and velocity.
// 1 when written, 0 otherwise (a file the service cannot read, a header division of 0, a timing
// that means nothing (TimingRefusal.h), an
// interval outside 0.1 to 1000 ms, a time past 2^32 intervals), with errno as the system's reason
// when the output could not be written, EOVERFLOW for a time past 2^32 intervals, and 0 otherwise.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

#include "common/LeBytes.h"
#include "outside/MelodyFiles.h"
#include "platform/Export.h"
#include "services/melodyio/TempoMap.h"
#include "services/melodyio/TimingRefusal.h"

namespace {

constexpr uint8_t kNoteOff = 0x80, kNoteOn = 0x90;
constexpr uint8_t kReleaseVelocity = 64;  // what a note-on of velocity 0 stands for
constexpr uint32_t kMaxTenths = 10000;

struct S_Note {
    uint64_t when;  // scaled time of the tempo map
    uint8_t status, key, velocity;
    // Order among notes of one instant and channel: 0 a note-off, 1 a note that ends where it
    // starts (its note-on, then its own note-off right after it), 2 a note-on.
    uint8_t rank = 2;
    uint8_t onVelocity = 0, offVelocity = 0;  // a note of rank 1: both of its velocities
    uint8_t second = 0;                       // a note of rank 1: 1 for its note-off
    size_t pair = 0;  // a note of rank 1: which (notes alike but for it give the same bytes in any order)

    auto Key() const {
        return std::make_tuple(when, status & 0x0F, rank, key, onVelocity, offVelocity, pair, second, velocity, status);
    }
};

// A note-on or note-off of a track, at its tick.
struct S_NoteEvent {
    uint32_t tick;
    const uint8_t* bytes;
};

// The note events of every track in merged tick order: by tick, the events of one tick in track
// order and then in their order in the track (as a format-0 merge plays them).
std::vector<S_NoteEvent> MergedNoteEvents(I_MelodyData& data) {
    std::vector<S_NoteEvent> merged;
    for (int t = 0; t < data.GetTrackCount(); ++t) {
        I_CUList<I_MelodyEvent>* events = data.GetTrack(t)->GetEventList();
        for (int i = 0; i < events->GetCount(); ++i) {
            I_MelodyEvent* e = events->GetAt(i);
            const uint8_t kind = e->GetBytes()[0] & 0xF0;
            if (kind == kNoteOff || kind == kNoteOn) merged.push_back({e->GetTime(), e->GetBytes()});
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const S_NoteEvent& a, const S_NoteEvent& b) { return a.tick < b.tick; });
    return merged;
}

// The notes of every track with their instants and ranks. A note-off ends the oldest note of its
// channel and key that sounds, over all tracks in merged tick order; one that ends a note begun
// at its own instant stays right after that note's note-on.
std::vector<S_Note> NotesOf(I_MelodyData& data, const C_TempoMap& tempoMap) {
    std::vector<S_Note> notes;
    // The notes sounding per channel and key, oldest first (their indices in notes).
    std::vector<std::deque<size_t>> sounding(16 * 128);
    size_t pairs = 0;
    for (const S_NoteEvent& e : MergedNoteEvents(data)) {
        const uint8_t* b = e.bytes;
        S_Note n{tempoMap.Scaled(e.tick), b[0], b[1], b[2]};
        if ((b[0] & 0xF0) == kNoteOn && b[2] == 0) {
            n.status = static_cast<uint8_t>(kNoteOff | (b[0] & 0x0F));
            n.velocity = kReleaseVelocity;
        }
        std::deque<size_t>& started = sounding[((b[0] & 0x0F) << 7) | (b[1] & 0x7F)];
        if ((n.status & 0xF0) == kNoteOn) {
            n.onVelocity = n.velocity;
            started.push_back(notes.size());
        } else {
            n.rank = 0;
            n.onVelocity = n.velocity;
            if (!started.empty()) {
                S_Note& on = notes[started.front()];
                started.pop_front();
                if (on.when == n.when) {
                    on.rank = n.rank = 1;
                    on.offVelocity = n.offVelocity = n.velocity;
                    n.onVelocity = on.velocity;
                    on.pair = n.pair = ++pairs;
                    n.second = 1;
                }
            }
        }
        notes.push_back(n);
    }
    std::sort(notes.begin(), notes.end(), [](const S_Note& a, const S_Note& b) { return a.Key() < b.Key(); });
    return notes;
}

S_Answer Convert(const char* chip, double intervalMs, const char* filtered, const char* output) {
    if (!chip || !output || !(intervalMs >= 0.1 && intervalMs <= 1000.0)) return {0};
    // The header holds the interval in tenths of a millisecond: the times count in that interval.
    const uint16_t tenths = static_cast<uint16_t>(std::min(intervalMs * 10.0 + 0.5, double{kMaxTenths}));
    const uint64_t intervalUs = uint64_t{tenths} * 100;
    std::vector<uint8_t> out = {'I', 'M', 'F', '1'};
    {
        C_OpenMelody melody(filtered, "Imfpress");
        C_MelodyData* data = melody.Model();
        if (!data) return {0};
        // The service reads a division of 0 as 100: such a file has no time to give its notes.
        if (data->FileDivision() == 0) {
            std::fprintf(stderr, "\nImfpress: %s: the MIDI header gives 0 ticks a quarter note\n", filtered);
            return {0};
        }
        if (const std::string why = TimingRefusal(*data); !why.empty()) {
            std::fprintf(stderr, "\nImfpress: %s: %s\n", filtered, why.c_str());
            return {0};
        }
        const C_TempoMap tempoMap = TempoMapOf(*data);
        const std::vector<S_Note> notes = NotesOf(*data, tempoMap);

        char name[8] = {};  // the chip name, cut at 8 bytes and padded with zeros
        std::memcpy(name, chip, strnlen(chip, sizeof name));
        out.insert(out.end(), name, name + sizeof name);
        uint8_t field[4];
        le::Put16(field, tenths);
        out.insert(out.end(), field, field + 2);
        le::Put32(field, static_cast<uint32_t>(notes.size()));
        out.insert(out.end(), field, field + 4);
        for (const S_Note& n : notes) {
            const uint64_t time = tempoMap.InUnits(n.when, intervalUs);
            if (time > UINT32_MAX) {
                std::fprintf(stderr,
                             "\nImfpress: %s: a note at %llu intervals of %.1f ms is past the %u a time holds\n",
                             filtered, static_cast<unsigned long long>(time), tenths / 10.0, UINT32_MAX);
                return {0, EOVERFLOW};
            }
            le::Put32(field, static_cast<uint32_t>(time));
            out.insert(out.end(), field, field + 4);
            out.insert(out.end(), {n.status, n.key, n.velocity, 0});
        }
    }
    int code = 0;
    if (const std::string why = WriteWholeFile(output, out, code); !why.empty()) {
        std::fprintf(stderr, "\nImfpress: %s\n", why.c_str());
        return {0, code};
    }
    return {1};
}

}  // namespace

PLATFORM_EXPORT int ConvertMelodyToIMFByFXFTimeInterval(const char* chip, double intervalMs, const char* filtered,
                                                        const char* output) {
    return Answer(Convert(chip, intervalMs, filtered, output));
}
