// Feeds arbitrary bytes to the MIDI reader. Whatever it accepts is written back and read again:
// that must succeed, and where the model's times agree with its deltas (no 32-bit wrap of the
// track time) the second model must equal the first.
#include "services/melodyio/MelodyData.h"
#include "services/melodyio/MidiRead.h"
#include "services/melodyio/SmfWrite.h"
#include "tests/support/ModelDump.h"
#include "tests/fuzz/FuzzReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool TimesFollowDeltas(const std::vector<TrackDump>& tracks) {
    for (const TrackDump& t : tracks)
        for (size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i].time + t[i].delta != t[i + 1].time) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    C_MidiRead reader;
    C_MelodyData model;
    if (!reader.LoadBuffer(std::vector<uint8_t>(data, data + size)) || !ConvertToMelody(reader, true, model)) {
        fuzz_report::Report(reader.Reason().Text());
        return 0;
    }
    fuzz_report::Report("melody read");
    std::vector<uint8_t> written;
    if (!BuildSmf(model, written)) return 0;
    C_MidiRead again;
    C_MelodyData back;
    if (!again.LoadBuffer(written) || !ConvertToMelody(again, true, back)) std::abort();
    const std::vector<TrackDump> first = DumpTracks(model);
    if (TimesFollowDeltas(first) && DumpTracks(back) != first) std::abort();
    return 0;
}
