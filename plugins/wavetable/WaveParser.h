// Reads what the preview needs of a RIFF/WAVE file: the first 16 bytes of "fmt " and a copy of
// "data", logging every step to the host's panes. Every read is bounded by the bytes the file
// has left; chunks of odd size are followed by their pad byte; "data" ends the walk.
//
//   WaveParser parser(&sink);             // one parser per read: no state shared between threads
//   int error = 0;
//   if (parser.ReadWaveInfo("/snd/kick.wav", &error)) use(parser.GetFormat(), parser.DataSize());
#pragma once

#include "HostLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavetable {

// The format tags the preview tells apart.
constexpr uint16_t kWaveTagPcm = 1;
constexpr uint16_t kWaveTagFloat = 3;
constexpr uint16_t kWaveTagExtensible = 0xFFFE;  // the coding is the record's sub-format

// The first 16 bytes of a "fmt " chunk.
struct WaveFormat {
    uint16_t audioFormat = 0;
    uint16_t numChannels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;

    bool operator==(const WaveFormat&) const = default;
};

// The error codes of ReadWaveInfo.
enum WaveParserError : int {
    kWaveOk = 0,
    kWaveCannotOpen = 1,
    kWaveShortRead = 2,  // header, chunk header or chunk data, or a chunk longer than the file
    kWaveTooSmall = 4,   // shorter than the 12-byte RIFF header
    kWaveNoRiff = 5,
    kWaveNoWave = 6,
    kWaveShortFormat = 8,  // "fmt " shorter than 16 bytes
    kWaveNoMemory = 11,
};

// Sends a parser line: levels 0 and 1 debug information, 2 debug warning, 3 output and debug
// error, each "[MIDI Wave Table] <text>".
void LogWaveParser(HostLogSink* log, int level, const QString& text);

class WaveParser {
public:
    explicit WaveParser(HostLogSink* log = nullptr) : log_(log) {}
    virtual ~WaveParser() = default;

    // Reads the file (UTF-8 path); true when it is a RIFF/WAVE file whose chunks read whole up to
    // "data" or the end. `error` gets one of the codes above.
    bool ReadWaveInfo(const std::string& path, int* error);

    const WaveFormat& GetFormat() const { return format_; }
    // The coding an extensible "fmt " record names by its sub-format (the GUID's first two bytes:
    // 1 integer PCM, 3 floating point); 0 for any other record or one too short to name it.
    uint16_t SubFormat() const { return subFormat_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    int32_t DataSize() const { return static_cast<int32_t>(data_.size()); }

private:
    bool Fail(int* error, int code, const QString& text);

    HostLogSink* log_;
    uint32_t riffTag_ = 0;
    uint32_t riffSize_ = 0;
    uint32_t riffForm_ = 0;
    WaveFormat format_;
    uint16_t subFormat_ = 0;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> chunk_;
};

}  // namespace wavetable
