// The user-event check before encoding, and the opening of the pipeline's WAV files.
//
// The chips store an event's main index in a byte and its sub index in a byte (codecs 7, 8, 32,
// 47, 144, 160) or in 6 bits (all others); an event that does not fit cannot be encoded.
//
//   S_UserEventCheck check;
//   switch (CheckUserEventIndices(path, 64, &check)) { case 2: ... case 3: ... }
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/model/WavFile.h"

enum E_UserEventCheck : int {
    kEventsOk = 0,
    kEventsFileNotOpened = 1,
    kEventMainIndexOutOfRange = 2,
    kEventSubIndexOutOfRange = 3,
};

struct S_UserEventCheck {
    uint32_t dataSize = 0;  // byte size of the file's sample data
    int subIndexLimit = 63;
};

// The sub-index limit of a codec: 255 or 63.
int SubIndexLimitForCodec(int codec);

// Checks every user event of the sound: main index (as an unsigned number) at most 255, sub
// index at most the codec's limit.
E_UserEventCheck CheckSoundEventIndices(I_WavData* sound, int codec);

// Opens the WAV with its samples and checks its events; fills *check (data size, limit applied).
E_UserEventCheck CheckUserEventIndices(const std::string& path, int codec, S_UserEventCheck* check);

// A C_WavFile released when it goes.
struct S_WavFileRelease {
    void operator()(C_WavFile* file) const { file->Release(); }
};
using WavFilePtr = std::unique_ptr<C_WavFile, S_WavFileRelease>;

// Opens a WAV file with its samples; null when it cannot be read. A format the reader refuses
// (C_WavFormatError) gives null too, with its text in *error and, for PCM wider than 16 bits,
// the file's bits per sample in *refusedBits.
WavFilePtr OpenWavWithData(const std::string& path, std::string* error = nullptr, int* refusedBits = nullptr);
WavFilePtr OpenWavWithData(const platform::OpenedFilePtr& file, std::string* error = nullptr,
                           int* refusedBits = nullptr);
// The same without the PCM samples (C_WavFile::OpenWithEvents): for the steps that only ask
// for the format, the data size and the events.
WavFilePtr OpenWavEvents(const std::string& path, std::string* error = nullptr, int* refusedBits = nullptr);
WavFilePtr OpenWavEvents(const platform::OpenedFilePtr& file, std::string* error = nullptr, int* refusedBits = nullptr);

// A RIFF WAVE file's "fmt " record; false when it has none that reads.
bool ReadWavFormatRecord(const platform::OpenedFile& file, S_WaveFormat* format);
// The bits per sample of a RIFF WAVE file's "fmt " chunk; 0 when it has none.
int ReadWavBitsPerSample(const std::string& path);
int ReadWavBitsPerSample(const platform::OpenedFile& file);
