#include "RavelencStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "codecs/pcmpack/PcmPackCodec.h"
#include "codecs/transform/TransformDecoder.h"
#include "codecs/transform/TransformEncoder.h"
#include "audio/dsp/Companding.h"
#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/model/SampleProcessing.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "common/Saturate.h"
#include "platform/Processors.h"
#include "platform/RegularFile.h"

namespace {

constexpr size_t kEncoderHeader = 10;
constexpr size_t kFinalHeader = 12;
constexpr int kPcmPackCodec = 224;
constexpr uint16_t kPcmTag = 1;  // the WAVE format tag of plain PCM

// The MDPCM stream of codec 7: long and short frame lengths, guard, resolution, end byte.
constexpr int kMdpcmLong = 65;
constexpr int kMdpcmShort = 17;
constexpr uint8_t kMdpcmEnd = 255;

class C_VectorSink : public I_ByteSink {
public:
    explicit C_VectorSink(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Write(const void* data, uint32_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
        return true;
    }

private:
    std::vector<uint8_t>& m_bytes;
};

uint16_t To12Bit(int16_t s) { return static_cast<uint16_t>((static_cast<int>(s) + 32768) >> 4); }
int16_t From12Bit(uint16_t v) { return static_cast<int16_t>((static_cast<int>(std::min<uint16_t>(v, 4095)) - 2048) * 16); }

bool EncodePcm16(std::span<const int16_t> pcm, int, std::vector<uint8_t>& out) {
    out.resize(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i) le::Put16(&out[2 * i], static_cast<uint16_t>(pcm[i]));
    return true;
}
bool DecodePcm16(const uint8_t* data, uint32_t size, uint32_t count, std::vector<int16_t>& pcm) {
    if (static_cast<uint64_t>(count) * 2 > size) return false;
    pcm.resize(count);
    for (uint32_t i = 0; i < count; ++i) pcm[i] = static_cast<int16_t>(le::Get16(data + 2 * i));
    return true;
}

bool EncodeLog8(std::span<const int16_t> pcm, int, std::vector<uint8_t>& out) {
    out.resize(pcm.size());
    std::transform(pcm.begin(), pcm.end(), out.begin(), [](int16_t s) { return Compand8(s); });
    return true;
}
bool DecodeLog8(const uint8_t* data, uint32_t size, uint32_t count, std::vector<int16_t>& pcm) {
    if (count > size) return false;
    pcm.resize(count);
    for (uint32_t i = 0; i < count; ++i) pcm[i] = Saturate16(Expand8(data[i]));
    return true;
}

// Codes 12-bit samples (To12Bit of the sound) into the MDPCM stream.
bool CodeMdpcm(const uint16_t* samples, uint32_t n, std::vector<uint8_t>& out) {
    C_MDPCMEncDec codec(1, 12);
    codec.SetEndByte(kMdpcmEnd);
    out.resize(codec.GetEncodedSizeBound(kMdpcmLong, kMdpcmShort, n, 0, 0));
    const uint32_t written =
        codec.Encode(kMdpcmLong, kMdpcmShort, n, samples, out.data(), static_cast<uint32_t>(out.size()), 0, 2048, nullptr);
    if (written == 0) return false;
    out.resize(written);
    return true;
}
bool EncodeMdpcm(std::span<const int16_t> pcm, int, std::vector<uint8_t>& out) {
    std::vector<uint16_t> samples(pcm.size());
    std::transform(pcm.begin(), pcm.end(), samples.begin(), To12Bit);
    return CodeMdpcm(samples.data(), static_cast<uint32_t>(samples.size()), out);
}
// The same from samples the caller no longer needs: they become the 12-bit words in place, so the
// sound is not held twice.
bool EncodeMdpcmInPlace(std::span<int16_t> pcm, std::vector<uint8_t>& out) {
    auto* words = reinterpret_cast<uint16_t*>(pcm.data());
    std::transform(pcm.begin(), pcm.end(), words, To12Bit);
    return CodeMdpcm(words, static_cast<uint32_t>(pcm.size()), out);
}
bool DecodeMdpcm(const uint8_t* data, uint32_t size, uint32_t count, std::vector<int16_t>& pcm) {
    if (count > size) return false;  // one code byte a sample at least
    C_MDPCMEncDec codec(1, 12);
    codec.SetEndByte(kMdpcmEnd);
    std::vector<uint16_t> samples(count);
    const uint32_t got = codec.Decode(kMdpcmLong, kMdpcmShort, data, size, samples.data(), count, 2048, nullptr);
    if (got < count) return false;
    pcm.resize(count);
    std::transform(samples.begin(), samples.end(), pcm.begin(), From12Bit);
    return true;
}

bool EncodeIma(std::span<const int16_t> pcm, int, std::vector<uint8_t>& out) {
    S_ImaAdpcmChannel channel;
    out.assign((pcm.size() + 1) / 2 + 2, 0);  // codes, then the u16 end mark
    for (size_t i = 0; i < pcm.size(); ++i) {
        const uint8_t code = ImaAdpcmEncodeSample(channel, pcm[i]);
        out[i / 2] |= static_cast<uint8_t>((i % 2) ? code << 4 : code);
    }
    return true;
}
bool DecodeIma(const uint8_t* data, uint32_t size, uint32_t count, std::vector<int16_t>& pcm) {
    if ((static_cast<uint64_t>(count) + 1) / 2 > size) return false;
    S_ImaAdpcmChannel channel;
    pcm.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t code = (i % 2) ? data[i / 2] >> 4 : data[i / 2] & 0x0F;
        pcm[i] = ImaAdpcmDecodeSample(channel, code);
    }
    return true;
}

// The transform stream: u16 bits per frame, then one frame of that many bits for every 320
// samples and one more, the first bit of a frame in the most significant bit of its first
// little-endian word. The input goes in at 3/4 of its level, as the 320-sample coder takes it,
// and comes back raised by 4/3. The frame coded from samples t .. t + 319 is heard in the
// decoder's next output, so the stream codes one frame of silence past the end and the decoder
// drops its first 320 samples.
constexpr int kTransformFrame = 320;
constexpr size_t kTransformLead = 2;

uint64_t TransformFrames(uint64_t count) { return (count + kTransformFrame - 1) / kTransformFrame + 1; }

bool EncodeTransform(std::span<const int16_t> pcm, int bitsPerFrame, std::vector<uint8_t>& out) {
    transform::C_TransformEncoder encoder(transform::Geometry320());
    if (!encoder.Init(bitsPerFrame)) return false;
    const size_t frameBytes = static_cast<size_t>(bitsPerFrame / 8);
    const uint64_t frames = TransformFrames(pcm.size());
    out.assign(kTransformLead + frames * frameBytes, 0);
    le::Put16(out.data(), static_cast<uint16_t>(bitsPerFrame));
    int16_t block[kTransformFrame];
    uint16_t words[transform::kMaxFrameSize];
    for (uint64_t f = 0; f < frames; ++f) {
        const size_t at = f * kTransformFrame;
        const size_t n = at < pcm.size() ? std::min<size_t>(kTransformFrame, pcm.size() - at) : 0;
        std::fill(std::copy_n(pcm.begin() + static_cast<ptrdiff_t>(std::min(at, pcm.size())), n, block),
                  block + kTransformFrame, int16_t{0});
        transform::ScaleThreeQuarters(block, kTransformFrame);
        encoder.EncodeFrame(block, words);
        uint8_t* frame = out.data() + kTransformLead + f * frameBytes;
        for (size_t w = 0; w < frameBytes / 2; ++w) le::Put16(frame + 2 * w, words[w]);
    }
    return true;
}
bool DecodeTransform(const uint8_t* data, uint32_t size, uint32_t count, std::vector<int16_t>& pcm) {
    if (size < kTransformLead) return false;
    const int bitsPerFrame = le::Get16(data);
    transform::C_TransformDecoder decoder;
    if (!decoder.Init(bitsPerFrame)) return false;
    const size_t frameBytes = static_cast<size_t>(bitsPerFrame / 8);
    const uint64_t frames = TransformFrames(count);
    if (kTransformLead + frames * frameBytes > size) return false;
    pcm.resize(count);
    uint16_t words[transform::kMaxFrameSize];
    int16_t block[kTransformFrame];
    for (uint64_t f = 0; f < frames; ++f) {
        const uint8_t* frame = data + kTransformLead + f * frameBytes;
        for (size_t w = 0; w < frameBytes / 2; ++w) words[w] = le::Get16(frame + 2 * w);
        decoder.DecodeFrame(words, block);
        if (f == 0) continue;
        const size_t at = (f - 1) * kTransformFrame;
        for (size_t i = 0; i < kTransformFrame && at + i < count; ++i)
            pcm[at + i] = Saturate16(int32_t{block[i]} * 4 / 3);
    }
    return true;
}

// The bits per frame of a transform stream at a rate in bits per sample: whole 16-bit words,
// the nearest to the rate (0.1 bit per sample is 32 bits). 0 when the rate gives no budget the
// coder takes.
int TransformBudget(float bitsPerSample) {
    if (!(bitsPerSample > 0.0f) || bitsPerSample > 3.0f) return 0;
    const int bits = static_cast<int>(std::lround(bitsPerSample * kTransformFrame / 16.0)) * 16;
    return transform::BudgetFits(transform::Geometry320(), bits) ? bits : 0;
}

// Companion files the converter appends to the output.
constexpr uint8_t kEvo = 1;  // ".evo": the user events
constexpr uint8_t kSeg = 2;  // ".seg": the silent stretches
constexpr uint8_t kOnlyWhenAlternate32 = 4;  // only when the fix-up keeps them (params offset 32 is 1)

struct S_StreamCodec {
    int codec;
    const char* tag;
    std::array<uint16_t, 4> codes;  // the codes the converter may leave in the final file (0: none)
    float S_EncoderParams::*rate;   // the job's bits per sample; null for the fixed-rate coders
    bool endRecord;                 // the 6-byte end record follows the stream (kept out of the data size)
    uint8_t companions;
    bool (*encode)(std::span<const int16_t> pcm, int bitsPerFrame, std::vector<uint8_t>& out);
    bool (*decode)(const uint8_t* data, uint32_t size, uint32_t count, std::vector<int16_t>& pcm);
};

// The codec ids this encoder serves. The fixed-rate coders' final code is their codec id (8's
// tag "WEVS" makes it 9); the transform coders' tags and codes follow the converter's fix-up.
constexpr S_StreamCodec kStreamCodecs[] = {
    {5, "WP16", {5}, nullptr, false, 0, EncodePcm16, DecodePcm16},
    {14, "WLP8", {14}, nullptr, false, 0, EncodeLog8, DecodeLog8},
    {7, "WMD4", {7}, nullptr, false, 0, EncodeMdpcm, DecodeMdpcm},
    {128, "WIMA", {128}, nullptr, false, 0, EncodeIma, DecodeIma},
    {8, "WEVS", {9}, nullptr, false, kSeg, EncodeIma, DecodeIma},
    {47, "WQXS", {47, 32, 192}, &S_EncoderParams::bitRate47, false, 0, EncodeTransform, DecodeTransform},
    {64, "EQXO", {65, 66, 161, 162}, &S_EncoderParams::bitRate64, true, kEvo | kSeg | kOnlyWhenAlternate32,
     EncodeTransform, DecodeTransform},
    {80, "EQXL", {81}, &S_EncoderParams::bitRate80, false, 0, EncodeTransform, DecodeTransform},
    {96, "WQXV", {96, 112}, &S_EncoderParams::bitRate96, false, 0, EncodeTransform, DecodeTransform},
    {144, "EQOS", {178}, &S_EncoderParams::bitRate144, true, kEvo | kSeg, EncodeTransform, DecodeTransform},
};

const S_StreamCodec* FindCodec(int codec) {
    for (const S_StreamCodec& c : kStreamCodecs) {
        if (c.codec == codec) return &c;
    }
    return nullptr;
}

const S_StreamCodec* FindFinalCode(uint16_t code) {
    if (code == 0) return nullptr;
    for (const S_StreamCodec& c : kStreamCodecs) {
        if (std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end()) return &c;
    }
    return nullptr;
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The samples of a sound, read once into memory that nothing fills beforehand.
struct S_Samples {
    std::unique_ptr<int16_t[]> words;
    size_t count = 0;
    std::span<const int16_t> Span() const { return {words.get(), count}; }
};

// A 16-bit mono PCM WAVE (what the converter hands over) goes from the file straight into the
// sample words: the sound object only reads the header, so the samples are held once and the
// mix and conversion (which would change nothing) are skipped. False for any other file, or
// when the read falls short: the whole-sound road then reads it (and names what is wrong).
bool ReadPlainPcm(const std::string& source, S_Samples& pcm, uint32_t* rate) {
    struct S_Release {
        void operator()(C_WavFile* f) const { f->Release(); }
    };
    const std::unique_ptr<C_WavFile, S_Release> file(new C_WavFile);
    try {
        if (!file->Load(source.c_str(), 1, nullptr)) return false;
    } catch (const std::exception&) {
        return false;
    }
    I_WavInfo* info = file->GetWavInfo();
    if (file->GetFormatTag() != kPcmTag || !info || info->GetChannels() != 1 || info->GetBitsPerSample() != 16)
        return false;
    const uint32_t count = info->GetSampleCount();
    const int in = platform::OpenRegularFileDescriptor(file->GetPath());
    if (in < 0) return false;
    pcm.words.reset(new int16_t[count]);
    pcm.count = count;
    auto* bytes = reinterpret_cast<uint8_t*>(pcm.words.get());
    const bool read = platform::ReadInStretches(in, bytes, size_t{count} * 2, file->GetDataOffset()) == 0;
    ::close(in);
    if (!read) return false;
    // The file's order is the host's on a little-endian host: the words are read as they are.
    if constexpr (std::endian::native != std::endian::little)
        for (uint32_t i = 0; i < count; ++i) pcm.words[i] = static_cast<int16_t>(le::Get16(bytes + 2 * i));
    *rate = info->GetSampleRate();
    return true;
}

bool ReadSound(const std::string& source, S_Samples& pcm, uint32_t* rate, std::string* error) {
    C_WavFileFormat::InstallFormatWriter();
    if (ReadPlainPcm(source, pcm, rate)) return true;
    auto* file = new C_WavFile;
    int opened = 0;
    try {
        opened = file->OpenWithData(source.c_str(), 0);
    } catch (const std::exception& e) {
        SetError(error, e.what());
        file->Release();
        return false;
    }
    I_WavData* sound = opened ? file->GetWavData() : nullptr;
    if (!sound || !sound->MixToMono() || !sound->ConvertFormatInPlace(16, 16, 1, nullptr)) {
        SetError(error, "Cannot read the sound of " + source + (opened ? "" : ": " + file->GetLastError()));
        file->Release();
        return false;
    }
    *rate = sound->GetWavInfo()->GetSampleRate();
    const uint32_t count = sound->GetWavInfo()->GetSampleCount();
    const uint8_t* bytes = sound->GetSampleData();
    pcm.words.reset(new int16_t[count]);
    pcm.count = count;
    for (uint32_t i = 0; i < count; ++i) pcm.words[i] = static_cast<int16_t>(le::Get16(bytes + 2 * i));
    file->Release();
    return true;
}

}  // namespace

bool CanEncodeCodec(int codec) { return codec == kPcmPackCodec || FindCodec(codec) != nullptr; }

namespace {

// The stream's bits per frame at the job's rate for the transform coders; 0 for the others.
bool BudgetOf(const S_StreamCodec& entry, const S_EncoderParams& params, int* bits, std::string* error) {
    *bits = 0;
    if (!entry.rate) return true;
    const float rate = params.*entry.rate;
    *bits = TransformBudget(rate);
    if (*bits) return true;
    SetError(error, "Codec " + std::to_string(entry.codec) + " cannot code at " + std::to_string(rate) +
                        " bits per sample (Range: 0.1 ~ 3.0)");
    return false;
}

// The end record of the streams whose data size the fix-up cuts by 6: u16 0xFFFF, u32 the
// sample count.
constexpr size_t kEndRecordSize = 6;

// Writes the byte rows one after the other as the file at path. A file already there is written
// over in place and cut to the new length, never emptied first: a file emptied and written anew is
// flushed to the disk on closing (and its old blocks handed back) by file systems that guard
// programs replacing a file so, which costs a converter reusing one draft file for every job far
// more than the coding.
bool WriteBytes(const std::string& path, std::initializer_list<std::span<const uint8_t>> rows) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    uint64_t at = 0;
    for (const std::span<const uint8_t> bytes : rows) {
        for (size_t done = 0; ok && done < bytes.size();) {
            const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<size_t>(n);
        }
        at += bytes.size();
    }
    // Cut only a longer file: the common case, a draft of the same length, needs no call.
    struct stat st {};
    if (ok && ::fstat(fd, &st) != 0) ok = false;
    if (ok && static_cast<uint64_t>(st.st_size) != at && ::ftruncate(fd, static_cast<off_t>(at)) != 0) ok = false;
    return ::close(fd) == 0 && ok;
}

// ".evo": u16 count, then per event {u32 sample position, u8 main index, u8 sub index}, in the
// sound's order (at most 65535 events).
bool EventCompanion(const std::string& source, std::vector<uint8_t>& bytes, std::string* error) {
    struct S_Release {
        void operator()(C_WavFile* f) const { f->Release(); }
    };
    const std::unique_ptr<C_WavFile, S_Release> file(new C_WavFile);
    bool opened = false;
    try {
        opened = file->OpenLeavingSamples(source.c_str()) != 0;
    } catch (const std::exception& e) {
        SetError(error, e.what());
        return false;
    }
    I_CUList<I_ActionEvent>* list = opened ? file->GetWavData()->GetActionEventMgr()->GetEventList() : nullptr;
    if (!list) {
        SetError(error, "Cannot read the events of " + source);
        return false;
    }
    const int count = std::min(list->GetCount(), 0xFFFF);
    bytes.assign(2 + size_t(count) * 6, 0);
    le::Put16(bytes.data(), static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        I_ActionEvent* e = list->GetAt(i);
        uint8_t* at = bytes.data() + 2 + size_t(i) * 6;
        le::Put32(at, e->GetSamplePos());
        at[4] = static_cast<uint8_t>(e->GetMainIndex());
        at[5] = static_cast<uint8_t>(e->GetSubIndex());
    }
    return true;
}

// ".seg": u16 count, then per silent stretch {u32 first, u32 last sample}: the stretches of at
// least the limit length whose samples lie within the silence range (at most 65535).
std::vector<uint8_t> SilenceCompanion(std::span<const int16_t> pcm, const S_EncoderJob& job) {
    std::vector<S_SilenceRun> runs;
    if (!pcm.empty()) {
        auto* bytes = reinterpret_cast<uint8_t*>(const_cast<int16_t*>(pcm.data()));  // only read
        const S_SampleView view = S_SampleView::Of(bytes, static_cast<uint32_t>(pcm.size() * 2), 1, 16, 16, 1);
        DetectSilenceRuns(view, static_cast<uint32_t>(std::max(job.silencePcmRange, 0)),
                          static_cast<uint32_t>(std::max(job.silenceLimitLength, 0)), 0, view.count - 1, 0, 0, nullptr,
                          runs);
    }
    const size_t count = std::min<size_t>(runs.size(), 0xFFFF);
    std::vector<uint8_t> bytes(2 + count * 8);
    le::Put16(bytes.data(), static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        le::Put32(&bytes[2 + 8 * i], runs[i].start);
        le::Put32(&bytes[6 + 8 * i], runs[i].end);
    }
    return bytes;
}

// The companion files beside output (its path with the extension replaced) that the converter
// appends for this codec. The files written are added to `written`.
bool WriteCompanions(const S_StreamCodec& entry, const std::string& source, const std::string& output,
                     std::span<const int16_t> pcm, const S_EncoderJob& job, std::vector<std::string>& written,
                     std::string* error) {
    uint8_t wanted = entry.companions;
    if ((wanted & kOnlyWhenAlternate32) && job.params.alternateCodes32 != 1) wanted = 0;
    const auto beside = [&](const char* extension) {
        return std::filesystem::path(output).replace_extension(extension).string();
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    if (wanted & kEvo) {
        std::vector<uint8_t> events;
        if (!EventCompanion(source, events, error)) return false;
        files.emplace_back(beside(".evo"), std::move(events));
    }
    if (wanted & kSeg) files.emplace_back(beside(".seg"), SilenceCompanion(pcm, job));
    for (const auto& [path, bytes] : files) {
        written.push_back(path);
        if (!WriteBytes(path, {bytes})) {
            SetError(error, "Cannot write " + path);
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// The encoder file in its parts: the stream is held once, and the file is written or joined from
// them (a sound-sized stream is not copied behind a ten-byte header while the samples are held).
struct S_EncodedParts {
    std::vector<uint8_t> head;    // the encoder header (empty for the ready-made IMA container)
    std::vector<uint8_t> stream;  // the coded stream, or the whole IMA container
    std::span<const uint8_t> samplesAsStream;  // instead of stream: the samples' own bytes are the stream
    std::vector<uint8_t> tail;    // the end record, when the codec has one

    std::span<const uint8_t> Stream() const { return samplesAsStream.empty() ? stream : samplesAsStream; }
};

// Codes pcm into parts. `spent`, when it is pcm's own (mutable) view, says the caller needs the
// samples no more: a coder may then work in them rather than beside a copy.
bool EncodeParts(std::span<const int16_t> pcm, uint32_t sampleRate, int codec, S_EncodedParts& parts,
                 std::string* error, const S_EncoderParams* params, std::span<int16_t> spent = {}) {
    if (sampleRate == 0 || sampleRate > 0xFFFF) {
        SetError(error, "Sample rate " + std::to_string(sampleRate) + " Hz does not fit the resource header");
        return false;
    }
    parts = S_EncodedParts{};
    if (codec == kPcmPackCodec) {
        // The container's size is known: the blocks go in without the vector moving.
        std::vector<uint8_t>& file = parts.stream;
        file.reserve(kPcmPackHeaderSize + (pcm.size() + 1) / 2 + kPcmPackTrailerSize);
        C_VectorSink sink(file);
        C_PcmPackCodec().Encode(pcm.data(), static_cast<int>(pcm.size() * 2), static_cast<int>(sampleRate), &sink);
        if (file.size() < kPcmPackHeaderSize) {
            SetError(error, "IMA ADPCM container could not be written");
            return false;
        }
        return true;
    }
    const S_StreamCodec* entry = FindCodec(codec);
    if (!entry) {
        SetError(error, "Codec " + std::to_string(codec) + " is not supported by this encoder");
        return false;
    }
    int bitsPerFrame = 0;
    if (!BudgetOf(*entry, params ? *params : DefaultEncoderParams(), &bitsPerFrame, error)) return false;
    bool coded = false;
    if (entry->encode == EncodePcm16 && std::endian::native == std::endian::little) {
        // The stream is the samples' bytes as they lie in memory.
        parts.samplesAsStream = {reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size_bytes()};
        coded = true;
    } else if (entry->encode == EncodeMdpcm && !spent.empty() && spent.data() == pcm.data()) {
        coded = EncodeMdpcmInPlace(spent, parts.stream);
    } else {
        coded = entry->encode(pcm, bitsPerFrame, parts.stream);
    }
    if (!coded) {
        SetError(error, "Codec " + std::to_string(codec) + " could not encode the sound");
        return false;
    }
    parts.head.resize(kEncoderHeader);
    std::memcpy(parts.head.data(), entry->tag, 4);
    le::Put16(parts.head.data() + 4, static_cast<uint16_t>(sampleRate));
    le::Put32(parts.head.data() + 6, static_cast<uint32_t>(pcm.size()));
    if (entry->endRecord) {
        parts.tail.resize(kEndRecordSize);
        le::Put16(parts.tail.data(), 0xFFFF);
        le::Put32(parts.tail.data() + 2, static_cast<uint32_t>(pcm.size()));
    }
    return true;
}

}  // namespace

bool EncodeSpeechSamples(std::span<const int16_t> pcm, uint32_t sampleRate, int codec, std::vector<uint8_t>& file,
                         std::string* error, const S_EncoderParams* params) {
    file.clear();
    S_EncodedParts parts;
    if (!EncodeParts(pcm, sampleRate, codec, parts, error, params)) return false;
    file = std::move(parts.head);
    const std::span<const uint8_t> stream = parts.Stream();
    file.insert(file.end(), stream.begin(), stream.end());
    file.insert(file.end(), parts.tail.begin(), parts.tail.end());
    return true;
}

bool EncodeSpeechFile(const std::string& source, const std::string& output, int codec, std::string* error,
                      const S_EncoderJob* job) {
    if (!CanEncodeCodec(codec)) {
        SetError(error, "Codec " + std::to_string(codec) + " is not supported by this encoder");
        return false;
    }
    const S_EncoderJob plain;
    const S_EncoderJob& settings = job ? *job : plain;
    S_Samples pcm;
    uint32_t rate = 0;
    if (!ReadSound(source, pcm, &rate, error)) return false;
    const S_StreamCodec* entry = FindCodec(codec);
    // Only the ".seg" companion reads the samples after the coding.
    const bool samplesAfter = entry && (entry->companions & kSeg);
    S_EncodedParts parts;
    if (!EncodeParts(pcm.Span(), rate, codec, parts, error, &settings.params,
                     samplesAfter ? std::span<int16_t>() : std::span<int16_t>(pcm.words.get(), pcm.count)))
        return false;
    std::vector<std::string> written = {output};
    bool ok = WriteBytes(output, {parts.head, parts.Stream(), parts.tail});
    if (!ok) SetError(error, "Cannot write " + output);
    parts = {};
    if (ok && entry) ok = WriteCompanions(*entry, source, output, pcm.Span(), settings, written, error);
    if (!ok) {
        for (const std::string& path : written) std::remove(path.c_str());
        return false;
    }
    return true;
}

bool DecodeEncodedResource(const std::vector<uint8_t>& file, std::vector<int16_t>& pcm, uint32_t* sampleRate,
                           std::string* error) {
    if (file.size() < kFinalHeader) {
        SetError(error, "File is shorter than the 12-byte resource header");
        return false;
    }
    const uint16_t code = le::Get16(file.data());
    if (code == kPcmPackCodec) {
        std::vector<uint8_t> bytes;
        C_VectorSink sink(bytes);
        const int parameter = C_PcmPackCodec().Decode(file.data(), static_cast<int>(file.size()), &sink);
        if (parameter == 0) {
            SetError(error, "IMA ADPCM container is damaged");
            return false;
        }
        *sampleRate = static_cast<uint32_t>(parameter);
        pcm.resize(bytes.size() / 2);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(le::Get16(&bytes[2 * i]));
        return true;
    }
    const S_StreamCodec* entry = FindFinalCode(code);
    if (!entry) {
        SetError(error, "Resource code " + std::to_string(code) + " is not one this reader knows");
        return false;
    }
    const uint16_t rate = le::Get16(file.data() + 2);
    const uint32_t size = le::Get32(file.data() + 4);
    const uint32_t count = le::Get32(file.data() + 8);
    if (rate == 0 || size > file.size() - kFinalHeader || !entry->decode(file.data() + kFinalHeader, size, count, pcm)) {
        SetError(error, "Resource data is damaged or shorter than its header says");
        return false;
    }
    *sampleRate = rate;
    return true;
}

C_WavData* LoadEncodedResource(const std::string& path, std::string* error) {
    // A FIFO or a device is refused without waiting on it.
    std::string text, why;
    if (!platform::ReadRegularFile(path, &text, &why)) {
        SetError(error, "Cannot open " + path + ": " + why);
        return nullptr;
    }
    const std::vector<uint8_t> file(text.begin(), text.end());
    std::vector<int16_t> pcm;
    uint32_t rate = 0;
    if (!DecodeEncodedResource(file, pcm, &rate, error)) return nullptr;
    auto* sound = new C_WavData;
    sound->SetFormat(rate, 0, 1, 16, 16, 1);
    std::vector<uint8_t> bytes(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i) le::Put16(&bytes[2 * i], static_cast<uint16_t>(pcm[i]));
    if (!bytes.empty() && !sound->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        sound->Release();
        SetError(error, "Out of memory");
        return nullptr;
    }
    return sound;
}
