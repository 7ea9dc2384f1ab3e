// Builds small `.WIO` files for the tests: a PCM WAV with the light-curve chunks appended after
// "data", and plain "WIOD" and "VXLW" payloads in their chunk layouts (encipher them with
// EncipherLedChunkForTest before they go into a file).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/LeBytes.h"

namespace wio_test {

using Bytes = std::vector<uint8_t>;

struct WavSpec {
    uint16_t channels = 1;
    uint16_t bits = 16;
    uint32_t rate = 8000;
    Bytes samples;  // the "data" bytes as stored
};

// RIFF/WAVE with "fmt " (PCM), "data" and then the chunks in the order given.
inline Bytes WioFile(const WavSpec& wav, const std::vector<std::pair<std::string, Bytes>>& chunks) {
    LeWriter w;
    w.Bytes("RIFF", 4);
    w.U32(0);
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(16);
    w.U16(1);
    w.U16(wav.channels);
    w.U32(wav.rate);
    const uint16_t align = static_cast<uint16_t>(wav.channels * (wav.bits / 8));
    w.U32(wav.rate * align);
    w.U16(align);
    w.U16(wav.bits);
    auto chunk = [&w](const char* id, const Bytes& payload) {
        w.Bytes(id, 4);
        w.U32(static_cast<uint32_t>(payload.size()));
        w.Bytes(payload.data(), payload.size());
        if (payload.size() % 2) w.U8(0);
    };
    chunk("data", wav.samples);
    for (const auto& [id, payload] : chunks) chunk(id.c_str(), payload);
    w.Patch32(4, static_cast<uint32_t>(w.Size() - 8));
    return w.Buffer();
}

// A RIFF file with one more chunk at its end (the RIFF size follows).
inline Bytes AppendChunk(Bytes riff, const char* id, const Bytes& payload) {
    LeWriter w(riff);
    w.Bytes(id, 4);
    w.U32(static_cast<uint32_t>(payload.size()));
    w.Bytes(payload.data(), payload.size());
    if (payload.size() % 2) w.U8(0);
    w.Patch32(4, static_cast<uint32_t>(w.Size() - 8));
    return riff;
}

// count 16-bit mono samples of the given value.
inline Bytes Samples16(uint32_t count, int16_t value = 1000) {
    LeWriter w;
    for (uint32_t i = 0; i < count; ++i) w.U16(static_cast<uint16_t>(value));
    return w.Buffer();
}

// One level curve [start, end] at level on a pin of a "WIOD" payload.
struct LevelPin {
    uint8_t pin;
    uint32_t start, end;
    uint8_t level;
};

// The 32-byte "WIO" 1.00 header of a "WIOD" payload.
struct WiodHeaderFields {
    uint8_t pinRecords = 0;
    uint32_t tableOffset = 32;  // of the pin-record offset table
    uint16_t groupRecords = 0;
    uint32_t groupOffset = 32;
    uint32_t kept14 = 0;  // values the reader keeps without using them
    uint8_t kept30 = 0, kept31 = 0;
};

inline void WiodHeader(LeWriter& w, const WiodHeaderFields& h) {
    w.Bytes("WIO", 3);
    w.Zeros(2);
    w.U8(1);
    w.U8(0);
    w.U8(0);
    w.U8(h.pinRecords);
    w.U32(h.tableOffset);
    w.U8(0);
    w.U32(h.kept14);
    w.U16(h.groupRecords);
    w.U32(h.groupOffset);
    w.Zeros(6);
    w.U8(h.kept30);
    w.U8(h.kept31);
}

// "WIO" 1.00 header, no colour groups, the pin-record offset table at 32, one level record per pin.
inline Bytes WiodPayload(const std::vector<LevelPin>& pins) {
    LeWriter w;
    WiodHeader(w, {static_cast<uint8_t>(pins.size())});
    const size_t table = w.Size();
    w.Zeros(4 * pins.size());
    for (size_t i = 0; i < pins.size(); ++i) {
        w.Patch32(table + 4 * i, static_cast<uint32_t>(w.Size()));
        w.U8(pins[i].pin);
        w.U16(1);
        w.U8(1);  // level record
        w.U16(13);
        w.U32(pins[i].start);
        w.U32(pins[i].end);
        w.U8(0);
        w.U8(pins[i].level);
    }
    return w.Buffer();
}

// A pin the wizard converts: its settings in a "VXLW" 19-byte pin record, without control points.
struct WizardPin {
    uint8_t pin;
    uint16_t port;
    uint8_t portPin, pwmType;
    uint8_t eventCode;
    uint16_t xResolution;
    uint8_t yResolution;
};

// The 32-byte "VXL" 1.00 header of a "VXLW" payload, with the offsets of its four areas.
inline void VxlwHeader(LeWriter& w, uint32_t global, uint32_t pins, uint32_t points, uint32_t options) {
    w.Bytes("VXL", 3);
    w.U16(32);
    w.U8(1);
    w.U8(0);
    w.U32(global);
    w.U32(pins);
    w.U32(points);
    w.U32(options);
    w.Zeros(9);
}

// The 16-byte global block of a "VXLW" payload.
inline void VxlwGlobalBlock(LeWriter& w, uint32_t timer, uint32_t frequency, uint16_t ram, uint16_t stack,
                            uint16_t pinRecords) {
    w.U16(16);
    w.U32(timer);
    w.U32(frequency);
    w.U16(ram);
    w.U16(stack);
    w.U16(pinRecords);
}

// "VXL" 1.00 header, global block at 32 (timer code 1, 32000 Hz), pin records at 48, no points,
// the option block after them.
inline Bytes VxlwPayload(const std::vector<WizardPin>& pins) {
    const uint32_t g = 32, p = 48, c = p + 19 * static_cast<uint32_t>(pins.size()), o = c;
    LeWriter w;
    VxlwHeader(w, g, p, c, o);
    VxlwGlobalBlock(w, 1, 32000, 0, 0, static_cast<uint16_t>(pins.size()));
    for (const WizardPin& r : pins) {
        w.U16(19);
        w.U8(r.pin);
        w.U8(1);
        w.U16(r.port);
        w.U8(r.portPin);
        w.U8(r.pwmType);
        w.U8(0);  // stop value
        w.U8(0);  // keep level
        w.U8(r.eventCode);
        w.U16(r.xResolution);
        w.U8(r.yResolution);
        w.U8(255);
        w.U16(0);  // points
        w.U8(0);   // option
        w.U8(0);   // multipin
    }
    w.U16(13);
    w.Zeros(11);
    return w.Buffer();
}

}  // namespace wio_test
