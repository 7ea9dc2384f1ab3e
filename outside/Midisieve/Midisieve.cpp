// Midisieve: the MIDI filter of the melody road.
//
//   int Initial(uint8_t* settings)                           fills the 73-byte block; 1
//   int Midisieve(window, source, filtered, settings)        0 when the filtered file was written
//   int ConvertResourceToBinary(window, settings, filtered, romBin, record)   1 when written
//
// The filter reads the source through the melody service and writes it back without its SysEx
// events (the chip plays none). The ROM-bin file is "RBF1", the 73-byte settings block as
// received, the track count (u16) and each track's event count (u32). The melody's user events
// (marker texts "(main,sub)") and instrument numbers (program changes) go into the resource
// record. A file the service cannot read fails the call.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/LeBytes.h"
#include "interfaces/PrjStatInfo.h"
#include "outside/MelodyFiles.h"
#include "platform/Export.h"
#include "platform/MessageTarget.h"

namespace {

constexpr size_t kSettingsSize = 73;
constexpr uint8_t kMetaMarker = 0x06;
constexpr uint32_t kMillisecondsPerQuarter = 500;  // the files' tempo is not followed here

bool IsSysEx(I_MelodyEvent* e) { return e->GetStatus() == 0xF0 || e->GetStatus() == 0xF7; }

}  // namespace

PLATFORM_EXPORT int Initial(uint8_t* settings) {
    if (!settings) return 0;
    settings[0] = 1;                   // block version
    le::Put32(settings + 11, 0x0100);  // mode bits of the filter
    return 1;
}

PLATFORM_EXPORT int Midisieve(platform::WindowHandle, const char* source, const char* filtered, uint8_t* settings) {
    if (!settings || !filtered) return 1;
    C_OpenMelody melody(source, "Midisieve");
    I_MelodyData* data = melody.Data();
    if (!data) return 1;
    for (int t = 0; t < data->GetTrackCount(); ++t) {
        I_MelodyTrack* track = data->GetTrack(t);
        I_CUList<I_MelodyEvent>* events = track->GetEventList();
        for (int i = events->GetCount() - 1; i >= 0; --i)
            if (IsSysEx(events->GetAt(i))) track->RemoveEventAt(i);
    }
    return data->WriteSmf(kMelodyKindSmf, filtered, 0, 0) ? 0 : 1;
}

PLATFORM_EXPORT int ConvertResourceToBinary(platform::WindowHandle, uint8_t* settings, const char* filtered,
                                            const char* romBin, I_PrjStatResInfo* record) {
    if (!settings || !romBin) return 0;
    C_OpenMelody melody(filtered, "Midisieve");
    I_MelodyData* data = melody.Data();
    if (!data) return 0;
    const uint32_t division = data->GetDivision() ? data->GetDivision() : 96;
    std::vector<uint8_t> out = {'R', 'B', 'F', '1'};
    out.insert(out.end(), settings, settings + kSettingsSize);
    uint8_t field[4];
    le::Put16(field, static_cast<uint16_t>(data->GetTrackCount()));
    out.insert(out.end(), field, field + 2);
    for (int t = 0; t < data->GetTrackCount(); ++t) {
        I_CUList<I_MelodyEvent>* events = data->GetTrack(t)->GetEventList();
        le::Put32(field, static_cast<uint32_t>(events->GetCount()));
        out.insert(out.end(), field, field + 4);
        for (int i = 0; record && i < events->GetCount(); ++i) {
            I_MelodyEvent* e = events->GetAt(i);
            if ((e->GetStatus() & 0xF0) == 0xC0) record->AddIndex(e->GetBytes()[1]);
            int main = 0, sub = 0;
            const uint8_t* text = e->GetPayload();
            if (e->GetStatus() == 0xFF && e->GetBytes()[1] == kMetaMarker && text) {
                const std::string marker(reinterpret_cast<const char*>(text), e->GetLength());
                if (std::sscanf(marker.c_str(), "(%d,%d)", &main, &sub) == 2)
                    record->GetActionEventMgr()->AddEventByTime(
                        main, static_cast<int>(uint64_t{e->GetTime()} * kMillisecondsPerQuarter / division),
                        marker.c_str(), sub);
            }
        }
    }
    std::FILE* file = std::fopen(romBin, "wb");
    if (!file) return 0;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return (std::fclose(file) == 0 && written) ? 1 : 0;
}
