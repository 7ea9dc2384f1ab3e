// A MIDI file as an independent reader sees it: midicsv (Debian's midicsv package) turns the file
// into one CSV record an event, and these helpers bring each record to one short line that a test
// also makes from our own reader's events ("1 480 90 3C 64": track, absolute time, then the status
// and data bytes of a channel message; "FF 51" for a meta event of that type; "F0 3" for a SysEx
// of three payload bytes). csvmidi, from the same package, writes the CSV back as a file: running
// status between channel messages only, as the standard has a writer do.
#pragma once

#include "test_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace midicsv {

// One event: the track (1-based, as midicsv counts), its absolute time and its bytes' line.
inline std::string Line(int track, uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint32_t length) {
    char text[64];
    if (status == 0xFF) std::snprintf(text, sizeof text, "%d %u FF %02X", track, time, data1);
    else if (status == 0xF0 || status == 0xF7)
        std::snprintf(text, sizeof text, "%d %u %02X %u", track, time, status, length);
    else if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0)
        std::snprintf(text, sizeof text, "%d %u %02X %02X", track, time, status, data1);
    else std::snprintf(text, sizeof text, "%d %u %02X %02X %02X", track, time, status, data1, data2);
    return text;
}

struct S_Kind {
    const char* name;
    uint8_t status;  // the kind's status (channel messages: with channel 0); 0xFF for meta events
    uint8_t metaType;
};

// midicsv's record names. "Unknown_meta_event" carries its type as its first field.
inline constexpr S_Kind kKinds[] = {
    {"Note_off_c", 0x80, 0},
    {"Note_on_c", 0x90, 0},
    {"Poly_aftertouch_c", 0xA0, 0},
    {"Control_c", 0xB0, 0},
    {"Program_c", 0xC0, 0},
    {"Channel_aftertouch_c", 0xD0, 0},
    {"Pitch_bend_c", 0xE0, 0},
    {"System_exclusive", 0xF0, 0},
    {"System_exclusive_packet", 0xF7, 0},
    {"Sequence_number", 0xFF, 0x00},
    {"Text_t", 0xFF, 0x01},
    {"Copyright_t", 0xFF, 0x02},
    {"Title_t", 0xFF, 0x03},
    {"Instrument_name_t", 0xFF, 0x04},
    {"Lyric_t", 0xFF, 0x05},
    {"Marker_t", 0xFF, 0x06},
    {"Cue_point_t", 0xFF, 0x07},
    {"Channel_prefix", 0xFF, 0x20},
    {"MIDI_port", 0xFF, 0x21},
    {"End_track", 0xFF, 0x2F},
    {"Tempo", 0xFF, 0x51},
    {"SMPTE_offset", 0xFF, 0x54},
    {"Time_signature", 0xFF, 0x58},
    {"Key_signature", 0xFF, 0x59},
    {"Sequencer_specific", 0xFF, 0x7F},
};

struct S_Read {
    bool ok = false;
    std::vector<std::string> events;  // in file order, one Line an event
    std::string problem;              // what went wrong when not ok (midicsv's output with it)
};

// The events of the file at `path` as midicsv reads them.
inline S_Read Events(const std::string& path) {
    S_Read read;
    const testing_support::RunResult run = testing_support::RunProgram("midicsv", {path});
    if (run.exitCode != 0) {
        read.problem = "midicsv failed (" + std::to_string(run.exitCode) + "): " + run.output;
        return read;
    }
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cut(line);
        for (std::string field; std::getline(cut, field, ',');) {
            const size_t first = field.find_first_not_of(' ');
            fields.push_back(first == std::string::npos ? std::string() : field.substr(first));
        }
        if (fields.size() < 3) {
            read.problem = "not a midicsv record: " + line;
            return read;
        }
        const std::string& name = fields[2];
        if (name == "Header" || name == "Start_track" || name == "End_of_file") continue;
        const int track = std::atoi(fields[0].c_str());
        const uint32_t time = static_cast<uint32_t>(std::strtoul(fields[1].c_str(), nullptr, 10));
        const auto field = [&](size_t i) {
            return i < fields.size() ? static_cast<uint32_t>(std::strtoul(fields[i].c_str(), nullptr, 10)) : 0u;
        };
        const S_Kind* kind = nullptr;
        for (const S_Kind& k : kKinds)
            if (name == k.name) kind = &k;
        if (name == "Unknown_meta_event") {
            read.events.push_back(Line(track, time, 0xFF, static_cast<uint8_t>(field(3)), 0, 0));
            continue;
        }
        if (!kind) {
            read.problem = "a record these tests do not know: " + line;
            return read;
        }
        if (kind->status == 0xFF) {
            read.events.push_back(Line(track, time, 0xFF, kind->metaType, 0, 0));
        } else if (kind->status == 0xF0 || kind->status == 0xF7) {
            read.events.push_back(Line(track, time, kind->status, 0, 0, field(3)));
        } else {
            const uint8_t status = static_cast<uint8_t>(kind->status | field(3));
            if (kind->status == 0xE0)  // one 14-bit value, low 7 bits first in the file
                read.events.push_back(Line(track, time, status, field(4) & 0x7F, (field(4) >> 7) & 0x7F, 3));
            else
                read.events.push_back(
                    Line(track, time, status, static_cast<uint8_t>(field(4)), static_cast<uint8_t>(field(5)), 0));
        }
    }
    read.ok = true;
    return read;
}

// The file csvmidi writes from midicsv's reading of the file at `path` (empty when either fails).
inline std::vector<unsigned char> Rewritten(const std::string& path, const std::string& scratchFolder) {
    const std::string csv = scratchFolder + "/midicsv.csv", back = scratchFolder + "/csvmidi.mid";
    if (testing_support::RunProgram("midicsv", {path, csv}).exitCode != 0) return {};
    if (testing_support::RunProgram("csvmidi", {"-z", csv, back}).exitCode != 0) return {};
    return testing_support::ReadFileBytes(back);
}

}  // namespace midicsv
