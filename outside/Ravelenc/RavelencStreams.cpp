#include "RavelencStreams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>

#include "EncoderInput.h"
#include "codecs/pcmpack/PcmPackCodec.h"
#include "codecs/transform/TransformDecoder.h"
#include "codecs/transform/TransformEncoder.h"
#include "audio/dsp/Companding.h"
#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/model/SampleProcessing.h"
#include "audio/model/WavFile.h"
#include "common/LeBytes.h"
#include "common/Saturate.h"
#include "jobformats/FormatTable.h"
#include "platform/RegularFile.h"

namespace {

constexpr size_t kEncoderHeader = 10;
constexpr size_t kFinalHeader = 12;

// Samples coded at a time: whole MDPCM long frames (65), transform frames (320), IMA container
// blocks (32) and code bytes (2), about 2 MiB of sound.
constexpr size_t kPieceSamples = 4160 * 256;
// The IMA container's coder shares a piece out to several processors: longer pieces keep them
// busy (4 x the above, about 8 MiB).
constexpr size_t kContainerPieceSamples = 4 * kPieceSamples;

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

uint16_t To12Bit(int16_t s) { return static_cast<uint16_t>(sample12::FromDomainDown(s)); }
int16_t From12Bit(uint16_t v) {
    return static_cast<int16_t>(sample12::ToDomain(std::min<uint16_t>(v, sample12::kFullScale)));
}

bool Put(I_ByteSink& out, const std::vector<uint8_t>& bytes) {
    return out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool EncodePcm16(const C_EncoderInput& in, int, I_ByteSink& out) {
    std::vector<uint8_t> bytes;
    return in.ForEachPiece(kPieceSamples, [&](std::span<const int16_t> pcm) {
        bytes.resize(pcm.size() * 2);
        for (size_t i = 0; i < pcm.size(); ++i) le::Put16(&bytes[2 * i], static_cast<uint16_t>(pcm[i]));
        return Put(out, bytes);
    });
}
bool DecodePcm16(const uint8_t* data, uint32_t size, uint32_t count, std::vector<int16_t>& pcm) {
    if (static_cast<uint64_t>(count) * 2 > size) return false;
    pcm.resize(count);
    for (uint32_t i = 0; i < count; ++i) pcm[i] = static_cast<int16_t>(le::Get16(data + 2 * i));
    return true;
}

bool EncodeLog8(const C_EncoderInput& in, int, I_ByteSink& out) {
    std::vector<uint8_t> bytes;
    return in.ForEachPiece(kPieceSamples, [&](std::span<const int16_t> pcm) {
        bytes.resize(pcm.size());
        std::transform(pcm.begin(), pcm.end(), bytes.begin(), [](int16_t s) { return Compand8(s); });
        return Put(out, bytes);
    });
}
bool DecodeLog8(const uint8_t* data, uint32_t size, uint32_t count, std::vector<int16_t>& pcm) {
    if (count > size) return false;
    pcm.resize(count);
    for (uint32_t i = 0; i < count; ++i) pcm[i] = Saturate16(Expand8(data[i]));
    return true;
}

// The MDPCM stream of the 12-bit samples (To12Bit of the sound), a piece at a time: each piece's
// codes go to the start of one buffer with room for any piece (the last takes the short frames,
// fewer than a long one, with it).
bool EncodeMdpcm(const C_EncoderInput& in, int, I_ByteSink& out) {
    const uint32_t count = static_cast<uint32_t>(in.Count());
    C_MDPCMEncDec codec(1, 12);
    codec.SetEndByte(kMdpcmEnd);
    std::vector<uint8_t> coded(codec.GetEncodedSizeBound(
        kMdpcmLong, kMdpcmShort, static_cast<uint32_t>(std::min<size_t>(count, 2 * kPieceSamples)), 0, 0));
    if (!codec.BeginEncode(kMdpcmLong, kMdpcmShort, count, coded.data(), UINT32_MAX, 0, 2048)) return false;
    const uint64_t longEnd = uint64_t{codec.LongFrames()} * kMdpcmLong;
    std::vector<int16_t> buffer;
    std::vector<uint16_t> words;
    for (uint32_t sent = 0; sent < count;) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(kPieceSamples, count - sent));
        if (sent + uint64_t{n} > longEnd) n = count - sent;
        std::span<const int16_t> pcm;
        if (!in.Read(sent, n, buffer, &pcm)) return false;
        words.resize(n);
        std::transform(pcm.begin(), pcm.end(), words.begin(), To12Bit);
        codec.MoveOutput(coded.data());
        if (!codec.EncodeMore(words.data(), n)) return false;
        sent += n;
        const uint32_t bytes = sent == count ? codec.FinishEncode() : codec.OutputBytes();
        if (bytes == 0 || !out.Write(coded.data(), bytes)) return false;
    }
    if (count > 0) return true;
    // A stream without samples: the filler BeginEncode coded and the end byte.
    const uint32_t bytes = codec.FinishEncode();
    return bytes != 0 && out.Write(coded.data(), bytes);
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

bool EncodeIma(const C_EncoderInput& in, int, I_ByteSink& out) {
    S_ImaAdpcmChannel channel;
    std::vector<uint8_t> codes;
    const bool coded = in.ForEachPiece(kPieceSamples, [&](std::span<const int16_t> pcm) {
        codes.assign((pcm.size() + 1) / 2, 0);
        for (size_t i = 0; i < pcm.size(); ++i) {
            const uint8_t code = ImaAdpcmEncodeSample(channel, pcm[i]);
            codes[i / 2] |= static_cast<uint8_t>((i % 2) ? code << 4 : code);
        }
        return Put(out, codes);
    });
    const uint8_t endMark[2] = {0, 0};
    return coded && out.Write(endMark, sizeof endMark);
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

bool EncodeTransform(const C_EncoderInput& in, int bitsPerFrame, I_ByteSink& out) {
    transform::C_TransformEncoder encoder(transform::Geometry320());
    if (!encoder.Init(bitsPerFrame)) return false;
    const size_t frameBytes = static_cast<size_t>(bitsPerFrame / 8);
    const uint64_t frames = TransformFrames(in.Count());
    uint8_t lead[kTransformLead];
    le::Put16(lead, static_cast<uint16_t>(bitsPerFrame));
    if (!out.Write(lead, sizeof lead)) return false;
    std::vector<uint8_t> coded;
    uint64_t done = 0;
    int16_t block[kTransformFrame];
    uint16_t words[transform::kMaxFrameSize];
    // One frame of up to 320 samples, the rest of it silence.
    const auto codeFrame = [&](std::span<const int16_t> pcm) {
        std::fill(std::copy(pcm.begin(), pcm.end(), block), block + kTransformFrame, int16_t{0});
        transform::ScaleThreeQuarters(block, kTransformFrame);
        encoder.EncodeFrame(block, words);
        const size_t at = coded.size();
        coded.resize(at + frameBytes);
        for (size_t w = 0; w < frameBytes / 2; ++w) le::Put16(&coded[at + 2 * w], words[w]);
        ++done;
    };
    const bool coding = in.ForEachPiece(kPieceSamples, [&](std::span<const int16_t> pcm) {
        coded.clear();
        for (size_t at = 0; at < pcm.size(); at += kTransformFrame)
            codeFrame(pcm.subspan(at, std::min<size_t>(kTransformFrame, pcm.size() - at)));
        return Put(out, coded);
    });
    if (!coding) return false;
    coded.clear();
    while (done < frames) codeFrame({});
    return Put(out, coded);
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
constexpr uint8_t kEvo = 1;                  // ".evo": the user events
constexpr uint8_t kSeg = 2;                  // ".seg": the silent stretches
constexpr uint8_t kOnlyWhenAlternate32 = 4;  // only when the fix-up keeps them (params offset 32 is 1)

struct S_StreamCodec {
    int codec;
    const char* tag;
    std::array<uint16_t, 4> codes;  // the codes the converter may leave in the final file (0: none)
    float S_EncoderParams::*rate;   // the job's bits per sample; null for the fixed-rate coders
    bool endRecord;                 // the 6-byte end record follows the stream (kept out of the data size)
    uint8_t companions;
    bool (*encode)(const C_EncoderInput& in, int bitsPerFrame, I_ByteSink& out);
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
    {64,
     "EQXO",
     {65, 66, 161, 162},
     &S_EncoderParams::bitRate64,
     true,
     kEvo | kSeg | kOnlyWhenAlternate32,
     EncodeTransform,
     DecodeTransform},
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

// Writes the byte rows one after the other as the file at path, over any file there (see
// C_OverwriteSink).
bool WriteBytes(const std::string& path, std::initializer_list<std::span<const uint8_t>> rows) {
    C_OverwriteSink out(path);
    for (const std::span<const uint8_t> bytes : rows) out.Write(bytes);
    return out.Close();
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
bool SilenceCompanion(const C_EncoderInput& in, const S_EncoderJob& job, std::vector<uint8_t>& bytes) {
    std::vector<S_SilenceRun> runs;
    const auto count = static_cast<uint32_t>(in.Count());
    const auto threshold = static_cast<uint32_t>(std::max(job.silencePcmRange, 0));
    const auto limit = static_cast<uint32_t>(std::max(job.silenceLimitLength, 0));
    // A long sound is scanned in parts read where they lie; a short one (or one in memory) whole.
    S_SampleView shape = S_SampleView::Of(nullptr, 0, 1, 16, 16, 1);
    shape.count = count;
    bool readFailed = false;
    const FrameReader read = [&](uint32_t first, uint32_t n, std::vector<uint8_t>& buffer) {
        std::vector<int16_t> words;
        std::span<const int16_t> pcm;
        if (!in.Read(first, n, words, &pcm)) readFailed = true;
        buffer.resize(pcm.size_bytes());
        std::memcpy(buffer.data(), pcm.data(), buffer.size());
        return S_SampleView::Of(buffer.data(), static_cast<uint32_t>(buffer.size()), 1, 16, 16, 1);
    };
    if (count > 0 && !DetectSilenceRunsReading(shape, read, threshold, limit, 0, count - 1, 0, 0, runs)) {
        std::vector<uint8_t> buffer;
        const S_SampleView view = read(0, count, buffer);
        DetectSilenceRuns(view, threshold, limit, 0, view.count - 1, 0, 0, nullptr, runs);
    }
    if (readFailed) return false;
    const size_t kept = std::min<size_t>(runs.size(), 0xFFFF);
    bytes.assign(2 + kept * 8, 0);
    le::Put16(bytes.data(), static_cast<uint16_t>(kept));
    for (size_t i = 0; i < kept; ++i) {
        le::Put32(&bytes[2 + 8 * i], runs[i].start);
        le::Put32(&bytes[6 + 8 * i], runs[i].end);
    }
    return true;
}

// The companion files beside output (its path with the extension replaced) that the converter
// appends for this codec. The files written are added to `written`.
bool WriteCompanions(const S_StreamCodec& entry, const std::string& source, const std::string& output,
                     const C_EncoderInput& in, const S_EncoderJob& job, std::vector<std::string>& written,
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
    if (wanted & kSeg) {
        std::vector<uint8_t> runs;
        if (!SilenceCompanion(in, job, runs)) {
            SetError(error, "Cannot read the sound of " + source);
            return false;
        }
        files.emplace_back(beside(".seg"), std::move(runs));
    }
    for (const auto& [path, bytes] : files) {
        written.push_back(path);
        if (!WriteBytes(path, {bytes})) {
            SetError(error, "Cannot write " + path);
            return false;
        }
    }
    return true;
}

// What a job codes with: the codec's entry (null for the IMA container) and the transform
// coders' bits per frame. False with *error set for a rate the header cannot hold, a codec
// without an encoder, or a bit rate the coder cannot take.
bool PlanCoding(uint32_t sampleRate, int codec, const S_EncoderParams* params, const S_StreamCodec** entry,
                int* bitsPerFrame, std::string* error) {
    constexpr uint32_t kMostRate = 0xFFFF;  // the header's 16-bit field
    if (sampleRate == 0 || sampleRate > kMostRate) {
        // A recording above it converts once resampled: the user learns the limit and the way.
        const std::string most = std::to_string(kMostRate);
        SetError(error, "Sample rate " + std::to_string(sampleRate) + " Hz does not fit the resource header (1 to " +
                            most + " Hz)" +
                            (sampleRate > kMostRate ? ": a Resample rate of at most " + most + " Hz converts it" : ""));
        return false;
    }
    *entry = FindCodec(codec);
    *bitsPerFrame = 0;
    if (codec == kPcmPackCodec) return true;
    if (!*entry) {
        SetError(error, "Codec " + std::to_string(codec) + " is not supported by this encoder");
        return false;
    }
    return BudgetOf(**entry, params ? *params : DefaultEncoderParams(), bitsPerFrame, error);
}

// Writes the encoder file of the sound through `out`, a piece at a time: the header, the coded
// stream and the end record, or the ready-made IMA container. False when a read, a write or the
// coder fails.
bool WriteEncoderFile(const C_EncoderInput& in, int codec, const S_StreamCodec* entry, int bitsPerFrame,
                      I_ByteSink& out) {
    const auto count = static_cast<uint32_t>(in.Count());
    if (codec == kPcmPackCodec) {
        C_PcmPackCodec coder;
        return coder.BeginEncode(count, static_cast<int>(in.Rate()), &out) &&
               in.ForEachPiece(kContainerPieceSamples,
                               [&](std::span<const int16_t> pcm) {
                                   return coder.EncodeMore(pcm.data(), static_cast<uint32_t>(pcm.size()));
                               }) &&
               coder.FinishEncode();
    }
    uint8_t head[kEncoderHeader];
    std::memcpy(head, entry->tag, 4);
    le::Put16(head + 4, static_cast<uint16_t>(in.Rate()));
    le::Put32(head + 6, count);
    if (!out.Write(head, sizeof head) || !entry->encode(in, bitsPerFrame, out)) return false;
    if (!entry->endRecord) return true;
    uint8_t tail[kEndRecordSize];
    le::Put16(tail, 0xFFFF);
    le::Put32(tail + 2, count);
    return out.Write(tail, sizeof tail);
}

}  // namespace

bool EncodeSpeechSamples(std::span<const int16_t> pcm, uint32_t sampleRate, int codec, std::vector<uint8_t>& file,
                         std::string* error, const S_EncoderParams* params) {
    file.clear();
    const S_StreamCodec* entry = nullptr;
    int bitsPerFrame = 0;
    if (!PlanCoding(sampleRate, codec, params, &entry, &bitsPerFrame, error)) return false;
    C_EncoderInput in(pcm, sampleRate);
    C_VectorSink sink(file);
    if (!WriteEncoderFile(in, codec, entry, bitsPerFrame, sink)) {
        file.clear();
        SetError(error, "Codec " + std::to_string(codec) + " could not encode the sound");
        return false;
    }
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
    C_EncoderInput in;
    if (!in.Open(source, error)) return false;
    const S_StreamCodec* entry = nullptr;
    int bitsPerFrame = 0;
    if (!PlanCoding(in.Rate(), codec, &settings.params, &entry, &bitsPerFrame, error)) return false;
    std::vector<std::string> written = {output};
    C_OverwriteSink sink(output);
    const bool coded = WriteEncoderFile(in, codec, entry, bitsPerFrame, sink);
    const bool wrote = sink.Close();  // false once a write failed
    bool ok = coded && wrote;
    if (in.ReadFailed()) SetError(error, "Cannot read the sound of " + source + ": the file ended before its samples");
    else if (!wrote) SetError(error, "Cannot write " + output);
    else if (!coded) SetError(error, "Codec " + std::to_string(codec) + " could not encode the sound");
    if (ok && entry) ok = WriteCompanions(*entry, source, output, in, settings, written, error);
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
    if (rate == 0 || size > file.size() - kFinalHeader ||
        !entry->decode(file.data() + kFinalHeader, size, count, pcm)) {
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
