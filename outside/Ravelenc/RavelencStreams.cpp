#include "RavelencStreams.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "PcmPackCodec.h"
#include "audio/Companding.h"
#include "audio/MDPCMEncDec.h"
#include "audio/WavFile.h"
#include "audio/WavFileFormat.h"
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

bool EncodePcm16(std::span<const int16_t> pcm, std::vector<uint8_t>& out) {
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

bool EncodeLog8(std::span<const int16_t> pcm, std::vector<uint8_t>& out) {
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

bool EncodeMdpcm(std::span<const int16_t> pcm, std::vector<uint8_t>& out) {
    std::vector<uint16_t> samples(pcm.size());
    std::transform(pcm.begin(), pcm.end(), samples.begin(), To12Bit);
    C_MDPCMEncDec codec(1, 12);
    codec.SetEndByte(kMdpcmEnd);
    const auto n = static_cast<uint32_t>(samples.size());
    out.resize(codec.GetEncodedSizeBound(kMdpcmLong, kMdpcmShort, n, 0, 0));
    const uint32_t written = codec.Encode(kMdpcmLong, kMdpcmShort, n, samples.data(), out.data(),
                                          static_cast<uint32_t>(out.size()), 0, 2048, nullptr);
    if (written == 0) return false;
    out.resize(written);
    return true;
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

bool EncodeIma(std::span<const int16_t> pcm, std::vector<uint8_t>& out) {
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

struct S_StreamCodec {
    int codec;
    const char* tag;
    bool (*encode)(std::span<const int16_t> pcm, std::vector<uint8_t>& out);
    bool (*decode)(const uint8_t* data, uint32_t size, uint32_t count, std::vector<int16_t>& pcm);
};

// The codec ids this encoder serves; the final code of each file is its codec id.
constexpr S_StreamCodec kStreamCodecs[] = {
    {5, "WP16", EncodePcm16, DecodePcm16},
    {14, "WLP8", EncodeLog8, DecodeLog8},
    {7, "WMD4", EncodeMdpcm, DecodeMdpcm},
    {128, "WIMA", EncodeIma, DecodeIma},
};

const S_StreamCodec* FindCodec(int codec) {
    for (const S_StreamCodec& c : kStreamCodecs) {
        if (c.codec == codec) return &c;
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

// Reads size bytes from offset on into bytes, stretches side by side: most of a long read is
// the kernel giving the fresh buffer its pages, which goes faster on several processors. False
// when the file ends first or cannot be read.
bool ReadInStretches(int fd, uint8_t* bytes, size_t size, uint64_t offset) {
    constexpr size_t kStretch = size_t{8} << 20;
    std::atomic<bool> ok{true};
    const auto readStretch = [&](size_t j) {
        for (size_t at = j * kStretch, end = std::min(size, at + kStretch); at < end && ok;) {
            const ssize_t got = ::pread(fd, bytes + at, end - at, static_cast<off_t>(offset + at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) ok = false;
            else at += static_cast<size_t>(got);
        }
    };
    if (size == 0) return true;
    return platform::ShareOut(
        (size + kStretch - 1) / kStretch,
        [&] {
            readStretch(0);
            return ok.load();
        },
        readStretch) && ok;
}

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
    const bool read = ReadInStretches(in, bytes, size_t{count} * 2, file->GetDataOffset());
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

bool EncodeSpeechSamples(std::span<const int16_t> pcm, uint32_t sampleRate, int codec, std::vector<uint8_t>& file,
                         std::string* error) {
    if (sampleRate == 0 || sampleRate > 0xFFFF) {
        SetError(error, "Sample rate " + std::to_string(sampleRate) + " Hz does not fit the resource header");
        return false;
    }
    file.clear();
    if (codec == kPcmPackCodec) {
        // The container's size is known: the blocks go in without the vector moving.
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
    std::vector<uint8_t> stream;
    if (!entry->encode(pcm, stream)) {
        SetError(error, "Codec " + std::to_string(codec) + " could not encode the sound");
        return false;
    }
    file.resize(kEncoderHeader);
    std::memcpy(file.data(), entry->tag, 4);
    le::Put16(file.data() + 4, static_cast<uint16_t>(sampleRate));
    le::Put32(file.data() + 6, static_cast<uint32_t>(pcm.size()));
    file.insert(file.end(), stream.begin(), stream.end());
    return true;
}

bool EncodeSpeechFile(const std::string& source, const std::string& output, int codec, std::string* error) {
    if (!CanEncodeCodec(codec)) {
        SetError(error, "Codec " + std::to_string(codec) + " is not supported by this encoder");
        return false;
    }
    S_Samples pcm;
    uint32_t rate = 0;
    if (!ReadSound(source, pcm, &rate, error)) return false;
    std::vector<uint8_t> file;
    if (!EncodeSpeechSamples(pcm.Span(), rate, codec, file, error)) return false;
    pcm = S_Samples{};
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::remove(output.c_str());
        SetError(error, "Cannot write " + output);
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
    const S_StreamCodec* entry = FindCodec(code);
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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetError(error, "Cannot open " + path);
        return nullptr;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
