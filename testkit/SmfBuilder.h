// Builds Standard MIDI Files byte by byte for the tests, so each fixture shows exactly the bytes
// it is about:
//
//   SmfTrack t;
//   t.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x3C, 0x00}).Delta(0).EndOfTrack();
//   std::vector<uint8_t> file = Smf(0, 96, {t});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A variable-length quantity as the format writes it (no length limit, so tests can build
// over-long ones with Raw).
inline Bytes VarLen(uint32_t v) {
    Bytes groups;
    do {
        groups.insert(groups.begin(), static_cast<uint8_t>(v & 0x7F));
        v >>= 7;
    } while (v);
    for (size_t i = 0; i + 1 < groups.size(); ++i) groups[i] |= 0x80;
    return groups;
}

struct SmfTrack {
    ::Bytes data;

    SmfTrack& Delta(uint32_t ticks) { return Raw(VarLen(ticks)); }
    SmfTrack& Put(std::initializer_list<uint8_t> bytes) {
        data.insert(data.end(), bytes);
        return *this;
    }
    SmfTrack& Raw(const ::Bytes& bytes) {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    SmfTrack& Meta(uint8_t type, const ::Bytes& payload) {
        data.push_back(0xFF);
        data.push_back(type);
        Raw(VarLen(static_cast<uint32_t>(payload.size())));
        return Raw(payload);
    }
    SmfTrack& MetaText(uint8_t type, const std::string& text) { return Meta(type, ::Bytes(text.begin(), text.end())); }
    SmfTrack& Tempo(uint32_t usPerQuarter) {
        return Meta(0x51, {static_cast<uint8_t>(usPerQuarter >> 16), static_cast<uint8_t>(usPerQuarter >> 8),
                           static_cast<uint8_t>(usPerQuarter)});
    }
    SmfTrack& SysEx(uint8_t status, const ::Bytes& payload) {
        data.push_back(status);
        Raw(VarLen(static_cast<uint32_t>(payload.size())));
        return Raw(payload);
    }
    SmfTrack& EndOfTrack() { return Meta(0x2F, {}); }
};

inline void PutBe(Bytes& out, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// "MThd" with the given header length (6 in a good file) and the fields, then one "MTrk" per track.
inline Bytes Smf(uint16_t format, uint16_t division, const std::vector<SmfTrack>& tracks, uint32_t headerLength = 6,
                 int trackCount = -1) {
    Bytes out = {'M', 'T', 'h', 'd'};
    PutBe(out, headerLength, 4);
    PutBe(out, format, 2);
    PutBe(out, trackCount < 0 ? static_cast<uint32_t>(tracks.size()) : static_cast<uint32_t>(trackCount), 2);
    PutBe(out, division, 2);
    for (const SmfTrack& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        PutBe(out, static_cast<uint32_t>(t.data.size()), 4);
        out.insert(out.end(), t.data.begin(), t.data.end());
    }
    return out;
}
