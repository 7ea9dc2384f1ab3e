/*
 * Loads a melody file through the MIDI reader into its embedded model, keeps a reference count,
 * and converts Unix seconds to file-time ticks.
 */
#include "MelodyFile.h"

#include "MidiRead.h"

int C_MelodyFile::Release() {
    const int count = --refCount_;
    if (count <= 0) delete this;
    return count;
}

bool C_MelodyFile::Load(const char* path, bool keepEvents, std::string& reason) {
    C_MidiRead reader;
    // A failed conversion may leave tracks in the model, but the path, size, time and loaded flag
    // stay as they were.
    if (!path || !reader.ReadFile(path) || !ConvertToMelody(reader, keepEvents, data_)) {
        reason = reader.Reason().Text();
        return false;
    }
    path_ = path;
    loaded_ = 1;
    size_ = static_cast<int>(data_.GetFileLength());
    SetModificationTime(reader.ModificationTime());
    return true;
}

void C_MelodyFile::SetModificationTime(int64_t seconds) {
    // File times count 100-ns ticks from 1601; times before that cannot be shown.
    const int64_t kTicksPerSecond = 10000000;
    const int64_t epochSeconds = static_cast<int64_t>(platform::kFileTimeUnixEpoch / kTicksPerSecond);
    // Seconds whose tick count would be negative or would exceed INT64_MAX leave the time
    // unchanged.
    if (seconds < -epochSeconds || seconds > INT64_MAX / kTicksPerSecond - epochSeconds) return;
    const uint64_t ticks = static_cast<uint64_t>(seconds + epochSeconds) * kTicksPerSecond;
    time_.SetFileTime(platform::FileTimeFromTicks(ticks));
}
