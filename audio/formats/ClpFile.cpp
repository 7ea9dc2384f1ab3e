#include "audio/formats/ClpFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/codecs/clp/ClpCodec.h"
#include "audio/codecs/clp/ClpDecoder.h"
#include "audio/codecs/clp/ClpEncoder.h"
#include "audio/formats/StreamFileIO.h"
#include "audio/formats/VcdFrameConverters.h"
#include "platform/TempFile.h"

namespace {

constexpr uint16_t kMarkBit = 0x8000;
constexpr uint16_t kEventKind = 1 << 10;
constexpr uint32_t kLongestPauseWord = 1024;  // written with the length field 0
// Samples coded at a time on the native codec's road: whole frames, a few hundred KiB.
constexpr uint32_t kPieceSamples = 1024 * kClpFrameSamples;

}  // namespace

C_ClpFile::C_ClpFile(int formatId, const char* tag, int mode) : C_Pc8File(8, "WPC8"), m_mode(mode) {
    m_firstTag = tag;
    m_secondTag = tag;
    m_formatIdAfterLoad = formatId;
    m_codecKindAfterLoad = 4;
    m_codingCode = static_cast<uint16_t>(Mode());
    m_fillValue = 0;
}

void C_ClpFile::FailRun(const std::string& reason) {
    if (!m_runFailed) m_lastError = reason;
    m_runFailed = true;
}

bool C_ClpFile::WriteData() {
    m_runFailed = false;
    m_padding = 0;
    C_MpmFile::WriteData();
    return !m_runFailed;
}

void C_ClpFile::BuildHeader(S_MpmHeader& h) {
    C_Pc8File::BuildHeader(h);
    h.coding = static_cast<uint16_t>(Mode());
    h.codedBits = 16;
    h.sourceBits = 16;
    h.streamCoding = 6;
}

namespace {

// Appends the samples that take a run ending inside a frame down to 0 from its last sample, up to
// the next whole frame.
template <class Word>
void AppendFade(std::vector<Word>& run, uint32_t frame) {
    if (run.empty() || frame == 0 || run.size() % frame == 0) return;
    const uint32_t pad = frame - static_cast<uint32_t>(run.size() % frame);
    const double step = static_cast<double>(static_cast<int16_t>(run.back())) / pad;
    double value = static_cast<int16_t>(run.back());
    for (uint32_t i = 0; i < pad; ++i) {
        value -= step;
        run.push_back(static_cast<Word>(static_cast<int16_t>(std::trunc(value))));
    }
    run.back() = 0;  // the ramp ends at 0 whatever the rounding of the steps
}

}  // namespace

std::vector<int16_t> C_ClpFile::PadToFrames(const int16_t* samples, uint32_t count, uint32_t frame) {
    std::vector<int16_t> run;
    if (frame && count % frame) run.reserve(size_t{count} + frame - count % frame);
    run.assign(samples, samples + count);
    AppendFade(run, frame);
    return run;
}

void C_ClpFile::EncodeSegment(uint32_t first, uint32_t length, bool) {
    if (m_runFailed) return;
    const uint32_t frame = SegmentFrameLength();
    if (frame == 0) {
        FailRun("the codec kit answered no frame size");
        return;
    }
    // Whole frames where the sound is long enough; the rest of the last frame is padding.
    const uint64_t whole = (uint64_t{length} + frame - 1) / frame * frame;
    length = static_cast<uint32_t>(std::max<uint64_t>(length, std::min<uint64_t>(whole, m_count - first)));
    m_segmentCount = length;
    m_position = std::max(m_position, first + length);
    if (length == 0) {
        m_padding = 0;
        return;
    }
    const uint32_t padded = static_cast<uint32_t>((uint64_t{length} + frame - 1) / frame * frame);
    m_padding = static_cast<uint16_t>(padded - length);

    // The events the run's frames can carry; the pauses after it start past them.
    const size_t firstEvent = m_entryCursor;
    while (m_entryCursor < m_entries.size() && m_entries[m_entryCursor].position < first + padded) ++m_entryCursor;
    const S_McmdEntry* events = m_entries.data() + firstEvent;
    const int eventCount = static_cast<int>(m_entryCursor - firstEvent);

    std::string why;
    auto vcd = platform::TempFile::Create("vcd", ".tmp", &why);
    auto clp = platform::TempFile::Create("clp", ".tmp", &why);
    if (!vcd || !clp) {
        FailRun("cannot create a temporary file: " + why);
        return;
    }
    const int mode = Mode();
    const bool inPieces = CodesInPieces() && frame == kClpFrameSamples && length > kPieceSamples;
    if (inPieces ? !CodeInPieces(first, length, mode, vcd->path())
                 : !CodeWhole(first, length, frame, mode, vcd->path()))
        return;
    if (!ConvertFrames(vcd->path().c_str(), clp->path().c_str(), mode, first, padded, events, eventCount)) {
        FailRun("the coded frames could not be converted");
        return;
    }
    vcd->Remove();
    if (!stream_io::AppendWholeFile(clp->path(), m_stream)) FailRun("cannot read the converted frames");
}

bool C_ClpFile::CodeWhole(uint32_t first, uint32_t length, uint32_t frame, int mode, const std::string& path) {
    // Whole frames are coded where they lie in the held sound; only a run that ends the sound
    // inside a frame is copied and padded. A run read from the sound (converted, or from its
    // file) is read into the block that takes its decoded samples later, padded there.
    const auto padded = static_cast<uint32_t>((uint64_t{length} + frame - 1) / frame * frame);
    std::vector<uint16_t> read;
    if (!RunLiesInPlace(first, length)) read.reserve(padded);
    const int16_t* samples = reinterpret_cast<const int16_t*>(RunAt(first, length, read));
    std::vector<int16_t> run;
    if (padded != length) {
        if (!read.empty()) {
            AppendFade(read, frame);
            samples = reinterpret_cast<const int16_t*>(read.data());
        } else {
            run = PadToFrames(samples, length, frame);
            samples = run.data();
        }
    }
    if (!EncodeToFrameFile(samples, padded, mode, path.c_str())) {
        FailRun("the speech codec could not code a run");
        return false;
    }
    run = {};
    // The decoded samples take the room of the words read for coding (no second run-sized block
    // while the freed one may still be held by the allocator).
    std::vector<uint16_t> decoded = std::move(read);
    decoded.resize(padded);
    uint32_t decodedCount = padded;
    if (!DecodeFrameFile(path.c_str(), mode, reinterpret_cast<int16_t*>(decoded.data()), &decodedCount)) {
        FailRun("the speech codec could not decode a run");
        return false;
    }
    for (uint32_t i = 0; i < std::min(decodedCount, padded); ++i) PutDecoded(decoded[i]);
    return true;
}

bool C_ClpFile::CodeInPieces(uint32_t first, uint32_t length, int mode, const std::string& path) {
    // One coder state runs through the pieces (whole frames each, the last one padded as the
    // whole run would be), so the frames are the ones the whole run gives.
    const size_t frameBytes = ClpFrameBytes(mode);
    uint8_t frame[8 + 6 * 3];
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            FailRun("the speech codec could not code a run");
            return false;
        }
        auto encoder = std::make_unique<C_ClpEncoder>(mode);
        std::vector<uint16_t> read;
        std::vector<int16_t> tail;
        bool written = true;
        for (uint32_t done = 0; done < length && written;) {
            const uint32_t n = std::min(kPieceSamples, length - done);
            const int16_t* samples = reinterpret_cast<const int16_t*>(RunAt(first + done, n, read));
            size_t count = n;
            if (n % kClpFrameSamples != 0) {
                tail = PadToFrames(samples, n, kClpFrameSamples);
                samples = tail.data();
                count = tail.size();
            }
            for (size_t f = 0; f < count && written; f += kClpFrameSamples) {
                encoder->EncodeFrame(samples + f, frame);
                written = std::fwrite(frame, 1, frameBytes, out) == frameBytes;
            }
            done += n;
        }
        if (std::fclose(out) != 0 || !written) {
            FailRun("the speech codec could not code a run");
            return false;
        }
    }
    // Decoded back a frame at a time, from the frame file as the whole road reads it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) {
        FailRun("the speech codec could not decode a run");
        return false;
    }
    auto decoder = std::make_unique<C_ClpDecoder>(mode);
    int16_t block[kClpFrameSamples];
    while (std::fread(frame, 1, frameBytes, in.get()) == frameBytes) {
        decoder->DecodeFrame(frame, block);
        for (int16_t v : block) PutDecoded(static_cast<uint16_t>(v));
    }
    if (std::ferror(in.get())) {
        FailRun("the speech codec could not decode a run");
        return false;
    }
    return true;
}

void C_ClpFile::WriteMarker(uint8_t type, uint16_t length, int event) {
    if (length == 0) return;
    for (uint16_t i = 0; i < length; ++i) PutDecoded(m_lastDecoded);
    uint32_t left = length;
    for (; left > kLongestPauseWord; left -= kLongestPauseWord) PutWord(kMarkBit);
    const bool withEvent = type == kTypePauseEvent && event >= 0 && static_cast<size_t>(event) < m_entries.size();
    PutWord(static_cast<uint16_t>(kMarkBit | (withEvent ? kEventKind : 0) | (left & 0x3FF)));
    if (withEvent) {
        const uint16_t value = EventValue(m_entries[static_cast<size_t>(event)]);
        PutWord(static_cast<uint16_t>((value >> 8) | (((value & 0xFC) >> 2) << 8)));
    }
}

int C_ClpFile::EncodeToFrameFile(const int16_t* samples, uint32_t count, int mode, const char* path) {
    return ClpEncodeFile(samples, count, mode, path);
}

int C_ClpFile::DecodeFrameFile(const char* path, int mode, int16_t* samples, uint32_t* count) {
    return ClpDecodeFile(path, mode, samples, *count);
}

int C_ClpFile::ConvertFrames(const char* framePath, const char* outPath, int mode, uint32_t start, uint32_t,
                             const S_McmdEntry* events, int eventCount) {
    C_VcdToClpFrame converter;
    return converter.ConvertFile(framePath, outPath, mode, start, events, eventCount);
}
