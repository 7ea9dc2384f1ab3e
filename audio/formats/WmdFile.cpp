#include "audio/formats/WmdFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/dsp/StretchCoding.h"
#include "audio/model/ResType.h"
#include "audio/formats/SrcFile.h"
#include "audio/formats/StreamFileIO.h"
#include "common/LeBytes.h"
#include "platform/Processors.h"
#include "platform/SafeReplace.h"

namespace {

constexpr int kGroupWords = 5;
constexpr int kGroupCodes = 15;  // three per word; the bit-0 value is one more
constexpr uint16_t kMaxControl = 31;

// Frame length and group count of a control value.
int FrameLength(unsigned control) { return (control & 1) ? C_WmdFile::kLongLength : C_WmdFile::kShortLength; }
int FrameGroups(unsigned control) { return (control & 1) ? 4 : 1; }

// The frames behind the header of a whole file (at least a header long) in the codec's byte
// form; false when they run past the end of the file or hold more samples than a sound can.
bool UnpackFile(const std::vector<uint8_t>& file, uint16_t firstControl, std::vector<uint8_t>& codec,
                uint32_t& samples) {
    bool complete = false;
    C_WmdFile::UnpackFrames(file.data() + C_WmdFile::kHeaderSize, file.size() - C_WmdFile::kHeaderSize, firstControl,
                            codec, samples, complete);
    return complete && samples <= 0x7FFFFFFFu;
}

// The 24-byte header's fields in file order, walked by the reader and the writer alike.
template <class Io, class Header>
void Fields(Io& io, Header& h) {
    stream_io::LeadFields(io, h);
    io.U16(h.bits);
    io.U16(h.codeBits);
    io.U16(h.rate);
    io.U16(h.bandwidth);
    io.U32(h.valueCount);
    io.U16(h.firstControl);
}

}  // namespace

// ---- layout -----------------------------------------------------------------------------------

std::vector<uint8_t> C_WmdFile::BuildHeader(const S_Header& header) {
    LeWriter w;
    Fields(w, header);
    return w.Buffer();
}

bool C_WmdFile::ParseHeader(const uint8_t* bytes, size_t size, S_Header& header) {
    LeReader r(bytes, size);
    Fields(r, header);
    return r.Ok();
}

namespace {

// One frame of the stream at `pos` (its control there) as the file packs it: 10 bytes a group
// into `words`, the frame's last group carrying `next`, the control after it. False when the
// codes or the next control are not all there, or hold a value the file cannot.
bool PackFrame(const uint8_t* codec, size_t size, size_t pos, unsigned control, uint8_t* words, unsigned& next) {
    const int length = FrameLength(control);
    if (size - pos < static_cast<size_t>(length) + 2) return false;
    const uint8_t* codes = codec + pos + 1;
    next = codec[pos + 1 + static_cast<size_t>(length)];
    if (next > kMaxControl) return false;
    uint8_t sm[C_WmdFile::kLongLength];
    for (int i = 0; i < length; ++i) {
        const int code = static_cast<int8_t>(codes[i]);
        if (code < -15 || code > 15) return false;
        sm[i] = C_WmdFile::ToSignMagnitude(code);
    }
    const int groups = FrameGroups(control);
    for (int g = 0; g < groups; ++g) {
        const uint8_t* c = sm + 16 * g;
        const unsigned extra = (g == groups - 1) ? next : c[kGroupCodes];
        for (int k = 0; k < kGroupWords; ++k) {
            const unsigned word =
                (c[3 * k] << 11) | (c[3 * k + 1] << 6) | (c[3 * k + 2] << 1) | ((extra >> (4 - k)) & 1);
            le::Put16(words + 2 * (kGroupWords * g + k), static_cast<uint16_t>(word));
        }
    }
    return true;
}

}  // namespace

bool C_WmdFile::PackFrames(const uint8_t* codec, size_t size, S_PackedFrames& packed) {
    packed = S_PackedFrames{};
    if (!codec || size < 1 || codec[0] > kMaxControl) return false;
    // Ten bytes for every 16 stream bytes of a frame (its control and codes): no regrowth.
    packed.words.reserve(size / 16 * 10 + 10);
    size_t pos = 0;
    unsigned control = codec[0];
    packed.firstControl = static_cast<uint16_t>(control);
    while (control != 0) {
        // A frame's words are put together here and appended at once.
        uint8_t frame[kLongFrameBytes];
        unsigned next = 0;
        if (!PackFrame(codec, size, pos, control, frame, next)) return false;
        packed.words.insert(packed.words.end(), frame, frame + 2 * kGroupWords * FrameGroups(control));
        if (control & 1) ++packed.longFrames;
        else ++packed.shortFrames;
        pos += 1 + static_cast<size_t>(FrameLength(control));
        control = next;
    }
    return true;
}

bool C_WmdFile::PackPlannedFrames(const uint8_t* codec, size_t size, uint32_t longFrames, uint32_t shortFrames,
                                  uint8_t* words, int threads) {
    constexpr uint64_t kLongStream = kLongLength + 1, kShortStream = kShortLength + 1;
    const uint64_t frames = uint64_t{longFrames} + shortFrames;
    if (!codec || frames == 0 || size != longFrames * kLongStream + shortFrames * kShortStream + 1) return false;
    auto streamAt = [&](uint64_t i) {
        return i < longFrames ? i * kLongStream : longFrames * kLongStream + (i - longFrames) * kShortStream;
    };
    auto wordsAt = [&](uint64_t i) {
        return i < longFrames ? i * kLongFrameBytes
                              : longFrames * kLongFrameBytes + (i - longFrames) * kShortFrameBytes;
    };
    // Frames [first, end): each of the planned kind, none ending the stream early, the last
    // one followed by the end.
    auto packRange = [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) {
            const unsigned control = codec[streamAt(i)];
            unsigned next = 0;
            if (control == 0 || control > kMaxControl || (control & 1) != (i < longFrames ? 1u : 0u)) return false;
            if (!PackFrame(codec, size, streamAt(i), control, words + wordsAt(i), next)) return false;
            if (i + 1 == frames && next != 0) return false;
        }
        return true;
    };
    // Enough frames a thread that starting one pays.
    constexpr uint64_t kMinFrames = 16 * 1024;
    const uint64_t parts = std::clamp<uint64_t>(frames / kMinFrames, 1, static_cast<uint64_t>(std::max(1, threads)));
    std::vector<char> ok(parts, 0);
    {
        platform::JoiningThreads running;
        for (uint64_t k = 1; k < parts; ++k) {
            auto pack = [&, k] { ok[k] = packRange(frames * k / parts, frames * (k + 1) / parts); };
            if (!running.Start(pack)) pack();
        }
        ok[0] = packRange(0, frames / parts);
    }
    return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

void C_WmdFile::UnpackFrames(const uint8_t* data, size_t size, uint16_t firstControl, std::vector<uint8_t>& codec,
                             uint32_t& samples, bool& complete) {
    codec.clear();
    samples = 0;
    complete = false;
    if (firstControl > kMaxControl) return;
    size_t pos = 0;
    unsigned control = firstControl;
    for (;;) {
        codec.push_back(static_cast<uint8_t>(control));
        if (control == 0) {
            complete = true;
            return;
        }
        const int groups = FrameGroups(control);
        const size_t bytes = static_cast<size_t>(groups) * kGroupWords * 2;
        if (!data || size - pos < bytes) return;
        unsigned next = 0;
        for (int g = 0; g < groups; ++g) {
            unsigned extra = 0;
            for (int k = 0; k < kGroupWords; ++k) {
                const unsigned word = le::Get16(data + pos + 2 * static_cast<size_t>(kGroupWords * g + k));
                codec.push_back(static_cast<uint8_t>(FromSignMagnitude((word >> 11) & 31)));
                codec.push_back(static_cast<uint8_t>(FromSignMagnitude((word >> 6) & 31)));
                codec.push_back(static_cast<uint8_t>(FromSignMagnitude((word >> 1) & 31)));
                extra = (extra << 1) | (word & 1);
            }
            if (g == groups - 1) next = extra;
            else codec.push_back(static_cast<uint8_t>(FromSignMagnitude(extra)));
        }
        samples += static_cast<uint32_t>(FrameLength(control));
        pos += bytes;
        control = next;
    }
}

// ---- loading ----------------------------------------------------------------------------------

int C_WmdFile::Load(const char* path, int setFormat, void* info) { return ReadHeader(path, setFormat, info, "WMDM"); }

int C_W326WmdFile::Load(const char* path, int setFormat, void* info) {
    return ReadHeader(path, setFormat, info, "WMD5");
}

int C_WmdFile::ReadHeader(const char* path, int setFormat, void*, const char* expectedTag) {
    if (!path || !expectedTag) return 0;
    uint8_t bytes[kHeaderSize];
    int64_t fileSize = 0;
    if (!ReadHeaderBytes(path, bytes, kHeaderSize, &fileSize, nullptr)) return 0;
    S_Header header;
    if (!ParseHeader(bytes, sizeof bytes, header)) return 0;
    if (header.tag != expectedTag || header.headerSize != kHeaderSize || header.version != kVersion) return 0;
    // A sound without channels cannot be described.
    if (header.channels == 0) return 0;
    m_path = path;
    m_header = header;
    m_codecKind = kCodecKind;
    if (!setFormat) return 1;

    std::vector<uint8_t> file;
    if (!stream_io::ReadWholeFile(path, file) || file.size() < kHeaderSize) return 0;
    std::vector<uint8_t> codec;
    uint32_t samples = 0;
    if (!UnpackFile(file, header.firstControl, codec, samples)) return 0;

    m_dataOffset = kHeaderSize;
    EnsureWavData();
    Sound()->SetFormat(EffectiveRate(header.rate), 2 * samples, header.channels, 12, 16, 0);
    m_formatId = std::strcmp(expectedTag, "WMD5") == 0 ? RT_W326WMD : RT_WMD;
    return 1;
}

int C_WmdFile::LoadData(int) {
    I_WavData* sound = Sound();
    if (!sound) return 0;
    std::vector<uint8_t> file;
    if (!stream_io::ReadWholeFile(m_path, file)) return 0;
    S_Header header;
    if (!ParseHeader(file.data(), file.size(), header)) return 0;
    std::vector<uint8_t> codec;
    uint32_t samples = 0;
    if (!UnpackFile(file, header.firstControl, codec, samples)) return 0;

    std::vector<uint16_t> decoded(samples);
    C_MDPCMEncDec decoder(1, 16);
    const uint32_t got = decoder.Decode(kLongLength, kShortLength, codec.data(), static_cast<uint32_t>(codec.size()),
                                        decoded.data(), samples, kStartValue, nullptr);
    if (got != samples) return 0;
    uint8_t* bytes = sound->AllocateData(2 * samples);
    if (!bytes && samples) return 0;
    for (uint32_t i = 0; i < samples; ++i) le::Put16(bytes + 2 * i, decoded[i]);
    return 1;
}

// ---- saving -----------------------------------------------------------------------------------

int C_WmdFile::Save(const char* path) { return EncodeAndWrite(path, "WMDM"); }

int C_W326WmdFile::Save(const char* path) { return EncodeAndWrite(path, "WMD5"); }

void C_WmdFile::AdjustSamples(uint16_t*, uint32_t) {}

void C_W326WmdFile::AdjustSamples(uint16_t* samples, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (samples[i] >= 2048) samples[i] = static_cast<uint16_t>(std::min(samples[i] + 16, 4095));
}

int C_WmdFile::EncodeAndWrite(const char* path, const char* tag) {
    I_WavData* sound = Sound();
    if (!sound || !path || !tag) return 0;
    stream_io::C_Mono12Blocks samples(sound);
    if (!samples.Ok()) return 0;
    // The header keeps the rate in 16 bits.
    const uint32_t rate = samples.Rate();
    if (rate == 0 || rate > 0xFFFF) return 0;

    const uint32_t count = samples.Count();
    C_MDPCMEncDec encoder(1, 16);
    const uint32_t capacity = encoder.GetEncodedSizeBound(kLongLength, kShortLength, count, 0, 0);
    // Every byte handed on is written by the coder first.
    auto stream = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (!encoder.BeginEncode(kLongLength, kShortLength, count, stream.get(), capacity, 0, kStartValue)) return 0;
    // The words as this format codes them, read by position from several coders at once.
    const C_MDPCMEncDec::SampleReader read = [this, &samples](uint32_t first, uint32_t n, uint16_t* buffer) {
        const std::span<const uint16_t> words = samples.Read(first, n, buffer);
        if (words.data() != buffer) std::copy(words.begin(), words.end(), buffer);
        AdjustSamples(buffer, static_cast<uint32_t>(words.size()));
        return std::span<const uint16_t>(buffer, words.size());
    };
    // A long sound is coded in parts side by side, one a processor (at most kMostCodersSideBySide); the
    // bytes are those of one coder.
    C_MDPCMEncDec::S_Parallel plan;
    plan.threads = std::min(platform::UsableProcessors(), kMostCodersSideBySide);
    encoder.EncodeMoreInParallel(read, plan, [] { return std::make_unique<C_MDPCMEncDec>(1, 16); });
    const uint32_t written = encoder.FinishEncode();
    if (written == 0) return 0;
    // The frames lie as the coder planned them, so they are packed side by side; a stream that
    // is not so (which the coder never writes) is packed one frame after the other, which also
    // tells why it cannot be.
    S_PackedFrames packed;
    const size_t wordBytes =
        size_t{encoder.LongFrames()} * kLongFrameBytes + size_t{encoder.ShortFrames()} * kShortFrameBytes;
    auto words = std::make_unique_for_overwrite<uint8_t[]>(wordBytes);
    const uint8_t* wordsToWrite = words.get();
    if (PackPlannedFrames(stream.get(), written, encoder.LongFrames(), encoder.ShortFrames(), words.get(),
                          plan.threads)) {
        packed.firstControl = stream[0];
        packed.longFrames = encoder.LongFrames();
        packed.shortFrames = encoder.ShortFrames();
    } else {
        words.reset();
        if (!PackFrames(stream.get(), written, packed)) return 0;
        wordsToWrite = packed.words.data();
    }
    const size_t wordsSize = words ? wordBytes : packed.words.size();
    stream.reset();

    S_Header header;
    header.tag = tag;
    header.rate = static_cast<uint16_t>(rate);
    header.bandwidth = C_SrcFile::Bandwidth(rate);
    header.valueCount = 64 * packed.longFrames + 16 * packed.shortFrames;
    header.firstControl = packed.firstControl;
    platform::SafeReplace out(path);
    return out.Write(BuildHeader(header)) && out.Write(wordsToWrite, wordsSize) && out.Commit() ? 1 : 0;
}
