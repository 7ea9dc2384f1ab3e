// Imfpress: the melody converter of the melody road.
//
//   int ConvertMelodyToIMFByFXFTimeInterval(const char* chip, double intervalMs, filtered, output)
//
// Reads the filtered MIDI file through the melody service and writes the melody data: "IMF1", the
// chip name (8 bytes, zero-padded), the interval in tenths of a millisecond (u16), the note
// count (u32), then per note-on or note-off of every track in time order {u32 time in intervals,
// status, key, velocity, 0}. Times assume 500 ms a quarter note. 1 when written, 0 otherwise
// (a file the service cannot read, an interval outside 0.1 to 1000 ms).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/LeBytes.h"
#include "outside/MelodyFiles.h"
#include "platform/Export.h"

namespace {

struct S_Note {
    uint64_t timeMs;
    uint8_t status, key, velocity;
};

constexpr uint32_t kMillisecondsPerQuarter = 500;

}  // namespace

PLATFORM_EXPORT int ConvertMelodyToIMFByFXFTimeInterval(const char* chip, double intervalMs, const char* filtered,
                                                        const char* output) {
    if (!chip || !output || !(intervalMs >= 0.1 && intervalMs <= 1000.0)) return 0;
    C_OpenMelody melody(filtered, "Imfpress");
    I_MelodyData* data = melody.Data();
    if (!data) return 0;
    const uint32_t division = data->GetDivision() ? data->GetDivision() : 96;
    std::vector<S_Note> notes;
    for (int t = 0; t < data->GetTrackCount(); ++t) {
        I_CUList<I_MelodyEvent>* events = data->GetTrack(t)->GetEventList();
        for (int i = 0; i < events->GetCount(); ++i) {
            I_MelodyEvent* e = events->GetAt(i);
            const uint8_t kind = e->GetStatus() & 0xF0;
            if (kind != 0x80 && kind != 0x90) continue;
            const uint8_t* b = e->GetBytes();
            notes.push_back({uint64_t{e->GetTime()} * kMillisecondsPerQuarter / division, b[0], b[1], b[2]});
        }
    }
    std::stable_sort(notes.begin(), notes.end(), [](const S_Note& a, const S_Note& b) { return a.timeMs < b.timeMs; });

    std::vector<uint8_t> out = {'I', 'M', 'F', '1'};
    char name[8] = {};  // the chip name, cut at 8 bytes and padded with zeros
    std::memcpy(name, chip, strnlen(chip, sizeof name));
    out.insert(out.end(), name, name + sizeof name);
    uint8_t field[4];
    le::Put16(field, static_cast<uint16_t>(intervalMs * 10.0 + 0.5));
    out.insert(out.end(), field, field + 2);
    le::Put32(field, static_cast<uint32_t>(notes.size()));
    out.insert(out.end(), field, field + 4);
    for (const S_Note& n : notes) {
        le::Put32(field, static_cast<uint32_t>(std::min(static_cast<double>(n.timeMs) / intervalMs, 4294967295.0)));
        out.insert(out.end(), field, field + 4);
        out.insert(out.end(), {n.status, n.key, n.velocity, 0});
    }
    std::FILE* file = std::fopen(output, "wb");
    if (!file) return 0;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return (std::fclose(file) == 0 && written) ? 1 : 0;
}
