// The melody road of a format-9 job: the outside MIDI filter "Midisieve" and melody converter
// "Imfpress" (shared objects in the program's folder) turn the resource's MIDI file into melody
// data at the output path.
//
//   Midisieve.Initial(block)                                   fills the 73-byte settings block
//   Midisieve.Midisieve(window, source, filtered, block)       writes <work base>__filter__.mid; 0 = done
//   Midisieve.ConvertResourceToBinary(window, block, filtered, <work base><ext>.rbf, record)   non-zero = done
//   Imfpress.ConvertMelodyToIMFByFXFTimeInterval("W357D000", 4.0, filtered, output)   non-zero = done
//
// The settings block starts zero-filled with the chip name "W357D" at offset 33 and the byte 1 at
// offset 71; after "Initial" the road sets bit 0x40 of byte 4, ORs 0x282 into the u32 at 11 and
// stores 8,192,000 as the u32 at 66. The filtered and ROM-bin files are intermediates: they go in
// the job's own folder (the work base is that folder and the resource's stem), never beside the
// source, where they would write over the user's files of those names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/MessageTarget.h"

class I_PrjStatResInfo;

constexpr size_t kMelodySettingsSize = 73;
using MelodySettings = std::array<uint8_t, kMelodySettingsSize>;

// The procedures of the two components.
using MidisieveInitialFn = int (*)(uint8_t* settings);
using MidisieveFilterFn = int (*)(platform::WindowHandle window, const char* source, const char* filtered,
                                  uint8_t* settings);
using MidisieveToBinaryFn = int (*)(platform::WindowHandle window, uint8_t* settings, const char* filtered,
                                    const char* romBin, I_PrjStatResInfo* record);
using ImfpressConvertFn = int (*)(const char* chip, double interval, const char* filtered, const char* output);

// The block before "Initial" and the road's changes after it.
MelodySettings InitialMelodySettings();
void AdjustMelodySettings(MelodySettings& settings);

// <work base>__filter__.mid and <work base><the source's extension>.rbf.
std::string FilteredMidiPath(const std::string& workBase);
std::string RomBinPath(const std::string& workBase, const std::string& source);

// Runs the road; 1 when the output was written, 0 otherwise (the two Imfpress failures post
// their error lines; missing components and procedures show the library's failure boxes), with
// why in `why` when given: the component or procedure that is missing, the melody service's
// reason for a MIDI file a component could not read, or the file a component did not write with
// the system's reason (the errno a failed call leaves, as a DLL leaves its last error), or a note
// past the times a chip melody holds (the melody converter's EOVERFLOW).
// workBase: the job's own folder and a stem, for the intermediate files.
int ConvertMelodyResource(const std::string& componentFolder, const std::string& outputPath,
                          platform::WindowHandle window, I_PrjStatResInfo* record, const std::string& source,
                          const std::string& workBase, std::string* why = nullptr);

// Why the melody service (melodyio.so of the folder) refuses the MIDI file at path, in its own
// words; "" when it reads the file or cannot be loaded.
std::string MelodyServiceRefusal(const std::string& componentFolder, const std::string& path);
