/*
 * Streams 16-bit PCM WAVE files in slices in both directions. The writer puts the whole 44-byte
 * header first, sizes included, into a platform::SafeReplace. Each Write then counts its samples
 * off m_left and passes them on in little-endian order. Commit keeps the file only when m_left has
 * reached zero. The reader's Open parses the RIFF chunks: plain 16-bit PCM is read straight from
 * the stream, which is left at the first sample, and any other kind goes to OpenWhole. Read then
 * hands out frames from m_next onward from either source.
 */
#include "audio/model/WavSlices.h"

#include <sys/types.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "audio/model/AdpcmWavReaders.h"
#include "audio/model/RiffFile.h"
#include "audio/model/WavFile.h"
#include "audio/model/WavInfo.h"
#include "common/CUString.h"
#include "common/LeBytes.h"

namespace {

// 12 bytes of "RIFF", size and "WAVE", 8 of the "fmt " chunk head, the 16-byte record and 8 of the
// "data" chunk head: 44 bytes.
constexpr uint32_t kHeaderSize = 12 + 8 + S_WaveFormat::kSize + 8;
// Bounds the byte-swapped copy to 32768 samples per write on big-endian hosts.
constexpr size_t kSliceBytes = 64 * 1024;

// Samples read in file order (little-endian) as host words.
void FromFileOrder(int16_t* samples, size_t n) {
    // On a little-endian host the samples already hold host words and nothing is done; otherwise
    // each word swaps its two bytes, so 0x3412 read from the file becomes 0x1234.
    if constexpr (std::endian::native != std::endian::little)
        for (size_t i = 0; i < n; ++i) {
            const auto w = static_cast<uint16_t>(samples[i]);
            samples[i] = static_cast<int16_t>(static_cast<uint16_t>(w >> 8 | w << 8));
        }
}

// Hands n samples to `write` (bytes, count) in file order (little-endian): as they lie on a
// little-endian host, else a slice at a time through `bytes`. False when a write fails.
template <class T_Write>
bool WriteInFileOrder(const int16_t* samples, size_t n, std::vector<uint8_t>& bytes, T_Write write) {
    // The samples are written directly in one call, and `bytes` is left untouched.
    if constexpr (std::endian::native == std::endian::little) return write(samples, 2 * n);
    // Sized to the smaller of the whole output and one slice, so a short write does not allocate
    // 64 KiB.
    bytes.resize(std::min(2 * n, kSliceBytes));
    for (size_t done = 0; done < n;) {
        // For example, n = 40000 goes out as 32768 samples and then 7232.
        const size_t k = std::min(n - done, kSliceBytes / 2);
        for (size_t i = 0; i < k; ++i) le::Put16(bytes.data() + 2 * i, static_cast<uint16_t>(samples[done + i]));
        if (!write(bytes.data(), 2 * k)) return false;
        done += k;
    }
    return true;
}

}  // namespace

// `bytes` is only scratch for the big-endian path; a short fwrite turns the result false.
bool WriteWavSamples(std::FILE* out, const int16_t* samples, size_t n) {
    std::vector<uint8_t> bytes;
    return WriteInFileOrder(samples, n, bytes,
                            [out](const void* data, size_t size) { return std::fwrite(data, 1, size, out) == size; });
}

// ---- C_WavSliceWriter ----

C_WavSliceWriter::C_WavSliceWriter(const std::string& path, uint32_t rate, uint16_t channels, uint32_t frames)
    : m_out(path), m_left(uint64_t{frames} * channels) {
    // m_left counts samples (frames x channels), and each sample takes 2 bytes: 16000 frames of 2
    // channels give m_left 32000 and 64000 data bytes.
    const uint64_t dataSize = 2 * m_left;
    // Checked in 64 bits so that the RIFF size (36 + data bytes) is known to fit its 32-bit field
    // before the casts below.
    if (channels == 0 || kHeaderSize - 8 + dataSize > UINT32_MAX) {
        Fail("the sound is too long for a wave file");
        return;
    }
    // Block align is a 16-bit field, so 32768 channels or more cannot be described.
    if (2u * channels > UINT16_MAX) {
        Fail("a frame of " + std::to_string(channels) + " channels does not fit a wave file's header");
        return;
    }
    S_WaveFormat format;
    format.formatTag = C_WavFileCodecInfo::kTagPcm;
    format.channels = channels;
    format.sampleRate = rate;
    format.blockAlign = static_cast<uint16_t>(2 * channels);
    format.bytesPerSecond = rate * format.blockAlign;
    format.bitsPerSample = 16;
    // Small slices are gathered by the stream's buffer.
    m_out.Stream();
    // Layout: "RIFF" at 0, its size at 4, "WAVEfmt " at 8, the record size at 16, the record at
    // 20-35, "data" at 36 and the data size at 40.
    uint8_t header[kHeaderSize];
    std::memcpy(header, "RIFF", 4);
    le::Put32(header + 4, static_cast<uint32_t>(kHeaderSize - 8 + dataSize));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    le::Put32(header + 16, S_WaveFormat::kSize);
    format.ToBytes(header + 20);
    std::memcpy(header + 20 + S_WaveFormat::kSize, "data", 4);
    le::Put32(header + 24 + S_WaveFormat::kSize, static_cast<uint32_t>(dataSize));
    if (!m_out.Write(header, sizeof header)) Fail(m_out.Error());
}

// Only the first reason is kept; Discard drops the pending replacement, so the path keeps its old
// contents.
bool C_WavSliceWriter::Fail(const std::string& why) {
    if (m_ok) m_error = why;
    m_ok = false;
    m_out.Discard();
    return false;
}

bool C_WavSliceWriter::Write(const int16_t* samples, size_t n) {
    if (!Ok()) return false;
    // Checked before the subtraction so that m_left never wraps; n counts samples, not frames.
    if (n > m_left) return Fail("more samples than the wave file was started with");
    m_left -= n;
    if (!WriteInFileOrder(samples, n, m_bytes,
                          [this](const void* data, size_t size) { return m_out.Write(data, size); }))
        return Fail(m_out.Error());
    return true;
}

bool C_WavSliceWriter::Commit() {
    if (!Ok()) return false;
    // Fewer samples would contradict the sizes already written into the header.
    if (m_left != 0) return Fail("fewer samples than the wave file was started with");
    if (!m_out.Commit()) {
        m_ok = false;
        m_error = m_out.Error();
        return false;
    }
    return true;
}

// ---- C_WavSliceReader ----

C_WavSliceReader::C_WavSliceReader() = default;

// Close runs fclose on the stream taken from the opened file and drops any whole C_WavFile.
C_WavSliceReader::~C_WavSliceReader() { Close(); }

bool C_WavSliceReader::Fail(const std::string& why) {
    m_error = why;
    return false;
}

// Also clears the error and every format figure, so each Open starts from nothing.
void C_WavSliceReader::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_whole.reset();
    m_error.clear();
    m_rate = m_count = m_next = 0;
    m_channels = m_bits = 0;
}

bool C_WavSliceReader::Open(const char* path) {
    Close();
    if (!path) return Fail("no wave file");
    platform::OpenedFilePtr file = platform::OpenedFile::Open(path);
    // What C_WavFile answers for a file it cannot open.
    if (!file) return Fail(StringFormat("Cannot open the wave file!(%s)", path));
    return Open(std::move(file));
}

bool C_WavSliceReader::Open(platform::OpenedFilePtr file) {
    Close();
    if (!file) return Fail("no wave file");
    const char* path = file->Path().c_str();

    // The format record and the data chunk as C_WavFile finds them; anything but plain 16-bit
    // PCM goes to C_WavFile whole (which also says why it refuses a record, a rate of 0 say).
    C_RiffFile riff;
    // Not a readable RIFF "WAVE" stream, so C_WavFile decides whether it is some other kind it
    // reads.
    if (!riff.ReadStream(file->Stream(), "WAVE")) return OpenWhole(file);
    S_WaveFormat format;
    bool haveFormat = false;
    uint32_t dataOffset = 0, dataSize = 0;
    // Every chunk is visited, so a later "fmt " or "data" chunk overwrites the figures of an
    // earlier one.
    for (int i = 0; i < riff.GetCount(); ++i) {
        C_RiffChunk* chunk = riff.GetAt(i);
        if (chunk->IdEquals("fmt ")) {
            uint8_t record[S_WaveFormat::kSize];
            if (!chunk->ReadData(record, sizeof record, 0)) return OpenWhole(file);
            format = S_WaveFormat::FromBytes(record);
            // Any other tag or bit depth is left to C_WavFile.
            if (format.formatTag != C_WavFileCodecInfo::kTagPcm || format.bitsPerSample != 16) return OpenWhole(file);
            haveFormat = true;
        } else if (chunk->IdEquals("data")) {
            dataOffset = chunk->GetOffset();
            dataSize = chunk->GetLength();
        }
    }
    riff.Close();
    // The direct read needs frames packed with no padding: blockAlign must be 2 x channels, 4 for
    // stereo.
    if (!haveFormat || format.channels == 0 || format.sampleRate == 0 || format.blockAlign != 2 * format.channels)
        return OpenWhole(file);

    m_file = file->Stream();
    if (!m_file) return Fail("cannot open the wave file " + std::string(path) + ": " + std::strerror(errno));
    off_t fileSize = -1;
    // The size comes from seeking to the end; the stream is repositioned below.
    if (fseeko(m_file, 0, SEEK_END) == 0) fileSize = ftello(m_file);
    if (fileSize < 0) return Fail("cannot read the wave file " + std::string(path));
    // Summed in 64 bits so that a large offset plus size cannot wrap past the check.
    if (uint64_t{dataOffset} + dataSize > static_cast<uint64_t>(fileSize)) {
        const std::string hint = StreamedWavHint(dataSize);
        return Fail("the data chunk runs past the end of the wave file " + std::string(path) +
                    (hint.empty() ? "" : ". " + hint));
    }
    // For example, 6 data bytes with a block align of 4 leave half a frame and are refused.
    if (dataSize % format.blockAlign != 0)
        return Fail("the data chunk of the wave file " + std::string(path) + " holds no whole number of samples");
    // Read relies on the stream sitting at the first sample and moving forward with each fread.
    if (fseeko(m_file, dataOffset, SEEK_SET) != 0) return Fail("cannot read the wave file " + std::string(path));
    m_rate = format.sampleRate;
    m_channels = format.channels;
    m_bits = 16;
    // For example, 64000 data bytes with a block align of 4 give 16000 frames.
    m_count = dataSize / format.blockAlign;
    return true;
}

bool C_WavSliceReader::OpenWhole(platform::OpenedFilePtr file) {
    // The path is copied because `file` is moved into C_WavFile next.
    const std::string path = file->Path();
    m_whole = std::make_unique<C_WavFile>();
    if (!m_whole->OpenWithData(std::move(file), 0)) {
        const std::string why = m_whole->GetLastError();
        m_whole.reset();
        return Fail(why.empty() ? "cannot read the wave file " + path : why);
    }
    I_WavInfo* info = m_whole->GetWavInfo();
    m_rate = info->GetSampleRate();
    m_channels = info->GetChannels();
    m_bits = info->GetBitsPerSample();
    // GetSampleCount divides by the channels, so this is a frame count like the direct path's.
    m_count = info->GetSampleCount();
    return true;
}

bool C_WavSliceReader::Read(int16_t* samples, uint32_t frames) {
    // A sound opened whole with fewer bits reports them through Bits() but cannot be read here.
    if (m_bits != 16 || (!m_file && !m_whole)) return Fail("no 16-bit wave file is open");
    // m_next never passes m_count, so the subtraction cannot wrap: with a count of 100 and m_next
    // at 90, a request for 20 frames is refused.
    if (frames > m_count - m_next) return Fail("a read past the end of the wave file");
    const size_t n = size_t{frames} * m_channels;
    if (m_whole) {
        I_WavDataBuffer* buffer = m_whole->GetWavData()->GetBuffer();
        // Samples are taken one at a time by frame and channel and interleaved into `samples`.
        for (uint32_t f = 0; f < frames; ++f)
            for (uint16_t c = 0; c < m_channels; ++c)
                samples[size_t{f} * m_channels + c] = static_cast<int16_t>(buffer->GetSample(m_next + f, c));
    } else {
        // Reads n 2-byte samples from wherever the previous Read left the stream.
        if (std::fread(samples, 2, n, m_file) != n) return Fail("cannot read the samples of the wave file");
        FromFileOrder(samples, n);
    }
    // Advanced only after the frames were delivered.
    m_next += frames;
    return true;
}
