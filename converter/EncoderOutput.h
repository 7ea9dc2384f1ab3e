// What the converter does with the outside encoder's file once it is written.
//
// The encoder writes a 10-byte header {4-character tag, u16 W, u32 X} and its payload; an
// "SCNT" block {content, "SCNT", u32 N} may end the file. The fix-up turns that into the chip's
// 12-byte header {u16 format code, u16 W, u32 data size S, u32 X} followed by the payload: the
// tag picks the code (tag table below), S is the payload size less the trailing blocks that the
// code implies, and looped sounds get their own codes. In melody mode the file only gets the
// u16 code in front. Companion files the encoder leaves beside its output (".evo" event data,
// ".seg" segment data) are appended for the codes that carry them.
//
//   uint16_t code = 144;
//   std::string error;
//   if (PublishEncoderOutput(path, output, &code, kFixCodecMode, &params, &error) != E_FixResult::Fixed) ...
//
// It does all of that on the way to the output, leaving the encoder's file as it is.
#pragma once

#include <cstdint>
#include <string>

#include "jobformats/EncoderParams.h"

class C_PrjStatResInfo;

namespace platform {
class CommitGroup;
}

constexpr int kFixMelodyMode = 0;
constexpr int kFixCodecMode = 1;
// PublishEncoderOutput only: the file goes out as the encoder wrote it.
constexpr int kPublishAsIs = 2;

enum class E_FixResult {
    Fixed,       // the output was written
    NotOpened,   // the encoder's file could not be read: nothing happened
    Bogus,       // its sizes do not fit its length, or it could not be read: nothing written
    NotWritten,  // PublishEncoderOutput: the target could not be replaced and holds what it held
};

// The encoder's file at `path`, fixed up (or as it is, in kPublishAsIs mode) and followed by the
// companions its final code carries, replaces `target` in one safe step; `path` itself is left
// unchanged. In codec mode *code takes the code of the tag table; the code written into the file
// may differ for looped and plain variants. The ".evo" companion goes with codes 6, 34, 130, 146
// and 162 and is then deleted; the ".seg" companion with codes 6, 9, 34, 146 and 162, deleted
// unless empty (an empty one is not appended and stays on disk). NotOpened when the encoder's
// file cannot be read, Bogus when its sizes do not fit its length (with what was wrong in *error):
// nothing is written either way; NotWritten when the target could not be replaced, with the reason
// in *error.
// With a commit group the finished file is handed to it instead of being committed here: the
// target changes only when the group commits, and Fixed then means the file is complete and
// waiting in the group.
E_FixResult PublishEncoderOutput(const std::string& path, const std::string& target, uint16_t* code, int mode,
                                 const S_EncoderParams* params, std::string* error = nullptr,
                                 platform::CommitGroup* group = nullptr);

// The message of an output that could not be written: "Cannot write <output>: <why>", the output
// named once (a reason of the file-replace guard names the file it wrote already).
std::string OutputWriteFailure(const std::string& output, const std::string& error);

// The code a tag gives (tag table); `code` when the tag does not decide.
uint16_t CodeForTag(const char tag[4], uint16_t code, const S_EncoderParams& params);
// The code stored in the final header for the caller's code.
uint16_t StoredCodeFor(uint16_t code, const S_EncoderParams& params);

// The path without its extension (the text from the last dot of the file name).
std::string PathWithoutExtension(const std::string& path);

// Records the serial-LED file beside path (path without extension + ".sld") in the record when
// it exists; 1 when recorded.
int FindSldFile(const std::string& path, C_PrjStatResInfo* record);
// Moves the recorded serial-LED file beside path, replacing a file of that name; the record then
// holds the new name. 1 when moved.
int MoveSldFile(const std::string& path, C_PrjStatResInfo* record);
