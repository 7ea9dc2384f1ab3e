#include "SmfWrite.h"

#include "MidiBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/SafeReplace.h"

namespace {

using midi::HasOneDataByte;

bool PutEvent(std::vector<uint8_t>& out, I_MelodyEvent& ev, uint8_t& running) {
    const uint8_t* bytes = ev.GetBytes();
    const uint8_t status = bytes[0];
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        const uint32_t length = ev.GetLength();
        const uint8_t* payload = ev.GetPayload();
        if (length && !payload) return false;
        // The standard has SysEx and meta events cancel running status: the channel message
        // after one states its status again, or other readers take its first data byte for one.
        running = 0;
        out.push_back(status);
        if (status == 0xFF) out.push_back(bytes[1]);
        if (!midi::PutVarLen(out, length)) return false;
        out.insert(out.end(), payload, payload + length);
        return true;
    }
    // Only channel messages are left; any other byte (a data value, a system common or
    // real-time status) would make a file that no reader takes back as this model.
    if (status < 0x80 || status > 0xEF) return false;
    // Nor does a file hold a data byte with bit 7 set: a reader takes it for a status.
    if (bytes[1] >= 0x80 || (!HasOneDataByte(status) && bytes[2] >= 0x80)) return false;
    if (status != running) out.push_back(status);
    running = status;
    out.push_back(bytes[1]);
    if (!HasOneDataByte(status)) out.push_back(bytes[2]);
    return true;
}

bool PutTrack(std::vector<uint8_t>& out, I_MelodyTrack& track, int trackIndex, std::string* why) {
    I_CUList<I_MelodyEvent>* events = track.GetEventList();
    if (!events) return false;
    // A file times each event by its delta from the one before: an event placed before one of a
    // later time has no delta that gives its own time, and would be written at another.
    for (int i = 1; i < events->GetCount(); ++i) {
        I_MelodyEvent* before = events->GetAt(i - 1);
        I_MelodyEvent* ev = events->GetAt(i);
        if (!before || !ev || ev->GetTime() >= before->GetTime()) continue;
        if (why)
            *why = "Track " + std::to_string(trackIndex + 1) + ": event " + std::to_string(i + 1) + " at tick " +
                   std::to_string(ev->GetTime()) + " comes after one at tick " + std::to_string(before->GetTime()) +
                   ": the events are out of time order";
        return false;
    }
    // The chunk goes straight into the file's bytes; its length is put in once it is known.
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    const size_t start = out.size();
    uint8_t running = 0;  // the first channel message always carries its status
    const int count = events->GetCount();
    for (int i = 0; i < count; ++i) {
        I_MelodyEvent* ev = events->GetAt(i);
        if (!ev) return false;
        if (i == 0 && !midi::PutVarLen(out, ev->GetTime())) return false;
        if (!PutEvent(out, *ev, running)) return false;
        if (i + 1 < count && !midi::PutVarLen(out, ev->GetDelta())) return false;
    }
    const size_t length = out.size() - start;
    if (length > UINT32_MAX) return false;
    for (int i = 0; i < 4; ++i) out[start - 4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    return true;
}

}  // namespace

bool BuildSmf(I_MelodyData& model, std::vector<uint8_t>& out, std::string* why) {
    I_CUList<I_MelodyTrack>* tracks = model.GetTrackList();
    if (!tracks) return false;
    const int count = tracks->GetCount();
    // The header holds both in 16 bits: a larger value would be cut to another one.
    if (count > 0xFFFF || model.GetDivision() > 0xFFFF) return false;
    out.clear();
    // A model read from a file writes back to about its size.
    out.reserve(model.GetFileLength());
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    midi::PutBe32(out, 6);
    midi::PutBe16(out, count > 1 ? 1 : 0);
    midi::PutBe16(out, static_cast<uint32_t>(count));
    midi::PutBe16(out, model.GetDivision());
    for (int i = 0; i < count; ++i) {
        I_MelodyTrack* track = tracks->GetAt(i);
        if (!track || !PutTrack(out, *track, i, why)) return false;
    }
    return true;
}

bool WriteSmfFile(I_MelodyData& model, const std::string& path, midi::C_FailReason& reason) {
    reason.Clear();
    std::vector<uint8_t> bytes;
    try {
        std::string why;
        if (!BuildSmf(model, bytes, &why))
            return reason.Keep(why.empty() ? "The melody holds a value that cannot be written" : why.c_str());
    } catch (const std::exception&) {
        return reason.Tell("Out of memory during malloc call");
    }
    platform::SafeReplace out(path);
    // A failure keeps the system's reason with the path, and leaves its code in errno for callers
    // that have only the service's interface (the code, 0 when it was no system error).
    const auto failed = [&] {
        const int code = out.ErrorCode();
        reason.Keep(out.Error().c_str());
        errno = code;
        return false;
    };
    if (!out.Ok()) {
        // The text ends its line, so the next line written to the stream starts whole.
        reason.Tell("Can't open the file for output\n");
        return failed();
    }
    if (!out.Write(bytes) || !out.Commit()) return failed();
    return true;
}
