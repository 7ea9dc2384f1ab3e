#include "MidiRead.h"

#include "MelodyData.h"
#include "MidiBytes.h"
#include "TempoMap.h"
#include "platform/RegularFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace {

constexpr size_t kHeaderSize = 14;  // "MThd", length 6, format, track count, division
constexpr size_t kChunkHeaderSize = 8;
constexpr uint8_t kMetaEndOfTrack = 0x2F;

using midi::HasOneDataByte;

// A chunk id as four characters, "\xHH" for a byte that is not printable.
std::string ChunkIdText(const uint8_t* id) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        char piece[8];
        std::snprintf(piece, sizeof piece,
                      id[i] >= 0x20 && id[i] < 0x7F && id[i] != '"' && id[i] != '\\' ? "%c" : "\\x%02X", id[i]);
        text += piece;
    }
    return text;
}

}  // namespace

unsigned SmpteFramesPerSecond(uint16_t division) {
    // The high byte is the negated frame rate in two's complement.
    return static_cast<unsigned>(-static_cast<int>(static_cast<int8_t>(division >> 8)));
}

bool C_MidiRead::ReadFile(const std::string& path) {
    reason_.Clear();
    platform::FilePtr file(platform::OpenRegularFile(path));
    if (!file) {
        return reason_.Tell("Can't open the file");
    }
    struct stat st = {};
    if (fstat(fileno(file.get()), &st) != 0 || st.st_size <= 0) {
        return reason_.Keep("The file is empty");
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.assign(static_cast<size_t>(st.st_size), 0);
    } catch (const std::exception&) {
        return reason_.Tell("Out of memory during malloc call");
    }
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) {
        // A partly read file would parse as if its tail were zeros: refuse it.
        const std::string text = std::string("Read error: ") + std::strerror(errno) + "\n";
        return reason_.Tell(text.c_str());
    }
    bytes.resize(got);  // the file shrank since it was measured
    modTime_ = static_cast<int64_t>(st.st_mtime);
    buffer_ = std::move(bytes);
    return ParseHeader();
}

bool C_MidiRead::LoadBuffer(std::vector<uint8_t> bytes) {
    reason_.Clear();
    buffer_ = std::move(bytes);
    modTime_ = 0;
    return ParseHeader();
}

bool C_MidiRead::ParseHeader() {
    tracks_.clear();
    warnings_.clear();
    trailing_ = {};
    event_ = {};
    const uint8_t* p = buffer_.data();
    const size_t size = buffer_.size();
    // Every refusal keeps its reason: a caller has nothing else to show the user.
    if (size < kHeaderSize || std::memcmp(p, "MThd", 4) != 0) return reason_.Keep("Not a MIDI file (no MThd header)");
    if (midi::GetBe32(p + 4) != 6) return reason_.KeepFormat("MIDI header length %u is not 6", midi::GetBe32(p + 4));
    format_ = midi::GetBe16(p + 8);
    trackCount_ = midi::GetBe16(p + 10);
    division_ = midi::GetBe16(p + 12);
    if (IsSmpteDivision(division_) && (division_ & 0xFF) == 0)
        return reason_.KeepFormat("SMPTE time division of %u frames per second with 0 ticks per frame",
                                  SmpteFramesPerSecond(division_));

    size_t pos = kHeaderSize;
    // As many as the header declares, when the file has room for their chunk headers.
    tracks_.reserve(std::min<size_t>(trackCount_, (size - pos) / kChunkHeaderSize));
    for (uint16_t i = 0; i < trackCount_; ++i) {
        if (size - pos < kChunkHeaderSize)
            return reason_.KeepFormat("Track %u of %u is missing (the file ends early)", i + 1u,
                                      static_cast<unsigned>(trackCount_));
        if (std::memcmp(p + pos, "MTrk", 4) != 0)
            return reason_.KeepFormat("Track %u does not start with MTrk (an unknown chunk \"%s\" stands there)",
                                      i + 1u, ChunkIdText(p + pos).c_str());
        const uint32_t length = midi::GetBe32(p + pos + 4);
        pos += kChunkHeaderSize;
        if (length > size - pos)
            return reason_.KeepFormat("Track %u length %u runs past the end of the file", i + 1u, length);
        S_TrackReader track;
        track.pos = pos;
        track.end = pos + length;
        track.ended = length == 0;
        if (!track.ended && !ReadVarLen(track, track.time)) return reason_.Tell("Error in MIDI data\n");
        tracks_.push_back(track);
        pos += length;
    }
    NoteChunksPastTracks(pos);
    return true;
}

void C_MidiRead::NoteChunksPastTracks(size_t pos) {
    // Chunks of other kinds may follow the tracks (a reader skips them); a track chunk there is
    // music the header does not count, which the read leaves out: say so, once.
    const uint8_t* p = buffer_.data();
    const size_t size = buffer_.size();
    size_t count = 0, first = 0;
    while (size - pos >= kChunkHeaderSize) {
        if (std::memcmp(p + pos, "MTrk", 4) == 0 && count++ == 0) first = pos;
        const uint32_t length = midi::GetBe32(p + pos + 4);
        if (length > size - pos - kChunkHeaderSize) break;
        pos += kChunkHeaderSize + length;
    }
    if (count == 0) return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "%zu MTrk chunk%s after the %u track%s the header declares (offset %zu on) %s not read", count,
                  count == 1 ? "" : "s", static_cast<unsigned>(trackCount_), trackCount_ == 1 ? "" : "s", first,
                  count == 1 ? "is" : "are");
    warnings_.push_back(text);
}

std::vector<std::string> C_MidiRead::Warnings() const {
    std::vector<std::string> lines = warnings_;
    if (trailing_.tracks == 0) return lines;
    // One line a file however many tracks have such bytes: the first track, and how many.
    char text[240];
    int used =
        std::snprintf(text, sizeof text, "Track %zu: %zu bytes after its End of Track (offset %zu on) are not read",
                      trailing_.firstTrack + 1, trailing_.firstBytes, trailing_.firstOffset);
    if (trailing_.tracks > 1 && used > 0 && static_cast<size_t>(used) < sizeof text)
        std::snprintf(text + used, sizeof text - used, ", nor those after the End of Track of %zu more track%s",
                      trailing_.tracks - 1, trailing_.tracks == 2 ? "" : "s");
    lines.push_back(text);
    return lines;
}

bool C_MidiRead::ReadByte(S_TrackReader& track, uint8_t& value) {
    if (track.ended || Left(track) == 0) return false;
    value = buffer_[track.pos++];
    return true;
}

bool C_MidiRead::ReadDataByte(size_t index, uint8_t& value) {
    S_TrackReader& track = tracks_[index];
    if (!ReadByte(track, value)) return reason_.Keep("Event truncated");
    if (value < 0x80) return true;
    // A byte with its top bit set is a status byte: as a key, velocity or value it would be taken
    // for one no message can carry.
    return reason_.KeepFormat("Track %zu: data byte 0x%02X at offset %zu is not below 0x80", index + 1,
                              static_cast<unsigned>(value), track.pos - 1);
}

bool C_MidiRead::ReadVarLen(S_TrackReader& track, uint32_t& value) {
    uint32_t v = 0;
    for (int n = 0; n < midi::kMaxVarLenBytes; ++n) {
        uint8_t b;
        if (!ReadByte(track, b)) return false;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            value = v;
            return true;
        }
    }
    return false;  // a fifth byte would be needed: not a quantity of this format
}

bool C_MidiRead::ReadEvent(size_t index) {
    if (index >= tracks_.size()) return reason_.KeepFormat("No track %zu in the file", index + 1);
    S_TrackReader& track = tracks_[index];
    MidiEventRecord& ev = event_;
    uint8_t b;
    if (!ReadByte(track, b)) return reason_.Keep("Track ends without End of Track");
    ev.payload = nullptr;
    ev.data1 = ev.data2 = 0;

    if (b < 0x80) {
        if (track.runningStatus == 0) return reason_.Tell("Reference to missing running status.");
        ev.status = track.runningStatus;
        ev.data1 = b;
        if (HasOneDataByte(ev.status)) {
            ev.length = 2;
        } else {
            if (!ReadDataByte(index, ev.data2)) return false;
            ev.length = 3;
        }
    } else if (b <= 0xEF) {
        ev.status = b;
        track.runningStatus = b;
        if (!ReadDataByte(index, ev.data1)) return false;
        if (HasOneDataByte(b)) {
            ev.length = 2;
        } else {
            if (!ReadDataByte(index, ev.data2)) return false;
            ev.length = 3;
        }
    } else if (b == 0xF0 || b == 0xF7 || b == 0xFF) {
        const bool meta = b == 0xFF;
        ev.status = b;
        // The running status is kept across SysEx and meta events, though the standard cancels
        // it there: files our writer made before it stated the status again still read.
        if (meta && !ReadByte(track, ev.data1)) return reason_.Keep("Event truncated");
        uint32_t length;
        if (!ReadVarLen(track, length))
            return reason_.Tell(meta ? "Meta event truncated (length)" : "SysEx event truncated (length)");
        if (length > Left(track)) return reason_.Tell(meta ? "Meta event truncated" : "SysEx event truncated");
        // The payload stays in the file buffer; the model copies what it keeps.
        ev.length = length;
        ev.payload = length ? buffer_.data() + track.pos : nullptr;
        track.pos += length;
        if (meta && ev.data1 == kMetaEndOfTrack) {
            track.ended = true;
            // Whatever the chunk holds after its End of Track is no part of the track: the read
            // goes on without it, and says so.
            if (Left(track) > 0 && trailing_.tracks++ == 0) trailing_ = {1, index, Left(track), track.pos};
        }
    } else {
        // System common and real-time messages do not belong in a file.
        return reason_.KeepFormat("Status 0x%02X does not belong in a MIDI file", static_cast<unsigned>(b));
    }

    ev.time = track.time;
    ev.delta = 0;
    if (!track.ended) {
        uint32_t delta;
        if (!ReadVarLen(track, delta))
            return reason_.Keep(Left(track) == 0 ? "Track ends without End of Track"
                                                 : "Delta time longer than four bytes");
        // Times are absolute ticks in 32 bits: a track that runs past them cannot be timed.
        if (delta > UINT32_MAX - track.time)
            return reason_.KeepFormat("Track %zu runs past tick %u", index + 1, UINT32_MAX);
        ev.delta = delta;
        track.time += delta;
    }
    return true;
}

bool C_MidiRead::CountEventsLeft(size_t index, size_t& count) {
    count = 0;
    if (index >= tracks_.size()) return ReadEvent(index);
    // The bytes after an End of Track are noted when the events are read for real.
    const S_TrackReader track = tracks_[index];
    const S_Trailing trailing = trailing_;
    bool read = true;
    while (read && !tracks_[index].ended)
        if ((read = ReadEvent(index))) ++count;
    tracks_[index] = track;
    trailing_ = trailing;
    return read;
}

bool ConvertToMelody(C_MidiRead& reader, bool keepEvents, C_MelodyData& model) {
    // A division of 0 would time nothing; the model reports it as 100 (and keeps the file's own
    // value apart for those who must refuse it). An SMPTE division is kept as the file states it.
    const uint32_t division = reader.Division() ? reader.Division() : 100;
    C_TempoMap tempoMap(division);
    bool seenName = false, seenTimeSig = false, seenKeySig = false;
    uint32_t latestEnd = 0;

    try {
        if (keepEvents) model.Tracks().Reserve(static_cast<size_t>(model.GetTrackCount()) + reader.TrackCount());
    } catch (const std::exception&) {}
    for (size_t t = 0; t < reader.TrackCount(); ++t) {
        C_MelodyTrack* track = nullptr;
        if (keepEvents && !(track = static_cast<C_MelodyTrack*>(model.AddTrack())))
            return reader.Reason().Tell("Out of memory during malloc call");
        if (track) {
            // The track's list is made for just its events, counted ahead, not grown and copied
            // event by event (a song may hold 65,535 tracks of a few events each); without the
            // room the events still go in as they come.
            size_t count = 0;
            if (!reader.CountEventsLeft(t, count)) return false;
            try {
                track->Events().Reserve(count);
            } catch (const std::exception&) {}
        }
        while (!reader.Track(t).ended) {
            if (!reader.ReadEvent(t)) return false;
            const MidiEventRecord& ev = reader.Current();
            if (track && track->AddEvent(&ev) < 0) return reader.Reason().Tell("Out of memory during malloc call");
            if (ev.status != 0xFF) continue;
            const uint8_t* p = ev.payload;
            const char* text = reinterpret_cast<const char*>(p);
            const int length = static_cast<int>(ev.length);
            switch (ev.data1) {
            case 0x01:
                // A text ending in a line feed is text A, any other text B.
                if (length > 0) {
                    if (p[length - 1] == '\n') model.SetTextA(text, length);
                    else model.SetTextB(text, length);
                }
                break;
            case 0x02:
                if (length > 0) model.SetCopyright(text, length);
                break;
            case 0x03:
                if (length > 0 && !seenName) {
                    model.SetSequenceName(text, length);
                    seenName = true;
                }
                break;
            case 0x51:
                if (ev.length >= 3)
                    tempoMap.AddTempo(ev.time,
                                      (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2]);
                break;
            case 0x58:
                if (ev.length >= 2 && !seenTimeSig) {
                    // 2^byte1 as a 16-bit value: exponents of 16 and more leave 0.
                    const uint16_t denominator = p[1] < 16 ? static_cast<uint16_t>(1u << p[1]) : 0;
                    model.SetTimeSignature(p[0], denominator);
                    seenTimeSig = true;
                }
                break;
            case 0x59:
                if (ev.length >= 2 && !seenKeySig) {
                    model.SetKeySignature(p[0], p[1]);
                    seenKeySig = true;
                }
                break;
            default: break;
            }
        }
        if (reader.Track(t).time > latestEnd) latestEnd = reader.Track(t).time;
    }

    model.SetFormat(reader.Format());
    model.SetFileLength(static_cast<uint32_t>(reader.Length()));
    model.SetDivision(division);
    model.SetFileDivision(reader.Division());
    std::string warning;
    for (const std::string& line : reader.Warnings()) warning += (warning.empty() ? "" : "\n") + line;
    model.SetReadWarning(warning);
    // Summed exactly and rounded once; a duration past 2^32 ms (49 days) is held at its top.
    const uint64_t ms = tempoMap.Rounded(latestEnd, 1000);
    model.SetDuration(ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms));
    return true;
}
