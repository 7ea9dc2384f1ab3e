/*
 * Track editing, text storage and signature access for the melody model over its own
 * C_MelodyTrackList, plus writing the model out as a Standard MIDI File. Calls by index and by id
 * both turn into list positions before they act, and removals delete the track the list hands
 * back.
 */
#include "MelodyData.h"

#include "SmfWrite.h"

#include <cstring>
#include <exception>
#include <memory>

C_MelodyData::C_MelodyData() : tracks_(new C_MelodyTrackList) {}

// The list is made in the constructor and given up here through its Release, not deleted.
C_MelodyData::~C_MelodyData() { tracks_->Release(); }

void C_MelodyData::StoreText(Text& text, const char* bytes, int length) {
    text.reset();
    if (!bytes) return;
    // A negative length means a NUL-terminated string: ("abc", -1) stores 3 bytes, while ("abc",
    // 2) stores "ab". A null pointer or a zero length leaves the field cleared, so its getter
    // returns null.
    const size_t n = length < 0 ? std::strlen(bytes) : static_cast<size_t>(length);
    if (n == 0) return;
    try {
        text.emplace(bytes, n);
    } catch (const std::exception&) {
        text.reset();  // out of memory: the field stays empty
    }
}

void C_MelodyData::GetTimeSignature(uint16_t* numerator, uint16_t* denominator) {
    if (numerator) *numerator = timeSigNumerator_;
    if (denominator) *denominator = timeSigDenominator_;
}

void C_MelodyData::GetKeySignature(uint16_t* sharpsFlats, uint16_t* minor) {
    if (sharpsFlats) *sharpsFlats = keySharpsFlats_;
    if (minor) *minor = keyMinor_;
}

void C_MelodyData::SetTimeSignature(uint16_t numerator, uint16_t denominator) {
    timeSigNumerator_ = numerator;
    timeSigDenominator_ = denominator;
}

void C_MelodyData::SetKeySignature(uint16_t sharpsFlats, uint16_t minor) {
    keySharpsFlats_ = sharpsFlats;
    keyMinor_ = minor;
}

I_MelodyTrack* C_MelodyData::PlaceTrack(int index) {
    try {
        // The unique_ptr owns the track until the list accepts it, so a refused placement frees
        // it.
        auto track = std::make_unique<C_MelodyTrack>();
        if (!tracks_->PlaceAt(index, track.get())) return nullptr;
        return track.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

I_MelodyTrack* C_MelodyData::AddTrack() { return PlaceTrack(tracks_->GetCount()); }

I_MelodyTrack* C_MelodyData::InsertTrackAt(int index) {
    // Inserting goes before an existing track; only an empty list takes index 0 as an append.
    const int count = tracks_->GetCount();
    // With 3 tracks, indices 0 to 2 pass and 3 is refused (AddTrack appends instead); with no
    // tracks only 0 passes.
    if (count == 0 ? index != 0 : (index < 0 || index >= count)) return nullptr;
    return PlaceTrack(index);
}

I_MelodyTrack* C_MelodyData::InsertTrackBefore(int id) {
    const int index = tracks_->IndexOfID(id);
    if (index < 0) return nullptr;
    return PlaceTrack(index);
}

int C_MelodyData::RemoveTrackAt(int index) {
    C_MelodyTrack* track = tracks_->RemoveAt(index);
    if (!track) return 0;
    delete track;
    return 1;
}

int C_MelodyData::RemoveTrack(int id) {
    C_MelodyTrack* track = tracks_->RemoveByID(id);
    if (!track) return 0;
    delete track;
    return 1;
}

void C_MelodyData::RemoveAllTracks() { tracks_->RemoveAll(); }

int C_MelodyData::MoveTrack(int fromIndex, int toIndex) { return tracks_->MoveItem(fromIndex, toIndex); }

int C_MelodyData::MoveTrackById(int id, int targetId) {
    const int from = tracks_->IndexOfID(id);
    const int to = tracks_->IndexOfID(targetId);
    if (from < 0 || to < 0) return 0;
    return tracks_->MoveItem(from, to);
}

int C_MelodyData::WriteSmf(int kind, const char* path, int, int) {
    // A null path goes on as an empty one; a failure's reason lands in writeReason_, where
    // WriteFailReason reads it.
    if (kind != kMelodyKindSmf) return writeReason_.Keep("Only Standard MIDI Files are written");
    return WriteSmfFile(*this, path ? path : "", writeReason_) ? 1 : 0;
}
