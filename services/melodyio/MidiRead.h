// C_MidiRead: the Standard MIDI File reader, and ConvertToMelody, which reads a whole file into
// the melody model.
//
// A file is an "MThd" chunk (length 6: format, track count, division, each big-endian 16-bit)
// followed by one "MTrk" chunk per track. A track is a run of events, each after a delta time
// (a variable-length quantity of at most four bytes): channel messages (with running status),
// SysEx (0xF0/0xF7, length, payload) and meta events (0xFF, type, length, payload); the End of
// Track meta (0x2F) ends it; bytes after it are not read (a warning says so, as it does for track
// chunks after the count the header declares). A data byte of a channel message is below 0x80.
// Every length is checked against the bytes left in its chunk before anything is read; a problem
// fails the read and leaves its reason in Reason() (the service's known texts also on standard
// error).
//
//   C_MidiRead reader;
//   C_MelodyData model;
//   if (reader.ReadFile("/data/tune.mid") && ConvertToMelody(reader, true, model)) { ... }
#pragma once

#include "MidiBytes.h"
#include "interfaces/MelodyService.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class C_MelodyData;

class C_MidiRead {
public:
    // One a track chunk, and a file may hold 65,535 of them: kept to what reading needs.
    struct S_TrackReader {
        size_t pos = 0;             // read offset in the buffer
        size_t end = 0;             // offset of the first byte after the chunk's data
        uint32_t time = 0;          // absolute ticks of the next event
        uint8_t runningStatus = 0;  // 0: none
        bool ended = false;         // empty chunk, or End of Track seen
    };

    // Reads the whole file and parses its header and track chunks. False (the reason in
    // Reason()) when the file cannot be read or is no MIDI file.
    bool ReadFile(const std::string& path);
    // The same for bytes in memory (modification time 0).
    bool LoadBuffer(std::vector<uint8_t> bytes);

    // Reads the next event of a track into Current(). False at the track's end, on malformed
    // or truncated data, or for a track index that does not exist.
    bool ReadEvent(size_t track);

    // The number of events left in a track, its End of Track among them: read ahead, and the
    // track left where it stood, so room can be made for just its events. False (the reason in
    // Reason()) when ReadEvent would fail on one of them.
    bool CountEventsLeft(size_t track, size_t& count);

    const MidiEventRecord& Current() const { return event_; }
    const S_TrackReader& Track(size_t index) const { return tracks_[index]; }
    size_t TrackCount() const { return tracks_.size(); }
    uint16_t Format() const { return format_; }
    uint16_t Division() const { return division_; }
    size_t Length() const { return buffer_.size(); }
    // Seconds since 1970 (UTC) of the file's last write.
    int64_t ModificationTime() const { return modTime_; }
    // What the reads so far left out of the file, one line each: track chunks after the count
    // the header declares, and bytes after a track's End of Track (one line for all tracks: the
    // first such track and how many more); the read itself succeeds.
    std::vector<std::string> Warnings() const;
    // Why the last read failed (empty while every read succeeded).
    midi::C_FailReason& Reason() { return reason_; }

private:
    bool ParseHeader();
    // Notes the track chunks that follow the declared tracks from pos on.
    void NoteChunksPastTracks(size_t pos);
    bool ReadVarLen(S_TrackReader& track, uint32_t& value);
    bool ReadByte(S_TrackReader& track, uint8_t& value);
    // A data byte of a channel message of the track: refused (with the track and the byte's
    // offset in the file) when its top bit is set.
    bool ReadDataByte(size_t index, uint8_t& value);
    size_t Left(const S_TrackReader& track) const { return track.end - track.pos; }

    std::vector<uint8_t> buffer_;
    int64_t modTime_ = 0;
    uint16_t format_ = 0;
    uint16_t trackCount_ = 0;
    uint16_t division_ = 0;
    std::vector<S_TrackReader> tracks_;
    MidiEventRecord event_ = {};
    midi::C_FailReason reason_;
    std::vector<std::string> warnings_;
    // The tracks with bytes after their End of Track, and the first of them.
    struct S_Trailing {
        size_t tracks = 0;
        size_t firstTrack = 0;
        size_t firstBytes = 0;
        size_t firstOffset = 0;
    } trailing_;
};

// A division with its top bit set is an SMPTE one: the high byte the negated frames per second
// (24, 25, 29 for the drop-frame 29.97, 30), the low byte the ticks per frame.
inline bool IsSmpteDivision(uint16_t division) { return (division & 0x8000) != 0; }
unsigned SmpteFramesPerSecond(uint16_t division);

// Reads every track of a loaded reader into the model: format, file length, division (0 is
// taken as 100; an SMPTE one kept as it is), duration in ms from the tempo map of every track
// (500,000 us a quarter note before the first tempo event; for an SMPTE division from the frames
// and ticks per frame), summed exactly and rounded once, texts, time and key signature, and with
// keepEvents one model track per file track holding its events, and the reader's warnings. False
// when an event cannot be read (the model may then hold part of the file).
bool ConvertToMelody(C_MidiRead& reader, bool keepEvents, C_MelodyData& model);
