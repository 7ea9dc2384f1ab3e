/*
 * Parses a RIFF/WAVE file for the preview. ReadWaveInfo clears the earlier results, opens only a
 * regular file and checks the 12-byte header. It then walks the chunk headers, parses the first 16
 * bytes of each "fmt " chunk, and stops at the first "data" chunk, whose bytes move into data_.
 * chunk_ is a scratch buffer reused for every chunk. Each failure goes through Fail, which sets
 * the code and logs an error line.
 */
#include "WaveParser.h"

#include "common/LeBytes.h"
#include "platform/RegularFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace wavetable {

namespace {

constexpr int kRiffHeaderSize = 12;
constexpr int kChunkHeaderSize = 8;
constexpr size_t kFormatSize = 16;
// An extensible record: the 16 bytes, extension size, valid bits, channel mask, sub-format GUID.
constexpr size_t kSubFormatOffset = 24;

// The one field list of the format bytes.
void ReadFormat(LeReader& in, WaveFormat& f) {
    in.U16(f.audioFormat);
    in.U16(f.numChannels);
    in.U32(f.sampleRate);
    in.U32(f.byteRate);
    in.U16(f.blockAlign);
    in.U16(f.bitsPerSample);
}

}  // namespace

void LogWaveParser(HostLogSink* log, int level, const QString& text) {
    // Levels outside 0 to 3 are dropped, and only errors also reach the output pane.
    switch (level) {
    case 0:
    case 1: LogToHost(log, PLUGIN_LEVEL_INFORMATION, text, kPaneDebug); break;
    case 2: LogToHost(log, PLUGIN_LEVEL_WARNING, text, kPaneDebug); break;
    case 3: LogToHost(log, PLUGIN_LEVEL_ERROR, text, kPaneBoth); break;
    default: break;
    }
}

// Returns false so that every failing step can end with return Fail(...).
bool WaveParser::Fail(int* error, int code, const QString& text) {
    *error = code;
    LogWaveParser(log_, 3, text);
    return false;
}

bool WaveParser::ReadWaveInfo(const std::string& path, int* error) {
    int scratch = 0;
    // A null error pointer is redirected to a local, so *error can be written unconditionally.
    if (error == nullptr) error = &scratch;
    *error = kWaveOk;
    LogWaveParser(log_, 1, QStringLiteral("Start to extract wave information (format and data)"));
    // Earlier results are cleared first, so a failed read leaves no stale format, sub-format or
    // data.
    format_ = WaveFormat{};
    subFormat_ = 0;
    riffTag_ = riffSize_ = riffForm_ = 0;
    data_.clear();

    // A FIFO or a device is refused without waiting on it.
    std::string why;
    platform::FilePtr file(platform::OpenRegularFile(path, &why));
    const QString shownPath = QString::fromUtf8(path);
    if (!file) {
        LogWaveParser(log_, 2, QStringLiteral("%1: %2").arg(shownPath, QString::fromStdString(why)));
        return Fail(error, kWaveCannotOpen, QStringLiteral("Can't open the file (read mode): %1").arg(shownPath));
    }
    LogWaveParser(log_, 1, QStringLiteral("Open the file (read mode): %1").arg(shownPath));
    long length = -1;
    // If the seek or ftell fails, length stays -1; it is clamped to 0 below and then fails as too
    // small.
    if (std::fseek(file.get(), 0, SEEK_END) == 0) length = std::ftell(file.get());
    std::rewind(file.get());
    if (length < 0) length = 0;
    LogWaveParser(log_, 1, QStringLiteral("The file total length: %1").arg(length));

    if (length < kRiffHeaderSize) {
        return Fail(
            error, kWaveTooSmall,
            QStringLiteral("Can't get the wave RIFF header, file size (%1) is too small than RIFF header size(%2)")
                .arg(length)
                .arg(kRiffHeaderSize));
    }
    uint8_t header[kRiffHeaderSize];
    const size_t got = std::fread(header, 1, sizeof header, file.get());
    if (got != sizeof header) {
        return Fail(
            error, kWaveShortRead,
            QStringLiteral("Can't get the wave RIFF header, fread size (%1) is not match with RIFF header size(%2)")
                .arg(got)
                .arg(kRiffHeaderSize));
    }
    // The tag, size and form are stored as read, but the checks compare the raw bytes. The walk is
    // bounded by the file length, not the RIFF size.
    LeReader riff(header, sizeof header);
    riff.U32(riffTag_);
    riff.U32(riffSize_);
    riff.U32(riffForm_);
    if (std::memcmp(header, "RIFF", 4) != 0)
        return Fail(error, kWaveNoRiff, QStringLiteral("Can't get the tag \"RIFF\""));
    if (std::memcmp(header + 8, "WAVE", 4) != 0) {
        return Fail(error, kWaveNoWave, QStringLiteral("Can't get the format tag \"WAVE\""));
    }

    uint64_t left = static_cast<uint64_t>(length) - kRiffHeaderSize;
    while (left > 0) {
        uint8_t chunkHeader[kChunkHeaderSize];
        const size_t n = std::fread(chunkHeader, 1, sizeof chunkHeader, file.get());
        if (n != sizeof chunkHeader) {
            return Fail(
                error, kWaveShortRead,
                QStringLiteral("Can't get the chunk header, fread size (%1) is not match with chunk header size(%2)")
                    .arg(n)
                    .arg(kChunkHeaderSize));
        }
        left -= n;
        LeReader in(chunkHeader, sizeof chunkHeader);
        std::string id;
        uint32_t size = 0;
        in.Tag(id);
        in.U32(size);
        // A declared size larger than the bytes left fails before anything is allocated, so a
        // bogus size cannot ask for more memory than the file holds.
        if (size > left) {
            return Fail(
                error, kWaveShortRead,
                QStringLiteral("Can't get the chunk data, fread size (%1) is not match with chunk data size(%2)")
                    .arg(left)
                    .arg(size));
        }
        // resize can still throw on a large file, and that failure becomes kWaveNoMemory instead
        // of escaping.
        try {
            chunk_.resize(size);
        } catch (const std::bad_alloc&) {
            return Fail(error, kWaveNoMemory, QStringLiteral("Can't allocate the buffer, buffer size is %1").arg(size));
        }
        const size_t read = size == 0 ? 0 : std::fread(chunk_.data(), 1, size, file.get());
        if (read != size) {
            return Fail(
                error, kWaveShortRead,
                QStringLiteral("Can't get the chunk data, fread size (%1) is not match with chunk data size(%2)")
                    .arg(read)
                    .arg(size));
        }
        left -= size;
        // Chunks are padded to an even length, so a 3-byte chunk uses 8 + 3 + 1 bytes. The pad may
        // be missing at the file's end, so it is skipped only when bytes remain.
        if ((size & 1) != 0 && left > 0) {
            std::fgetc(file.get());
            --left;
        }
        if (id == "fmt ") {
            // Only the first 16 bytes are parsed. A longer chunk is accepted, and its extra bytes
            // are read only for the sub-format.
            if (size < kFormatSize) {
                return Fail(error, kWaveShortFormat,
                            QStringLiteral("The format size is not match with chunk data size"));
            }
            LeReader fields(chunk_.data(), kFormatSize);
            ReadFormat(fields, format_);
            subFormat_ = 0;
            // The sub-format is read at offset 24, and only when the chunk holds at least 26
            // bytes.
            if (format_.audioFormat == kWaveTagExtensible && size >= kSubFormatOffset + 2)
                LeReader(chunk_.data() + kSubFormatOffset, 2).U16(subFormat_);
            LogWaveParser(
                log_, 1,
                QString::asprintf("Get the wave format data(AudioFormat:%d, NumChannels:%d, SampleRate:%d, "
                                  "ByteRate:%d, BlockAlign:%d, BitsPerSample:%d)",
                                  format_.audioFormat, format_.numChannels, static_cast<int>(format_.sampleRate),
                                  static_cast<int>(format_.byteRate), format_.blockAlign, format_.bitsPerSample));
        } else if (id == "data") {
            // The swap moves the bytes without copying, so chunk_ receives the already-cleared old
            // data_ and is then emptied. Chunks after "data" are never read.
            data_.swap(chunk_);
            chunk_.clear();
            LogWaveParser(log_, 1, QStringLiteral("Get the wave PCM data, data size is %1").arg(data_.size()));
            return true;
        }
    }
    // Reaching the end without "data" still succeeds, with data_ empty; without "fmt " the format
    // also stays all zero.
    return true;
}

}  // namespace wavetable
