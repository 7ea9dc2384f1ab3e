// Reading a WAV file back in tests: its samples (first channel, as signed 16-bit values), its
// events and its silence regions; and where the audiotool program is built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/model/WavFile.h"

namespace testing_support {

inline std::string AudioToolPath() { return std::string(TEST_BUILD_DIR) + "/tools/bin/audiotool"; }

struct WavEvent {
    int mainIndex, subIndex;
    uint32_t position;
    bool operator==(const WavEvent&) const = default;
};
struct WavRegion {
    uint32_t start, length;
    bool operator==(const WavRegion&) const = default;
};
struct WavContents {
    std::vector<int16_t> samples;
    std::vector<WavEvent> events;
    std::vector<WavRegion> regions;
};

// Empty when the file cannot be loaded.
inline WavContents ReadWavContents(const std::string& path) {
    WavContents w;
    C_WavFile file;
    if (!file.OpenWithData(path.c_str(), 0)) return w;
    I_WavData* sound = file.GetWavData();
    const uint32_t count = sound->GetWavInfo()->GetSampleCount();
    for (uint32_t i = 0; i < count; ++i) w.samples.push_back(static_cast<int16_t>(sound->GetBuffer()->GetSample(i, 0)));
    I_CUList<I_ActionEvent>* events = sound->GetActionEventMgr()->GetEventList();
    for (int i = 0; events && i < events->GetCount(); ++i)
        w.events.push_back(
            {events->GetAt(i)->GetMainIndex(), events->GetAt(i)->GetSubIndex(), events->GetAt(i)->GetSamplePos()});
    I_CUList<I_ActionSilenceRegion>* regions = sound->GetActionEventMgr()->GetSilenceRegionList();
    for (int i = 0; regions && i < regions->GetCount(); ++i)
        w.regions.push_back({regions->GetAt(i)->GetStart(), regions->GetAt(i)->GetLength()});
    return w;
}

}  // namespace testing_support
