// C_MpmFile: the MPM container writer ("WMPM", format 6, MDPCM frames of 64 and 16 samples).
// The container layout is drawn in MpmFormatBase.h. The coded stream is a run of items, each
// starting with its type byte:
//
//   0 end   1 pause {u16 samples}   2 pause with event   3 uncoded run {u8 first >> 4,
//   u16 count - 1, (count - 1) x u8 sample >> 4}   4 uncoded run with event   5/6 short frame
//   (with event)   7/8 long frame (with event)
//
// A frame is {(scale index << 4) | type, previous decoded sample >> 4}, then per 8 codes a sign
// byte (bit i: code i negative) and 4 bytes of magnitude nibbles (low nibble code 2k, high 2k+1).
// Event data is the u16 event value (main << 8) | rotl2(sub); with event method 3 a pin-image
// value is followed by its pin data (BamConverter.h).
//
//   C_MpmFile file;                  // or C_WavFileFormat::SaveAs(sound, RT_MPM, path)
//   file.AttachWavData(sound);
//   file.Save("out.mpm");            // 0 and GetLastError() when it fails
//
// Subclasses (the PCM packings, the MDPCM family, ...) change the frame writer, the codec, the
// run limit, the header's coding code and the end mark through the virtual steps below, which
// keep the order of the container's slots 29-48.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/codecs/events/BamConverter.h"
#include "audio/codecs/events/MFPwmHandler.h"
#include "audio/formats/MpmFormatBase.h"
#include "audio/formats/SrcFile.h"
#include "audio/dsp/WordSpool.h"
#include "common/LeBytes.h"
#include "common/ZeroedBytes.h"

class C_MDPCMEncDec;
namespace platform {
class SafeReplace;
}
namespace stream_io {
class C_Mono12Blocks;
}

class C_MpmFile : public T_MpmFormatBase<C_SrcFile> {
public:
    // A segment of the sound as the writer walks it: kind 1 coded audio, 2 uncoded audio, 3 silence.
    struct S_SegmentRecord {
        uint8_t kind = 1;
        uint32_t first = 0;
        uint32_t length = 0;
    };
    static constexpr uint8_t kCodedAudio = 1, kUncodedAudio = 2, kSilence = 3;
    // The coded stream's item types (an item's first byte; see above).
    static constexpr uint8_t kTypePause = 1, kTypePauseEvent = 2, kTypeRaw = 3, kTypeRawEvent = 4;

    C_MpmFile(const char* firstTag = "WMPM", const char* secondTag = "WMDM", int codecValue = 1);
    ~C_MpmFile() override;

    // Writes the attached sound; 0 with GetLastError() when it cannot (the file at `path`, if
    // any, stays as it was). An event encoder's std::runtime_error passes through.
    int Save(const char* path) override;

    // The records Save walks for silence segments {first, last} over `count` samples.
    static std::vector<S_SegmentRecord> SegmentRecords(const std::vector<std::pair<uint32_t, uint32_t>>& silences,
                                                       uint32_t count, int writeMode);

    // ---- slots 29-48 ----
    virtual std::unique_ptr<C_MDPCMEncDec> CreateCodec();
    // The sample words to write (12-bit unsigned here), in m_work or, for a mono sound that is
    // converted with the voice effect off, read from the sound in pieces (m_read); false when
    // the sound cannot be converted.
    virtual bool PrepareSource(I_WavData* sound);
    virtual bool AdjustChannels() { return true; }
    virtual bool WriteData();
    virtual void BuildHeader(S_MpmHeader& h);
    virtual void EncodeSegment(uint32_t first, uint32_t length, bool last);
    virtual uint16_t GetPreviousSample() { return m_lastDecoded; }
    virtual uint8_t MapFrameType(bool longFrame, bool withEvent) {
        return longFrame ? (withEvent ? 8 : 7) : (withEvent ? 6 : 5);
    }
    virtual uint32_t GetMaxRunLength() { return 65536; }
    // Bytes a codec frame of n samples takes beyond its header and n code bytes (the kernel
    // codecs store the first value in two bytes).
    virtual int CodecFrameExtra() const { return 0; }
    // Writes one frame from the codec's frame (header byte, then its bytes) of `samples` samples.
    virtual void WriteFrame(const uint8_t* codecFrame, int samples, int event);
    virtual void WriteRawRun(uint32_t first, uint32_t count, int event);
    virtual void WriteMarker(uint8_t type, uint16_t length, int event);
    virtual void WriteEndMarker() { m_stream.push_back(0); }
    virtual void EncodeRun(uint32_t first, uint32_t count, int event);
    // The coded bytes of the samples [first, first + count) through `codec` (in up to `parts`
    // parts side by side where the coder is worth it); empty when they cannot be coded.
    C_ZeroedBytes CodeRun(C_MDPCMEncDec& codec, uint32_t first, uint32_t count, int parts);
    // Codes the runs of the coded segments ahead, side by side, into m_precoded.
    void PrecodeRuns();
    virtual void WriteRawSegment(uint32_t first, uint32_t length, bool last);
    virtual void WriteEventMark(uint32_t first, uint32_t length);
    virtual void WriteEventData(int event);

protected:
    // Appends one little-endian word to the coded bytes.
    void PutWord(uint16_t word) { LeWriter(m_stream).U16(word); }
    // False for the writers that read m_work directly: PrepareSource then always fills it.
    virtual bool SourceInPieces() const { return true; }
    // True when the words of `sound` may be read from it in pieces: a held mono sound, the voice
    // effect off (it changes samples and works on a copy of its own) and SourceInPieces().
    bool CanReadInPieces(I_WavData* sound) const;
    // Reads the words of the held mono `sound` in pieces, converted to the given format (16-bit
    // containers), from its file while it was left there (a failed read throws
    // C_SamplesOnFileError); false, nothing changed, for an empty sound or one whose samples
    // cannot be read.
    bool ReadConvertedInPieces(I_WavData* sound, uint16_t bits, int isSigned);
    // PrepareSource of the two-channel containers: 12-bit unsigned pairs in m_work, a mono sound
    // doubled into both channels (a held one read in pieces through m_read instead); false for
    // more than two channels or a failed conversion. StereoWordAt reads either.
    bool PrepareStereoSource(I_WavData* sound);
    uint16_t StereoWordAt(uint32_t index, int channel) const {
        if (m_read || index >= m_count) return SampleAt(index);
        return m_work[2 * size_t{index} + static_cast<size_t>(channel)];
    }
    // The event entries whose positions lie in [first, end), from the entry cursor on.
    std::vector<int> EventsIn(uint32_t first, uint32_t end);
    // The 5-byte groups of 8 codes (signed bytes): a sign byte (bit i: code i negative), then the
    // magnitudes in nibbles, code 2k low and 2k + 1 high.
    void WriteCodeGroups(const uint8_t* codes, int count);
    // Appends a decoded-back word for each channel.
    void PutDecoded(uint16_t word) {
        for (uint16_t c = 0; c < m_channels; ++c) m_decoded.push_back(word);
    }
    // Writes sample values as an uncoded run (type 3, or 4 with an event).
    virtual void WriteRawValues(const std::vector<uint16_t>& values, int event);
    // Pauses over `length` samples from the writer's position, the event on the first piece.
    void WritePause(uint32_t length, int event);
    // The prepared word of a sample, or the fill value past the end of the data.
    uint16_t SampleAt(uint32_t index) const {
        if (index >= m_count) return m_fillValue;
        return m_read ? BlockSample(index) : m_work[index];
    }
    // The words of samples [first, first + count): where they lie when inside the data (in m_work,
    // or in the held sound when it keeps them unconverted), else copied into `padded` with the
    // fill value past the end.
    const uint16_t* RunAt(uint32_t first, uint32_t count, std::vector<uint16_t>& padded) const;
    // The same words where they lie or in `buffer` (room for count), for several readers at once;
    // fewer when the sound gives fewer than it holds.
    std::span<const uint16_t> RunWords(uint32_t first, uint32_t count, uint16_t* buffer) const;
    // True when RunAt gives the words where they lie (no copy into `padded`).
    bool RunLiesInPlace(uint32_t first, uint32_t count) const;
    // Codes the sound and writes the whole file at `path` (replaced only when complete); false
    // with m_lastError.
    bool WriteFile(const char* path, uint32_t rate, const std::vector<std::pair<uint32_t, uint32_t>>& silences,
                   const std::vector<S_SegmentRecord>& records);
    bool BuildEntries(I_WavData* sound, std::vector<std::pair<uint32_t, uint32_t>>& silences);
    // The source words of the file (all channels).
    size_t SourceWords() const;
    // Writes the source words little-endian.
    bool WriteSource(platform::SafeReplace& out) const;
    // Hands the source words (all channels, interleaved) to `use` a piece at a time; false when a
    // piece cannot be read or `use` answers false.
    bool SourcePieces(const std::function<bool(const uint16_t* words, size_t n)>& use) const;
    // The coded bytes and the decoded-back words: how many there are, and writing them (m_stream
    // and m_decoded here; a writer whose bytes and words follow from its source words may make
    // them as they are written).
    virtual size_t StreamBytes() const { return m_stream.size(); }
    virtual bool WriteStream(platform::SafeReplace& out);
    virtual size_t DecodedWords() const { return m_decoded.size(); }
    virtual bool WriteDecoded(platform::SafeReplace& out) { return m_decoded.WriteTo(out); }

    std::string m_firstTag, m_secondTag;
    int m_codecValue;
    int m_formatIdAfterLoad = 6;
    int m_codecKindAfterLoad = 1;
    uint16_t m_longLength = 64, m_shortLength = 16;
    uint16_t m_fillValue = 2047;
    int m_eventOnLastFrame = 1;
    uint16_t m_channels = 1;
    uint16_t m_codingCode = 5;
    uint32_t m_granularity = 1;

    // The save in progress.
    std::vector<uint16_t> m_work;  // prepared sample words (interleaved by channel)
    // Or the mono words read in pieces: the words [first, first + n) in `buffer` (room for n) or
    // where they lie, fewer past the end; m_work is empty then, and a file of two channels
    // repeats each word.
    std::function<std::span<const uint16_t>(uint32_t first, uint32_t n, uint16_t* buffer)> m_read;
    std::unique_ptr<stream_io::C_Mono12Blocks> m_blocks;  // what m_read reads, for 12-bit words
    std::span<const uint16_t> m_held;                     // the held sound's own words, when m_read needs no converting
    uint32_t m_count = 0;                                 // samples per channel
    uint32_t m_rate = 0;
    int m_writeMode = 0;
    int32_t m_rangeA = 0, m_rangeB = 0;
    bool m_hasRange = false;
    std::vector<S_SegmentRecord> m_records;
    std::vector<S_McmdEntry> m_entries;
    int m_method = 1;
    size_t m_entryCursor = 0;
    uint32_t m_position = 0;  // next sample not yet written
    uint16_t m_lastDecoded = 2047;
    std::vector<uint8_t> m_stream;  // coded bytes
    C_WordSpool m_decoded;          // decoded-back words
    std::unique_ptr<C_MDPCMEncDec> m_codec;
    std::map<std::pair<uint32_t, uint32_t>, C_ZeroedBytes> m_precoded;  // (first, count) -> bytes
    MFPwmHandler m_pwm;
    C_BAM_Converter m_bam{1};

private:
    // A word through m_read, from a window of words read around it.
    uint16_t BlockSample(uint32_t index) const;
    mutable std::vector<uint16_t> m_window;
    mutable uint32_t m_windowFirst = 0;

protected:
    std::string FirstTag() const override { return m_firstTag; }
    int LoadedFormatId() const override { return m_formatIdAfterLoad; }
    int LoadedCodecKind() const override { return m_codecKindAfterLoad; }
};
