// Writing a melody model as a Standard MIDI File: "MThd" (format 1 for several tracks, else 0,
// the track count and the division), then per track an "MTrk" chunk of its events in list order
// (which must be their time order):
// the first event's time, then each event followed by its delta (none after the last). Channel
// messages use running status between one another; a SysEx or meta event cancels it, as the
// standard says, so the next channel message carries its status byte. Nothing is added that the
// model does not hold (no End of Track of the writer's own).
#pragma once

#include "MidiBytes.h"
#include "interfaces/MelodyService.h"

#include <cstdint>
#include <string>
#include <vector>

// The file's bytes. False when the model cannot be written: a time, delta or length of 2^28 or
// more (no variable-length quantity holds it), a payload missing, a status byte that is neither a
// channel message (0x80-0xEF) nor SysEx (0xF0, 0xF7) nor meta (0xFF), a division or track count
// above 65535, a track over 4 GiB, a track whose events are out of time order (with why, its
// reason naming the track, the event and both ticks).
bool BuildSmf(I_MelodyData& model, std::vector<uint8_t>& out, std::string* why = nullptr);

// Builds the file and puts it at path through a temporary file beside it, so a failed write
// leaves an existing file as it was. False on failure, the reason in `reason` (the system's
// reason with the path when the file could not be written, its code then also in errno).
bool WriteSmfFile(I_MelodyData& model, const std::string& path, midi::C_FailReason& reason);
