/*
 * Writers that code speech through external codec kit libraries instead of the built-in CLP coder,
 * inside the CLP container writer's segment loop. KitCall loads a kit for a single call and frees
 * it afterwards, so frame size, encoding and decoding each load the library again. The MCLP
 * writers encode a run to a frame file, decode it back and hand the frames to a chip-frame
 * converter with their events. The WLPC, SBD and ESB writers copy the kit's frames themselves and
 * put mark blocks before the frames that carry events. SBD and ESB reach their kit through
 * temporary WAV files, read each frame's length from a ".fpt" file beside the frame file, and
 * write a codec header once per save.
 */
#include "audio/formats/CodecKitFiles.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/formats/VcdFrameConverters.h"
#include "audio/model/WavData.h"
#include "audio/model/WavSlices.h"
#include "common/CUDllFile.h"
#include "interfaces/CodecKitExports.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "platform/TempFile.h"

namespace {

// Caption of the boxes shown when a kit or one of its procedures cannot be loaded.
constexpr const char* kCaption = "WaveFileUtil";
// First byte of the four-byte event record that FlushPendingEvent appends to the stream.
constexpr uint8_t kEventRecord = 0x13;
// End word of the stream; both WriteEndMarker overrides write it after flushing any pending event.
constexpr uint16_t kEndWord = 0xFFFF;
// A frame carries at most three events; FrameMarks drops any further ones in the same frame.
constexpr int kMaxMarks = 3;
// Heads of the mark blocks: WLPC shifts the mark count into bits 4 and up, SBD and ESB add it to
// the low bits.
constexpr uint8_t kWlpcMarkHead = 0x03, kSbdMarkHead = 0x90;
// The WLPC frame file header: a byte, then the long frame size, the short frame size and the
// samples per frame, each a little-endian u16.
constexpr size_t kWlpcHeaderSize = 7;
// Bit rate used when no codec option is set; SBD reads it as bits per second, ESB as a rate
// already multiplied by 100.
constexpr int32_t kDefaultBitRate = 16000;
// Codec value passed to the SBD kit's encoder and written as the second word of the codec header.
constexpr uint16_t kSbdCodecValue = 13;
// Samples a slice of the kits' run WAVs.
constexpr uint32_t kWavSlice = 64 * 1024;

// One kit for one call: loaded from the library's folder, freed when the call is done.
class KitCall {
public:
    // reportLoad is passed on to the loader; the WLPC constructor passes 0 and no owner, so a
    // missing kit there leaves the frame size unset.
    KitCall(const char* name, platform::WindowHandle owner, int reportLoad = 1)
        : m_owner(owner), m_module(LoadDllLibrary(name, kCaption, owner, reportLoad)) {}
    // The library is freed on every path out of the calling method, so no procedure pointer taken
    // from it may outlive the KitCall.
    ~KitCall() {
        if (m_module) FreeDllLibrary(m_module);
    }
    // Copying is removed so that the module is freed only once.
    KitCall(const KitCall&) = delete;
    KitCall& operator=(const KitCall&) = delete;

    // The procedure, or null (a box was shown) when the kit or the procedure is missing.
    template <class Fn>
    Fn Proc(const char* name) {
        // Null without a module, so callers test only the returned pointer.
        return m_module ? reinterpret_cast<Fn>(GetDllProcAddress(m_module, name, kCaption, m_owner, 1)) : nullptr;
    }

private:
    platform::WindowHandle m_owner;
    ModuleHandle m_module;
};

// The events of the frame [position, end] from index e on (those before it skipped), as a mark
// block of at most three whose head is `head` | (count - 1) << countShift; e moves past every
// event of the frame. Empty when none lies in it.
std::vector<uint8_t> FrameMarks(uint8_t head, int countShift, const S_McmdEntry* events, int eventCount, int& e,
                                uint32_t position, uint32_t end, bool padEven) {
    while (e < eventCount && events[e].position < position) ++e;
    // Counts the events from e that lie in the frame; end is inclusive. For example, a frame at
    // 192 with 192 samples takes the events at 192 through 383.
    int n = 0;
    while (e + n < eventCount && events[e + n].position <= end) ++n;
    if (n == 0) return {};
    // The count written in the head is that of the marks kept, at least 1, so head | 0 means a
    // single mark.
    const int kept = std::min(n, kMaxMarks);
    std::vector<uint8_t> block =
        MarkBlock(static_cast<uint8_t>(head | (kept - 1) << countShift), events + e, kept, position, end, padEven);
    // e moves past every event of the frame, the dropped ones as well, so the next frame never
    // sees them.
    e += n;
    return block;
}

}  // namespace

// ---- C_MclpFile ----

C_MclpFile::C_MclpFile(int formatId, const char* tag) : C_ClpFile(formatId, tag, 0) {}

// which: 0 the frame size, 1 the encoder, 2 the decoder.
const char* C_MclpFile::KitProc(int which) const {
    static constexpr const char* kNames[] = {"MCP_GetFrameSize", "MCP_Encode", "MCP_Decode"};
    return kNames[which];
}

const char* C_MvclpFile::KitProc(int which) const {
    static constexpr const char* kNames[] = {"MVP_GetFrameSize", "MVP_Encode", "MVP_Decode"};
    return kNames[which];
}

// The option the sound's write parameters carry, or 0 when there is no sound or no parameters;
// every kit call reads it again.
int32_t C_MclpFile::CodecOption() {
    I_WavData* sound = Sound();
    I_WriteWavParam* param = sound ? sound->GetWriteParam() : nullptr;
    return param ? param->GetCodecOption() : 0;
}

// The path is kept for the bit-rate warning, and the pending event is cleared so that none carries
// over from an earlier save.
int C_MclpFile::Save(const char* path) {
    m_savePath = path ? path : "";
    m_pending = false;
    m_pendingValue = m_pendingLength = 0;
    return C_ClpFile::Save(path);
}

// The kit is loaded only for this question. Only the low 16 bits count, read as signed: 0xFFFF
// gives -1 and so 0, which fails the segment.
uint32_t C_MclpFile::GetFrameSize() {
    KitCall kit(KitName(), GetOwnerWindow());
    auto proc = kit.Proc<KitGetFrameSizeFn>(KitProc(0));
    if (!proc) return 0;
    int32_t reserved = 0, frameSize = 0;
    proc(CodecMode(CodecOption()), &reserved, &frameSize);
    const auto samples = static_cast<int16_t>(frameSize & 0xFFFF);
    return samples > 0 ? static_cast<uint32_t>(samples) : 0;
}

// Stored before each segment is coded, because the frame size may depend on the codec option.
uint32_t C_MclpFile::SegmentFrameLength() {
    m_frameLength = GetFrameSize();
    return m_frameLength;
}

// The kit is given the segment's own length, not the padded count, so it sees none of the fade
// added to reach whole frames.
int C_MclpFile::EncodeToFrameFile(const int16_t* samples, uint32_t, int, const char* path) {
    KitCall kit(KitName(), GetOwnerWindow());
    auto proc = kit.Proc<KitEncodeFn>(KitProc(1));
    if (!proc) return 0;
    return proc(samples, static_cast<int32_t>(m_segmentCount), CodecMode(CodecOption()), path) ? 1 : 0;
}

// The decoded count is cut to the unpadded segment length, so the padding never reaches the
// decoded-back words.
int C_MclpFile::DecodeFrameFile(const char* path, int, int16_t* samples, uint32_t* count) {
    KitCall kit(KitName(), GetOwnerWindow());
    auto proc = kit.Proc<KitDecodeFn>(KitProc(2));
    if (!proc || !proc(path, CodecMode(CodecOption()), samples, static_cast<int32_t>(*count))) return 0;
    *count = std::min(*count, m_segmentCount);
    return 1;
}

// The start moves back by the samples a pending event held back, never below 0: a start of 500
// with one sample pending becomes 499. The pending record is dropped here, not flushed.
int C_MclpFile::ConvertFrames(const char* framePath, const char* outPath, int mode, uint32_t start, uint32_t,
                              const S_McmdEntry* events, int eventCount) {
    start = m_pendingLength < start ? start - m_pendingLength : 0;
    m_pending = false;
    m_pendingLength = 0;
    C_VcdToMclpFrame converter;
    return converter.ConvertFile(framePath, outPath, mode, start, events, eventCount);
}

// Record: kind byte, the held samples less one, the value's high byte, and bits 2 to 7 of its low
// byte. m_pendingLength is left as it is for WriteMarker to add to its pause.
void C_MclpFile::FlushPendingEvent() {
    if (!m_pending) return;
    m_stream.insert(m_stream.end(),
                    {kEventRecord, static_cast<uint8_t>(m_pendingLength - 1), static_cast<uint8_t>(m_pendingValue >> 8),
                     static_cast<uint8_t>(((m_pendingValue & 0xFF) >> 2) & 0x3F)});
    m_pending = false;
}

// A valid event becomes a pending record that holds one sample back from the pause; that sample
// and the record are added at the next marker or at the end marker.
void C_MclpFile::WriteMarker(uint8_t type, uint16_t length, int event) {
    // The decoded-back words repeat the last decoded sample for the pause, whether or not any
    // pause word is written.
    for (uint16_t i = 0; i < length; ++i) PutDecoded(m_lastDecoded);
    const bool wasPending = m_pending;
    FlushPendingEvent();
    // The samples held back by the previous event are added to this pause. For example, 10 samples
    // after a pending event give 11.
    auto left = static_cast<uint16_t>(length + m_pendingLength);
    m_pendingLength = 0;
    if (type == kTypePauseEvent && event >= 0 && static_cast<size_t>(event) < m_entries.size()) {
        m_pending = true;
        m_pendingLength = 1;
        m_pendingValue = EventValue(m_entries[static_cast<size_t>(event)]);
        // With no earlier event, a pause of 10 with an event writes the word 9 << 4 | 1, since the
        // event's record takes the tenth sample.
        left = static_cast<uint16_t>(left - 1);
    }
    // Nothing is written for an empty pause unless an event record was just flushed, which always
    // needs a pause word after it.
    if (!wasPending && left == 0) return;
    // A pause mark holds 12 bits: a longer pause takes several marks.
    for (; left > kMaxPause; left = static_cast<uint16_t>(left - kMaxPause)) PutWord(kMaxPause << 4 | 1);
    PutWord(static_cast<uint16_t>(left << 4 | 1));
}

// A pending event is written before the end word, so the last event is not lost.
void C_MclpFile::WriteEndMarker() {
    FlushPendingEvent();
    PutWord(kEndWord);
}

// ---- C_WlpcFile ----

C_WlpcFile::C_WlpcFile() : C_MclpFile(29, "WLPC") {
    // The kit is loaded once at construction, without an owner window or a load report;
    // m_kitFrameSize stays unchanged when the kit or its procedure is missing.
    KitCall kit("Wlpckit.dll", nullptr, 0);
    if (auto proc = kit.Proc<WlpcGetFrameSizeFn>("GetFrameSize")) {
        int32_t a = 0, b = 0, frameSize = 0;
        proc(0, &a, &b, &frameSize);
        const auto samples = static_cast<int16_t>(frameSize & 0xFFFF);
        m_kitFrameSize = samples > 0 ? static_cast<uint32_t>(samples) : 0;
    }
}

// The option is read before the kit is loaded; only its low byte reaches the encoder.
int C_WlpcFile::EncodeToFrameFile(const int16_t* samples, uint32_t count, int mode, const char* path) {
    const int32_t option = CodecOption();
    KitCall kit("Wlpckit.dll", GetOwnerWindow());
    auto proc = kit.Proc<WlpcEncodeFn>("Encode");
    if (!proc) return 0;
    return proc(samples, static_cast<int32_t>(count), mode, path, option & 0xFF) ? 1 : 0;
}

// *count stays as given: the decoder answers success or failure only.
int C_WlpcFile::DecodeFrameFile(const char* path, int mode, int16_t* samples, uint32_t* count) {
    KitCall kit("Wlpckit.dll", GetOwnerWindow());
    auto proc = kit.Proc<WlpcDecodeFn>("Decode");
    return proc && proc(path, mode, samples, static_cast<int32_t>(*count)) ? 1 : 0;
}

// The output is opened before the frame file, so a missing frame file still leaves an empty output
// file behind.
int C_WlpcFile::ConvertFrames(const char* framePath, const char* outPath, int mode, uint32_t start, uint32_t count,
                              const S_McmdEntry* events, int eventCount) {
    m_pending = false;
    platform::FilePtr out(std::fopen(outPath, "wb"));
    if (!out) return 0;
    platform::FilePtr frames(std::fopen(framePath, "rb"));
    if (!frames) return 0;
    // Kept for the SBD and ESB writers, whose CopyFrames opens the ".fpt" file beside it and whose
    // EncodeSegment removes that file afterwards.
    m_framePath = framePath;
    int result = CopyFrames(frames.get(), out.get(), mode, start, count, events, eventCount);
    // An error at closing makes the conversion fail, so frames that did not reach the disk are
    // noticed.
    if (std::fclose(out.release()) != 0) result = 0;
    return result;
}

// The header is read to learn the sizes but is not copied; the output holds only the mark blocks
// and the frames.
int C_WlpcFile::CopyFrames(std::FILE* frames, std::FILE* out, int, uint32_t start, uint32_t, const S_McmdEntry* events,
                           int eventCount) {
    uint8_t header[kWlpcHeaderSize];
    if (!platform::ReadExactly(frames, header, sizeof header)) return 0;
    const uint16_t longBytes = le::Get16(header + 1), shortBytes = le::Get16(header + 3),
                   samples = le::Get16(header + 5);
    // A frame's byte 4 says whether it is long: the short part must hold it.
    if (shortBytes < 5 || longBytes < shortBytes || samples == 0) return 0;
    std::vector<uint8_t> frame(longBytes);
    int e = 0;
    // The loop ends only at the end of the frame file: a short read there is success, any other
    // failure is not.
    for (uint32_t position = start;; position += samples) {
        if (!platform::ReadExactly(frames, frame.data(), shortBytes)) return std::feof(frames) ? 1 : 0;
        size_t size = shortBytes;
        // When bit 3 of byte 4 is clear, the frame is long and its remaining bytes follow the
        // short part.
        if (!(frame[4] & 0x08)) {
            if (!platform::ReadExactly(frames, frame.data() + shortBytes, size_t{longBytes} - shortBytes))
                return std::feof(frames) ? 1 : 0;
            size = longBytes;
        }
        // Events in the frame's samples come first, as a mark block with the count in bits 4 and
        // 5.
        const std::vector<uint8_t> marks =
            FrameMarks(kWlpcMarkHead, 4, events, eventCount, e, position, position + samples - 1, false);
        if (!marks.empty() && std::fwrite(marks.data(), 1, marks.size(), out) != marks.size()) return 0;
        if (std::fwrite(frame.data(), 1, size, out) != size) return 0;
    }
}

// ---- C_SbdFile and C_EsbFile ----

C_SbdFile::S_BitRate C_SbdFile::BitRateOf(int32_t option) {
    // Option 0 gives 16000 with no flag. Otherwise the low 16 bits are the rate and bit 16 is the
    // flag: 0x00011F40 gives 8000 with flag 1.
    if (option == 0) return {kDefaultBitRate, 0};
    const auto bits = static_cast<uint32_t>(option);
    return {static_cast<int32_t>(bits & 0xFFFF), static_cast<int32_t>((bits >> 16) & 1)};
}

C_EsbFile::S_EsbSetting C_EsbFile::SettingOf(int32_t option) {
    // The low 16 bits are hundreds, bits 16 to 30 the parameter and bit 31 the flag: 0x80050050
    // gives 8000, parameter 5 and flag 1.
    if (option == 0) return {kDefaultBitRate, 0.0f, 0.0f};
    const auto bits = static_cast<uint32_t>(option);
    return {static_cast<int32_t>((bits & 0xFFFF) * 100), static_cast<float>((bits >> 16) & 0x7FFF),
            (bits >> 31) ? 1.0f : 0.0f};
}

double C_SbdFile::RequestedBitRate() { return BitRateOf(CodecOption()).bitRate; }
double C_EsbFile::RequestedBitRate() { return SettingOf(CodecOption()).bitRate; }

// The codec header is written once, before the first frames of the save; the coded bytes are
// counted for the bit-rate check at the end.
int C_SbdFile::Save(const char* path) {
    m_codecHeaderPending = true;
    m_codedBytes = 0;
    return C_WlpcFile::Save(path);
}

// The ".fpt" file is removed even when the segment failed, since EncodeThroughWav records the path
// before anything else.
void C_SbdFile::EncodeSegment(uint32_t first, uint32_t length, bool last) {
    C_WlpcFile::EncodeSegment(first, length, last);
    // The kit writes the frame-length file beside the frame file; it goes with the run.
    if (!m_framePath.empty()) std::remove((m_framePath + ".fpt").c_str());
    m_framePath.clear();
}

int32_t C_SbdFile::CallEncode(void* proc, const char* wavPath, const char* framePath) {
    const S_BitRate rate = BitRateOf(CodecOption());
    return reinterpret_cast<SbEncodeFn>(proc)(wavPath, framePath, rate.bitRate & 0xFFFF, kSbdCodecValue, rate.flag);
}

int32_t C_EsbFile::CallEncode(void* proc, const char* wavPath, const char* framePath) {
    const S_EsbSetting s = SettingOf(CodecOption());
    // The ESB kit is told where to write the frame lengths, as the frame path with ".fpt" added,
    // which is where CopyFrames reads them.
    const std::string lengths = std::string(framePath) + ".fpt";
    return reinterpret_cast<EsbEncodeFn>(proc)(wavPath, framePath, lengths.c_str(), s.bitRate, s.parameter, s.flag);
}

// Builds a temporary 16-bit mono WAV at the container's rate in slices of 64 K samples, so no
// second copy of the whole run is held, then lets the kit code it. Any result of 0 or more is
// success.
int C_SbdFile::EncodeThroughWav(uint32_t count, const SliceSource& slice, const char* path) {
    m_framePath = path;  // its ".fpt" file is removed after the run, whatever happens
    KitCall kit(GetCodecDllName(), GetOwnerWindow());
    void* proc = kit.Proc<void*>(GetEncodeProcName());
    if (!proc) return 0;
    auto wav = platform::TempFile::Create("raw", ".wav");
    if (!wav) return 0;
    {
        C_WavSliceWriter out(wav->path(), m_rate, 1, count);
        for (uint32_t done = 0; done < count && out.Ok();) {
            const uint32_t n = std::min(kWavSlice, count - done);
            out.Write(slice(done, n), n);
            done += n;
        }
        if (!out.Commit()) return 0;
    }
    return CallEncode(proc, wav->path().c_str(), path) >= 0 ? 1 : 0;
}

// Answers the number of samples handed to take, at most wanted, or -1 with m_wavError set when the
// WAV could be read but is unusable.
int64_t C_SbdFile::DecodeThroughWav(const char* path, uint32_t wanted, const SliceSink& take) {
    m_wavError.clear();
    KitCall kit(GetCodecDllName(), GetOwnerWindow());
    auto proc = kit.Proc<SbDecodeFn>(GetDecodeProcName());
    if (!proc) return -1;
    auto wav = platform::TempFile::Create("raw", ".wav");
    if (!wav || proc(path, wav->path().c_str(), 0) < 0) return -1;
    C_WavSliceReader in;
    if (!in.Open(wav->path().c_str())) {
        m_wavError = in.Error();
        return -1;
    }
    if (in.Bits() != 16 || in.Channels() != 1) {
        m_wavError = "the decoded wave file is not 16-bit mono";
        return -1;
    }
    // Only what the WAV holds is handed on; the rest of the segment is silence.
    const uint32_t have = std::min(wanted, in.Count());
    std::vector<int16_t> slice(std::min(have, kWavSlice));
    for (uint32_t done = 0; done < have;) {
        const uint32_t n = std::min(kWavSlice, have - done);
        if (!in.Read(slice.data(), n)) {
            m_wavError = in.Error();
            return -1;
        }
        take(slice.data(), n);
        done += n;
    }
    return have;
}

// Samples are given out straight from the unpadded run the caller holds.
int C_SbdFile::EncodeToFrameFile(const int16_t* samples, uint32_t, int, const char* path) {
    return EncodeThroughWav(
        m_segmentCount, [samples](uint32_t done, uint32_t) { return samples + done; }, path);
}

// next follows the copied samples, and zeros fill up to the length DecodedLength gives for *count.
int C_SbdFile::DecodeFrameFile(const char* path, int, int16_t* samples, uint32_t* count) {
    int16_t* next = samples;
    const int64_t have = DecodeThroughWav(path, std::min(*count, m_segmentCount),
                                          [&next](const int16_t* s, uint32_t n) { next = std::copy(s, s + n, next); });
    if (have < 0) return 0;
    const uint32_t decoded = DecodedLength(*count);
    std::fill(next, samples + decoded, int16_t{0});
    *count = decoded;
    return 1;
}

// The run is read from the sound slice by slice, without padding, so the WAV holds exactly the
// segment.
bool C_SbdFile::CodeWhole(uint32_t first, uint32_t length, uint32_t frame, int, const std::string& path) {
    std::vector<uint16_t> read;
    const SliceSource fromSound = [&](uint32_t done, uint32_t n) {
        return reinterpret_cast<const int16_t*>(RunAt(first + done, n, read));
    };
    if (!EncodeThroughWav(m_segmentCount, fromSound, path.c_str())) {
        FailRun("the speech codec could not code a run");
        return false;
    }
    // The read buffer is freed before decoding, so the run and its decoded form are not held
    // together.
    read = {};
    const auto padded = static_cast<uint32_t>((uint64_t{length} + frame - 1) / frame * frame);
    const SliceSink toSpool = [this](const int16_t* s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) PutDecoded(static_cast<uint16_t>(s[i]));
    };
    const int64_t have = DecodeThroughWav(path.c_str(), std::min(padded, m_segmentCount), toSpool);
    if (have < 0) {
        FailRun("the speech codec could not decode a run" + (m_wavError.empty() ? "" : ": " + m_wavError));
        return false;
    }
    // The spool gets zeros up to the decoded length of the padded run, whatever the WAV held.
    for (int64_t i = have; i < DecodedLength(padded); ++i) PutDecoded(0);
    return true;
}

// SBD lengths are little-endian u16 counts of 16-bit words; 0 marks the last frame.
bool C_SbdFile::ReadFrameLength(std::FILE* lengths, uint32_t& words) {
    uint8_t b[2];
    if (!platform::ReadExactly(lengths, b, 2)) return false;
    words = le::Get16(b);
    return true;
}

bool C_EsbFile::ReadFrameLength(std::FILE* lengths, uint32_t& words) {
    uint8_t b;
    if (!platform::ReadExactly(lengths, &b, 1)) return false;
    words = b;
    return true;
}

// Skips the single header byte of the ESB lengths file, reading from the start again whatever has
// been read before.
bool C_EsbFile::SkipCodecHeader(std::FILE* lengths) { return std::fseek(lengths, 1, SEEK_SET) == 0; }

bool C_SbdFile::WriteCodecHeader(std::FILE* out) {
    const S_BitRate rate = BitRateOf(CodecOption());
    // Three little-endian words: the rate's low 16 bits, the codec value 13, and the flag.
    const uint16_t words[3] = {static_cast<uint16_t>(rate.bitRate), kSbdCodecValue, static_cast<uint16_t>(rate.flag)};
    for (uint16_t w : words) {
        const uint8_t b[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
        if (std::fwrite(b, 1, 2, out) != 2) return false;
    }
    m_codecHeaderPending = false;
    return true;
}

bool C_SbdFile::WriteFrameBytes(std::FILE* out, const uint8_t* bytes, size_t size) {
    return std::fwrite(bytes, 1, size, out) == size;
}

// Byte pairs are swapped before writing; a last odd byte stays in place. Mark blocks go through
// here too.
bool C_EsbFile::WriteFrameBytes(std::FILE* out, const uint8_t* bytes, size_t size) {
    std::vector<uint8_t> swapped(bytes, bytes + size);
    for (size_t i = 0; i + 1 < size; i += 2) std::swap(swapped[i], swapped[i + 1]);
    return C_SbdFile::WriteFrameBytes(out, swapped.data(), size);
}

// The kit's frame file starts with a codec header that is skipped; the frames follow, with their
// lengths in the ".fpt" file.
int C_SbdFile::CopyFrames(std::FILE* frames, std::FILE* out, int, uint32_t start, uint32_t count,
                          const S_McmdEntry* events, int eventCount) {
    const std::string lengthPath = m_framePath + ".fpt";
    platform::FilePtr lengths(std::fopen(lengthPath.c_str(), "rb"));
    if (!lengths) return 0;
    if (std::fseek(frames, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(frames);
    if (size < GetCodecHeaderSize() || std::fseek(frames, GetCodecHeaderSize(), SEEK_SET) != 0) return 0;
    auto bytesLeft = static_cast<uint32_t>(size - GetCodecHeaderSize());
    if (!SkipCodecHeader(lengths.get())) return 0;
    if (m_codecHeaderPending && !WriteCodecHeader(out)) return 0;

    // The kit is loaded again for the frame size, which places the marks and counts down the
    // samples.
    const uint32_t frameSize = GetFrameSize();
    uint32_t position = start, samplesLeft = count;
    std::vector<uint8_t> frame;
    int e = 0;
    while (bytesLeft > 0 && samplesLeft != 0) {
        const std::vector<uint8_t> marks =
            FrameMarks(kSbdMarkHead, 0, events, eventCount, e, position, position + frameSize - 1, true);
        if (!marks.empty() && !WriteFrameBytes(out, marks.data(), marks.size())) return 0;
        uint32_t words = 0;
        if (!ReadFrameLength(lengths.get(), words)) return 0;
        // The last frame takes every byte left, whatever the length file would say; a length past
        // the bytes left fails.
        const bool lastFrame = words == 0;
        const uint32_t n = lastFrame ? bytesLeft : 2 * words;
        if (n > bytesLeft) return 0;
        frame.resize(n);
        if (!platform::ReadExactly(frames, frame.data(), n) || !WriteFrameBytes(out, frame.data(), n)) return 0;
        m_codedBytes += n;
        bytesLeft -= n;
        // The last frame takes the samples left, and the loop stops after it.
        if (lastFrame) {
            position += samplesLeft;
            samplesLeft = 0;
        } else {
            position += frameSize;
            samplesLeft -= frameSize;
        }
    }
    return 1;
}

void C_SbdFile::WriteEndMarker() {
    FlushPendingEvent();
    I_WavData* sound = Sound();
    // The check runs only with an owner window. For example, a rate of 8000, 20000 coded bytes and
    // 80000 mono samples give 16000 bits per second, which matches the default request of 16000
    // and shows no box.
    if (GetOwnerWindow() && sound) {
        I_WavInfo* info = sound->GetWavInfo();
        const double requested = RequestedBitRate();
        const double samples = info->GetSampleCount(), channels = info->GetChannels();
        const double actual =
            samples > 0 && channels > 0 ? static_cast<double>(m_rate) * m_codedBytes * 8 / samples / channels : 0.0;
        // The rates are compared exactly, so any difference shows the warning.
        if (requested != actual) {
            char text[1024];
            std::snprintf(text, sizeof text,
                          "Specified bit rate (%f Kbps) could not be achieved while encoding to '%s'.\n"
                          "Actual bit rate = %f Kbps",
                          requested / 1000, m_savePath.c_str(), actual / 1000);
            platform::ShowMessageBox(GetOwnerWindow(), text, "Warning", platform::MB_OK | platform::MB_ICONWARNING);
        }
    }
    // The end word is written whether or not a warning was shown.
    PutWord(kEndWord);
}
