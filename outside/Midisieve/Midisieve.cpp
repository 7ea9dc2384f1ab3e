// Midisieve: the MIDI filter of the melody road.
//
//   int Initial(uint8_t* settings)                           fills the 73-byte block; 1
//   int Midisieve(window, source, filtered, settings)        0 when the filtered file was written
//   int ConvertResourceToBinary(window, settings, filtered, romBin, record)   1 when written
//
// The filter reads the source through the melody service and writes it back without its SysEx
// events (the chip plays none); every event it keeps stays at its tick. The ROM-bin file is
// "RBF1", the 73-byte settings block as received, the track count (u16) and each track's event
// count (u32). The melody's user events (marker texts "(main,sub)", at their milliseconds by the
// tempo map) and instrument numbers (program changes) go into the resource record. A file the
// service cannot read fails the call, and so does a timing that means nothing (TimingRefusal.h: a
// header division of 0 among them), with the reason posted to the window; bytes the service left
// out of the source (after a track's End of Track) and a melody without a note are converted with
// a warning each; the lines of the ROM-bin step name the record's resource (the filtered file when there is
// no record). A failed call leaves errno as the system's reason when a file could not be written.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/CUMessage.h"
#include "common/LeBytes.h"
#include "interfaces/PrjStatInfo.h"
#include "outside/MelodyFiles.h"
#include "platform/Export.h"
#include "platform/MessageTarget.h"
#include "services/melodyio/TempoMap.h"
#include "services/melodyio/TimingRefusal.h"

namespace {

constexpr size_t kSettingsSize = 73;
constexpr uint8_t kMetaMarker = 0x06;
constexpr uint32_t kLongestDelta = 0x0FFFFFFF;  // the largest variable-length quantity
constexpr int kMessageWarning = 2;
constexpr int kMessageError = 3;

bool IsSysEx(I_MelodyEvent* e) { return e->GetStatus() == 0xF0 || e->GetStatus() == 0xF7; }

bool IsSoundingNote(I_MelodyEvent* e) { return (e->GetStatus() & 0xF0) == 0x90 && e->GetBytes()[2] != 0; }

void Post(platform::WindowHandle window, int type, const std::string& text) {
    OutputCUMessage(window, type, ("Midisieve: " + text).c_str(), nullptr, 0);
}

S_Answer Filter(platform::WindowHandle window, const char* source, const char* filtered, uint8_t* settings) {
    if (!settings || !filtered) return {1};
    C_OpenMelody melody(source, "Midisieve");
    C_MelodyData* data = melody.Model();
    if (!data) return {1};
    // The chip must not get times the song never had (a header division of 0, which the service
    // reads as 100, among them); a format-2 file of one track is written as format 0.
    if (const std::string why = TimingRefusal(*data); !why.empty()) {
        Post(window, kMessageError, std::string(source) + ": " + why);
        return {1};
    }
    // The filtered file holds what the service read: what it left out is said.
    for (const char* left = data->GetReadWarning(); left && *left;) {
        const char* end = std::strchr(left, '\n');
        const size_t length = end ? static_cast<size_t>(end - left) : std::strlen(left);
        Post(window, kMessageWarning, std::string(source) + ": " + std::string(left, length));
        left += length + (end ? 1 : 0);
    }
    for (int t = 0; t < data->GetTrackCount(); ++t) {
        C_MelodyTrack* track = data->Tracks().ItemAt(t);
        if (track->RemoveEventsWhere(IsSysEx) == 0) continue;
        // The events kept keep their ticks; a file holds at most 2^28 - 1 ticks between two.
        I_CUList<I_MelodyEvent>* events = track->GetEventList();
        for (int i = 0; i + 1 < events->GetCount(); ++i) {
            const uint32_t from = events->GetAt(i)->GetTime(), to = events->GetAt(i + 1)->GetTime();
            if (to - from <= kLongestDelta) continue;
            Post(window, kMessageError,
                 std::string(source) + ": track " + std::to_string(t + 1) + " would hold a gap of " +
                     std::to_string(to - from) + " ticks from tick " + std::to_string(from) + " to tick " +
                     std::to_string(to) + " without its SysEx events, past the " + std::to_string(kLongestDelta) +
                     " ticks a MIDI file holds between two events");
            return {1};
        }
    }
    errno = 0;
    if (data->WriteSmf(kMelodyKindSmf, filtered, 0, 0)) return {0};
    const int code = errno;
    // A system error is the road's to tell, with the path; any other reason is said here.
    if (code == 0) Post(window, kMessageError, data->WriteFailReason());
    return {1, code};
}

S_Answer ToBinary(platform::WindowHandle window, uint8_t* settings, const char* filtered, const char* romBin,
                  I_PrjStatResInfo* record) {
    if (!settings || !romBin) return {0};
    C_OpenMelody melody(filtered, "Midisieve");
    I_MelodyData* data = melody.Data();
    if (!data) return {0};
    // The lines name the resource the user knows; the filtered file is the job's own.
    const std::string named = record && record->GetName() && *record->GetName() ? record->GetName() : filtered;
    if (const std::string why = TimingRefusal(*data); !why.empty()) {
        Post(window, kMessageError, named + ": " + why);
        return {0};
    }
    const C_TempoMap tempoMap = TempoMapOf(*data);
    std::vector<uint8_t> out = {'R', 'B', 'F', '1'};
    out.insert(out.end(), settings, settings + kSettingsSize);
    uint8_t field[4];
    le::Put16(field, static_cast<uint16_t>(data->GetTrackCount()));
    out.insert(out.end(), field, field + 2);
    bool anyNote = false;
    for (int t = 0; t < data->GetTrackCount(); ++t) {
        I_CUList<I_MelodyEvent>* events = data->GetTrack(t)->GetEventList();
        le::Put32(field, static_cast<uint32_t>(events->GetCount()));
        out.insert(out.end(), field, field + 4);
        for (int i = 0; i < events->GetCount(); ++i) {
            I_MelodyEvent* e = events->GetAt(i);
            anyNote = anyNote || IsSoundingNote(e);
            if (!record) continue;
            if ((e->GetStatus() & 0xF0) == 0xC0) record->AddIndex(e->GetBytes()[1]);
            int main = 0, sub = 0;
            const uint8_t* text = e->GetPayload();
            if (e->GetStatus() == 0xFF && e->GetBytes()[1] == kMetaMarker && text) {
                const std::string marker(reinterpret_cast<const char*>(text), e->GetLength());
                if (std::sscanf(marker.c_str(), "(%d,%d)", &main, &sub) != 2) continue;
                const uint64_t ms = tempoMap.Rounded(e->GetTime(), 1000);
                if (ms > INT_MAX) {
                    Post(window, kMessageError,
                         named + ": the user event " + marker + " at tick " + std::to_string(e->GetTime()) +
                             " falls past " + std::to_string(INT_MAX) + " ms, the latest time a user event can have");
                    return {0};
                }
                record->GetActionEventMgr()->AddEventByTime(main, static_cast<int>(ms), marker.c_str(), sub);
            }
        }
    }
    if (!anyNote) Post(window, kMessageWarning, named + ": the melody has no note; its chip melody is empty");
    int code = 0;
    if (const std::string why = WriteWholeFile(romBin, out, code); !why.empty()) {
        if (code == 0) Post(window, kMessageError, why);
        return {0, code};
    }
    return {1};
}

}  // namespace

PLATFORM_EXPORT int Initial(uint8_t* settings) {
    if (!settings) return 0;
    settings[0] = 1;                   // block version
    le::Put32(settings + 11, 0x0100);  // mode bits of the filter
    return 1;
}

PLATFORM_EXPORT int Midisieve(platform::WindowHandle window, const char* source, const char* filtered,
                              uint8_t* settings) {
    return Answer(Filter(window, source, filtered, settings));
}

PLATFORM_EXPORT int ConvertResourceToBinary(platform::WindowHandle window, uint8_t* settings, const char* filtered,
                                            const char* romBin, I_PrjStatResInfo* record) {
    return Answer(ToBinary(window, settings, filtered, romBin, record));
}
