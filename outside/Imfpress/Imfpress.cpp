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
// 1 when written, 0 otherwise (a file the service cannot read, a timing that means nothing
// (TimingRefusal.h: a header division of 0 among them), an interval outside 0.1 to 1000 ms, a
// time past 2^32 intervals), with errno as the system's reason when the output could not be
// written, EOVERFLOW for a time past 2^32 intervals, and 0 otherwise.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// A note of one instant as the chip gets it. Packed: an instant may hold every note of a song.
struct S_Note {
    uint8_t status, key, velocity;
    // Order among notes of one instant and channel: 0 a note-off, 1 a note that ends where it
    // starts (its note-on, then its own note-off right after it), 2 a note-on.
    uint8_t rank = 2;
    uint8_t onVelocity = 0, offVelocity = 0;  // a note of rank 1: both of its velocities
    uint8_t second = 0;                       // a note of rank 1: 1 for its note-off
    uint32_t pair = 0;  // a note of rank 1: which (notes alike but for it give the same bytes in any order)

    auto Key() const {
        return std::make_tuple(status & 0x0F, rank, key, onVelocity, offVelocity, pair, second, velocity, status);
    }
};
static_assert(sizeof(S_Note) == 12);

// A note that sounds: the instant it began (counted from the first) and its place among the notes
// of that instant.
struct S_Sounding {
    uint32_t instant;
    uint32_t index;
};

// The notes sounding on one channel and key, oldest first.
class C_SoundingNotes {
public:
    bool Empty() const { return head_ == items_.size(); }
    void Push(S_Sounding s) { items_.push_back(s); }
    S_Sounding Pop() {
        const S_Sounding oldest = items_[head_++];
        if (Empty()) {
            items_.clear();
            head_ = 0;
        }
        return oldest;
    }

private:
    std::vector<S_Sounding> items_;
    size_t head_ = 0;
};

// The events of every track in merged tick order: by tick, the events of one tick in track order
// and then in their order in the track (as a format-0 merge plays them). The tracks of a file read
// are each in tick order already: they are merged, not sorted again.
class C_MergedEvents {
public:
    explicit C_MergedEvents(I_MelodyData& data) {
        for (int t = 0; t < data.GetTrackCount(); ++t) {
            I_CUList<I_MelodyEvent>* events = data.GetTrack(t)->GetEventList();
            tracks_.push_back({events, 0});
            if (events->GetCount() > 0) heap_.push_back({events->GetAt(0)->GetTime(), static_cast<uint32_t>(t)});
        }
        std::make_heap(heap_.begin(), heap_.end(), Later);
    }

    // The next event, or null after the last.
    I_MelodyEvent* Next() {
        if (heap_.empty()) return nullptr;
        S_Track& track = tracks_[heap_.front().track];
        I_MelodyEvent* e = track.events->GetAt(track.next++);
        // The track stays first while its events keep the tick.
        if (track.next == track.events->GetCount()) {
            std::pop_heap(heap_.begin(), heap_.end(), Later);
            heap_.pop_back();
        } else if (const uint32_t tick = track.events->GetAt(track.next)->GetTime(); tick != heap_.front().tick) {
            std::pop_heap(heap_.begin(), heap_.end(), Later);
            heap_.back().tick = tick;
            std::push_heap(heap_.begin(), heap_.end(), Later);
        }
        return e;
    }

private:
    struct S_Track {
        I_CUList<I_MelodyEvent>* events;
        int next;
    };
    struct S_Head {
        uint32_t tick;
        uint32_t track;
    };
    static bool Later(const S_Head& a, const S_Head& b) {
        return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
    }

    std::vector<S_Track> tracks_;
    std::vector<S_Head> heap_;
};

bool IsNoteEvent(I_MelodyEvent* e) {
    const uint8_t kind = e->GetBytes()[0] & 0xF0;
    return kind == kNoteOff || kind == kNoteOn;
}

// How many note-ons and note-offs the tracks hold: the records the melody data gets.
size_t NoteEventCount(I_MelodyData& data) {
    size_t count = 0;
    for (int t = 0; t < data.GetTrackCount(); ++t) {
        I_CUList<I_MelodyEvent>* events = data.GetTrack(t)->GetEventList();
        for (int i = 0; i < events->GetCount(); ++i) count += IsNoteEvent(events->GetAt(i)) ? 1 : 0;
    }
    return count;
}

// The notes of every track, an instant at a time in time order, each instant's notes in their
// fixed order: handed to emit(when, notes) as the scaled time of the tempo map and the notes. A
// note-off ends the oldest note of its channel and key that sounds, over all tracks in merged
// tick order; one that ends a note begun at its own instant stays right after that note's
// note-on. Emit answers false to stop.
template <class Emit>
bool ForEachInstant(I_MelodyData& data, const C_TempoMap& tempoMap, Emit emit) {
    std::vector<C_SoundingNotes> sounding(16 * 128);
    std::vector<S_Note> notes;  // those of the instant
    uint32_t instant = 0, pairs = 0;
    uint32_t tick = 0;
    uint64_t when = 0;
    bool timed = false;
    const auto order = [](const S_Note& a, const S_Note& b) { return a.Key() < b.Key(); };
    C_MergedEvents merged(data);
    while (I_MelodyEvent* e = merged.Next()) {
        if (!IsNoteEvent(e)) continue;
        const uint8_t* b = e->GetBytes();
        const uint8_t kind = b[0] & 0xF0;
        if (!timed || e->GetTime() != tick) {
            tick = e->GetTime();
            const uint64_t at = tempoMap.Scaled(tick);
            // Ticks of one time (none while every tempo is above 0) are one instant.
            if (!timed || at != when) {
                if (!notes.empty()) {
                    std::sort(notes.begin(), notes.end(), order);
                    if (!emit(when, notes)) return false;
                    notes.clear();
                }
                ++instant;
                pairs = 0;
                when = at;
            }
            timed = true;
        }
        S_Note n{b[0], b[1], b[2]};
        if (kind == kNoteOn && b[2] == 0) {
            n.status = static_cast<uint8_t>(kNoteOff | (b[0] & 0x0F));
            n.velocity = kReleaseVelocity;
        }
        n.onVelocity = n.velocity;
        C_SoundingNotes& started = sounding[((b[0] & 0x0F) << 7) | (b[1] & 0x7F)];
        if ((n.status & 0xF0) == kNoteOn) {
            started.Push({instant, static_cast<uint32_t>(notes.size())});
        } else {
            n.rank = 0;
            if (!started.Empty()) {
                const S_Sounding oldest = started.Pop();
                if (oldest.instant == instant) {
                    S_Note& on = notes[oldest.index];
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
    if (notes.empty()) return true;
    std::sort(notes.begin(), notes.end(), order);
    return emit(when, notes);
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
        // A division of 0 (which the service reads as 100) among them.
        if (const std::string why = TimingRefusal(*data); !why.empty()) {
            std::fprintf(stderr, "\nImfpress: %s: %s\n", filtered, why.c_str());
            return {0};
        }
        const C_TempoMap tempoMap = TempoMapOf(*data);

        char name[8] = {};  // the chip name, cut at 8 bytes and padded with zeros
        std::memcpy(name, chip, strnlen(chip, sizeof name));
        out.insert(out.end(), name, name + sizeof name);
        uint8_t field[4];
        le::Put16(field, tenths);
        out.insert(out.end(), field, field + 2);
        const size_t countAt = out.size();
        out.insert(out.end(), 4, 0);  // the note count, once it is known
        // The records in one block, never moved as it fills.
        out.reserve(out.size() + 8 * NoteEventCount(*data));
        uint64_t count = 0;
        bool late = false;
        ForEachInstant(*data, tempoMap, [&](uint64_t when, const std::vector<S_Note>& notes) {
            const uint64_t time = tempoMap.InUnits(when, intervalUs);
            if (time > UINT32_MAX) {
                std::fprintf(stderr,
                             "\nImfpress: %s: a note at %llu intervals of %.1f ms is past the %u a time holds\n",
                             filtered, static_cast<unsigned long long>(time), tenths / 10.0, UINT32_MAX);
                late = true;
                return false;
            }
            size_t at = out.size();
            out.resize(at + 8 * notes.size());
            for (const S_Note& n : notes) {
                le::Put32(out.data() + at, static_cast<uint32_t>(time));
                out[at + 4] = n.status;
                out[at + 5] = n.key;
                out[at + 6] = n.velocity;
                out[at + 7] = 0;
                at += 8;
            }
            count += notes.size();
            return true;
        });
        if (late) return {0, EOVERFLOW};
        le::Put32(out.data() + countAt, static_cast<uint32_t>(count));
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
