/*
 * Reads and writes "WADM" ADPCM speech files. Load checks the header against the file's size and
 * records the path, which LoadData later reads back in full and decodes into 16-bit samples. Save
 * takes the sound as 12-bit mono and encodes it on several processors into one code buffer. It
 * then writes the source file's stream header, with its tag bytes replaced by "WADM", followed by
 * the codes.
 */
#include "audio/formats/WamFile.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/dsp/StretchCoding.h"
#include "audio/model/ResType.h"
#include "audio/formats/SrcFile.h"
#include "audio/formats/StreamFileIO.h"
#include "common/LeBytes.h"
#include "platform/Processors.h"
#include "platform/SafeReplace.h"

namespace {

struct S_WamHeader {
    std::string tag;
    uint16_t kind = 0, headerSize = 0, channels = 0, bits = 0, flags = 0, rate = 0, bandwidth = 0;
    uint32_t count = 0;
};

// Reads every field in file order and answers the reader's Ok, so a buffer too short for the
// header fails here.
bool ParseWamHeader(const uint8_t* bytes, size_t size, S_WamHeader& h) {
    LeReader r(bytes, size);
    r.Tag(h.tag);
    r.U16(h.kind);
    r.U16(h.headerSize);
    r.U16(h.channels);
    r.U16(h.bits);
    r.U16(h.flags);
    r.U16(h.rate);
    r.U16(h.bandwidth);
    r.U32(h.count);
    return r.Ok();
}

}  // namespace

int C_WamFile::Load(const char* path, int setFormat, void*) {
    if (!path) return 0;
    uint8_t bytes[kHeaderSize];
    int64_t fileSize = 0;
    if (!ReadHeaderBytes(path, bytes, kHeaderSize, &fileSize, nullptr)) return 0;
    S_WamHeader h;
    if (!ParseWamHeader(bytes, sizeof bytes, h)) return 0;
    if (h.tag != "WADM" || h.headerSize != kHeaderSize) return 0;
    // The file holds two codes a byte behind the header: a count of 1000 needs exactly 22 + 500 =
    // 522 bytes, and an odd count of 1001 also gives 522.
    if (fileSize != static_cast<int64_t>(kHeaderSize) + h.count / 2) return 0;
    // Each code becomes a 16-bit sample: the data size must fit 32 bits.
    if (h.count > 0x7FFFFFFFu || h.channels == 0) return 0;
    m_path = path;
    m_codecKind = kCodecKind;
    if (!setFormat) return 1;
    m_dataOffset = kHeaderSize;
    EnsureWavData();
    // Each code decodes to one 16-bit sample, so the data size is 2 x count bytes.
    Sound()->SetFormat(h.rate, 2 * h.count, h.channels, 12, 16, 0);
    m_formatId = RT_WAM;
    return 1;
}

int C_WamFile::LoadData(int) {
    I_WavData* sound = Sound();
    if (!sound) return 0;
    std::vector<uint8_t> file;
    if (!stream_io::ReadWholeFile(m_path, file)) return 0;
    S_WamHeader h;
    if (!ParseWamHeader(file.data(), file.size(), h)) return 0;
    // The file may have changed since Load: check again what is read.
    if (h.count > 0x7FFFFFFFu || file.size() != kHeaderSize + h.count / 2) return 0;
    const uint32_t codeBytes = h.count / 2;
    const uint32_t dataSize = 2 * h.count;
    std::vector<uint16_t> decoded(h.count);
    C_ADPCMEncDec codec(12, 64);
    // Decode may fill at most dataSize bytes, and got counts bytes: 1000 codes give up to 2000
    // bytes, written below as got / 2 words.
    const uint32_t got = codec.Decode(file.data() + kHeaderSize, codeBytes, decoded.data(), dataSize, nullptr);
    uint8_t* bytes = sound->AllocateData(got);
    // A null buffer is accepted only when nothing was decoded.
    if (!bytes && got) return 0;
    for (uint32_t i = 0; i < got / 2; ++i) le::Put16(bytes + 2 * i, decoded[i]);
    return 1;
}

int C_WamFile::Save(const char* path) {
    I_WavData* sound = Sound();
    if (!sound || !path) return 0;
    stream_io::C_Mono12Blocks samples(sound);
    if (!samples.Ok()) return 0;
    // The header keeps the rate in 16 bits.
    const uint32_t rate = samples.Rate();
    if (rate == 0 || rate > 0xFFFF) return 0;

    const int flags = sound->GetWriteParam() ? sound->GetWriteParam()->GetWriteMode() : 0;
    C_PlainADPCMEncDec codec(12, 64);
    const uint32_t capacity = codec.GetEncodedSize(samples.Count(), flags);
    // Every byte handed on is written by the coder first.
    auto codes = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    codec.BeginEncode(codes.get(), capacity, flags);
    // A long sound is coded in parts side by side, one a processor (at most kMostCodersSideBySide); the
    // bytes are those of one coder.
    C_PlainADPCMEncDec::S_Parallel plan;
    plan.threads = std::min(platform::UsableProcessors(), kMostCodersSideBySide);
    codec.EncodeMoreInParallel(
        samples.Count(),
        [&samples](uint32_t first, uint32_t n, uint16_t* buffer) { return samples.Read(first, n, buffer); }, plan);
    const uint32_t written = codec.FinishEncode();
    // With no bytes coded, nothing is written and any existing file stays.
    if (written == 0) return 0;

    // The header count is in codes, two per written byte.
    std::vector<uint8_t> header = C_SrcFile::BuildHeader(kKind, 1, kFlags, rate, 2 * written);
    header[0] = 'W', header[1] = 'A', header[2] = 'D', header[3] = 'M';
    platform::SafeReplace out(path);
    // Commit is reached only when both the header and the codes were written.
    return out.Write(header) && out.Write(codes.get(), written) && out.Commit() ? 1 : 0;
}
