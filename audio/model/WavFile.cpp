/*
 * Loads a RIFF WAVE file into a sound object, either one it owns or one a caller attached, and
 * writes such a sound back out as a WAVE file. A load runs in two steps. Load or LoadFrom
 * deciphers a "WENC" container into a temporary plain copy when needed, then reads the format and
 * data chunks and, when asked, the metadata chunks; it records m_formatTag, m_dataOffset and
 * m_codecInfo. LoadData then reads PCM samples, or decodes ADPCM to 16-bit, from the file at that
 * offset and turns labelled cue points into action events. Saving goes the other way: the sound is
 * converted when the file cannot hold its format, events become cue points and labels, and a RIFF
 * with fmt, data and metadata chunks is written. Most failures return 0 with the reason in
 * m_lastError; format errors either show a message box or throw.
 */
#include "audio/model/WavFile.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <regex>
#include <string_view>
#include <vector>

#include "audio/model/AdpcmWavReaders.h"
#include "audio/model/CueFormatConverter.h"
#include "audio/model/RiffFile.h"
#include "common/CUDllFile.h"
#include "common/CUString.h"
#include "common/CipherKeys.h"
#include "common/EncryptNewPC1.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"

namespace {

// Label of a silence region in the label list: written as is by WriteCuesFromEvents, and matched
// by IsSilenceLabel without regard to case or surrounding blanks.
constexpr const char* kSilenceLabel = "SILENCE";
// Label of an event cue: main index 3 and sub index 7 give "(3,7)", which ParseEventLabel reads
// back.
constexpr const char* kEventLabelFormat = "(%d,%d)";

using platform::FilePtr;

// A FIFO or a device given as a wave file is refused without waiting on it.
FilePtr OpenRead(const std::string& path) { return FilePtr(platform::OpenRegularFile(path)); }

// Leaves the stream at its end, so each caller seeks to the data before reading; returns -1 when
// seeking or telling fails.
int64_t FileSizeOf(std::FILE* fp) {
    if (fseeko(fp, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(fp);
    return size < 0 ? -1 : static_cast<int64_t>(size);
}

// True when no word of the data is a 12-bit sample in the low bits, as this system's own files keep
// them: some word's top four bits are no sign extension of bit 11. Such words are 16-bit values,
// as outside readers take them: samples left-justified in their words (the low four bits zero, as
// editors write 12-bit WAVs) and any other word past bit 11 alike. A file where both readings fit
// (quiet, or all zero) is taken the system's way; `sounding` tells whether any word is not zero.
bool HoldsWordsPast12Bits(std::FILE* fp, uint32_t offset, uint32_t size, bool* sounding) {
    *sounding = false;
    // A failed seek reports "not past 12 bits" with `sounding` false. The data is read in 64 KiB
    // blocks, and an odd last byte is ignored. For example, 0xF800 has bit 11 set and top bits
    // 0xF000, so it fits a 12-bit sample; 0x0FFF has bit 11 set but top bits 0, and 0x1230 has bit
    // 11 clear but top bits 0x1000, so both return true.
    if (fseeko(fp, offset, SEEK_SET) != 0) return false;
    std::vector<uint8_t> block(1u << 16);
    for (uint32_t left = size & ~1u; left > 0;) {
        const size_t want = std::min<size_t>(block.size(), left);
        const size_t got = std::fread(block.data(), 1, want, fp);
        for (size_t i = 0; i + 1 < got; i += 2) {
            const uint16_t word = static_cast<uint16_t>(block[i] | block[i + 1] << 8);
            const uint16_t extension = (word & 0x0800) ? 0xF000 : 0x0000;
            if ((word & 0xF000) != extension) return true;
            *sounding = *sounding || word != 0;
        }
        // A short read ends the scan, so only the words actually read are judged.
        if (got < want) break;
        left -= static_cast<uint32_t>(got);
    }
    return false;
}

// C atoi over a bounded piece of text: leading blanks, an optional sign, digits up to the first
// other character; saturates instead of overflowing.
int LabelNumber(std::string_view text) {
    // " -12x" gives -12. The running value is capped at INT_MAX + 1, so "-2147483648" gives
    // INT_MIN and "9999999999" clamps to INT_MAX. Blanks are space and '\t' through '\r'.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), static_cast<int64_t>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Asks the sound, through GetInfo, for its information of one kind; returns nullptr when there is
// no sound or no information of that kind. The helpers below bind one kind each.
template <class T>
T* InfoOf(I_WavData* sound, int kind) {
    void* info = nullptr;
    if (!sound || !sound->GetInfo(kind, &info)) return nullptr;
    return static_cast<T*>(info);
}

I_WavDataCueInfo* CueInfoOf(I_WavData* s) { return InfoOf<I_WavDataCueInfo>(s, 1); }
I_WavDataSamplerInfo* SamplerInfoOf(I_WavData* s) { return InfoOf<I_WavDataSamplerInfo>(s, 3); }
I_WavDataListInfo* ListInfoOf(I_WavData* s) { return InfoOf<I_WavDataListInfo>(s, 4); }
I_WavDataExtraChunkInfo* ExtraInfoOf(I_WavData* s) { return InfoOf<I_WavDataExtraChunkInfo>(s, 5); }

// Fits a processor result into a 16-bit parameter: -5 gives 0, and 70000 gives 65535.
uint16_t ToPercent16(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); }

}  // namespace

// Both sample processors are created here and deleted only by the destructor.
C_WavFile::C_WavFile() : m_nsc(new C_NSCMgr), m_nve(new C_NVEMgr) {}

// Only the owned sound is released; a borrowed sound is just forgotten. The owned sound is
// released before m_sound is cleared.
C_WavFile::~C_WavFile() {
    ReleaseOwnedSound();
    m_sound = nullptr;
    m_tempFile.reset();
    delete m_nsc;
    delete m_nve;
}

// When the count is below 1 the object deletes itself. Otherwise the count drops by one and is
// returned. With a count of 1, the first call returns 0 and the object lives on; the next call
// deletes it.
int C_WavFile::Release() {
    if (m_refCount < 1) {
        delete this;
        return 0;
    }
    return --m_refCount;
}

// ---- the sound ----------------------------------------------------------------------------

void C_WavFile::ReleaseOwnedSound() {
    // m_sound is cleared only when it points at the owned sound, so a borrowed sound set since
    // then stays in place.
    if (!m_ownedSound) return;
    if (m_sound == m_ownedSound) m_sound = nullptr;
    m_ownedSound->Release();
    m_ownedSound = nullptr;
}

// Creates an owned sound only when none is set, handing it the owner window. Always returns 1, so
// GetWavData never returns null.
int C_WavFile::EnsureWavData() {
    if (!m_sound) {
        m_ownedSound = new C_WavData;
        m_ownedSound->SetOwnerWindow(m_ownerWindow);
        m_sound = m_ownedSound;
        m_borrowed = false;
    }
    return 1;
}

I_WavInfo* C_WavFile::GetWavInfo() { return m_sound ? m_sound->GetWavInfo() : nullptr; }

// The caller's sound replaces and releases any owned one. Marked as borrowed, it can be handed
// back by DetachWavData and is not released by the destructor. The event manager takes the sound's
// sample rate so event sample positions match its samples.
void C_WavFile::AttachWavData(I_WavData* sound) {
    if (!sound) return;
    ReleaseOwnedSound();
    m_sound = sound;
    m_borrowed = true;
    if (I_WavInfo* info = sound->GetWavInfo())
        sound->GetActionEventMgr()->SetSampleRate(static_cast<int>(info->GetSampleRate()));
}

// Hands back only a borrowed sound. An owned sound stays, and nullptr is returned.
I_WavData* C_WavFile::DetachWavData() {
    if (!m_borrowed) return nullptr;
    I_WavData* sound = m_sound;
    m_sound = nullptr;
    m_borrowed = false;
    return sound;
}

I_WavData* C_WavFile::GetWavData() {
    EnsureWavData();
    return m_sound;
}

uint8_t* C_WavFile::GetSampleData() { return m_sound ? m_sound->GetSampleData() : nullptr; }

int C_WavFile::CopyWavDataFrom(I_WavData* sound) {
    EnsureWavData();
    return m_sound->CopyFrom(sound);
}

void C_WavFile::SetFormatFrom(I_WavInfo* info) {
    EnsureWavData();
    m_sound->SetFormatFrom(info);
}

// The data size of the current sound is kept; only the sample layout changes.
int C_WavFile::SetFormat(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t containerBits, int isSigned) {
    EnsureWavData();
    m_sound->SetFormat(rate, m_sound->GetDataSize(), channels, bits, containerBits, isSigned);
    return 1;
}

uint8_t* C_WavFile::SetData(const uint8_t* bytes, uint32_t length) {
    EnsureWavData();
    return m_sound->SetData(bytes, length);
}

I_WriteWavParam* C_WavFile::GetWriteParam() { return m_sound ? m_sound->GetWriteParam() : nullptr; }

int C_WavFile::SaveAs(E_ResType formatId, const char* path) { return m_sound ? m_sound->SaveAs(formatId, path) : 0; }

// *out is cleared first, so the caller sees nullptr on every failure.
int C_WavFile::GetInfo(int kind, void** out) {
    if (out) *out = nullptr;
    if (!m_sound || !out) return 0;
    return m_sound->GetInfo(kind, out);
}

void C_WavFile::CopyWriteParamFrom(I_WavData* sound) {
    if (m_sound) m_sound->CopyWriteParamFrom(sound);
}

// ---- the two sample processors ------------------------------------------------------------

void C_WavFile::RunNscStep(int16_t* samples, I_WavInfo* info) {
    // Mode 1 is for unsigned 12-bit samples, mode 2 for signed 16-bit, and 0 for anything else.
    // The count is capped at INT_MAX to fit the processor's int. Nothing runs when the step is
    // disabled or a piece is missing.
    I_WriteWavParam* param = GetWriteParam();
    if (!samples || !info || !m_nsc || !param || param->GetNscEnable() == 0) return;
    int mode = 0;
    if (!info->IsSigned() && info->GetBitsPerSample() == 12) mode = 1;
    else if (info->IsSigned() == 1 && info->GetBitsPerSample() == 16) mode = 2;
    const uint32_t count = std::min<uint32_t>(info->GetSampleCount(), INT_MAX);
    m_nsc->Process(mode, samples, static_cast<int>(count), param->GetNscParamB(), param->GetNscParamA());
}

// The three gains are set to 100 on every call, also when the step is off, so a run with mode 0
// leaves 100 in the parameters.
void C_WavFile::RunNveStep(int16_t* samples, int count, int is12Bit) {
    I_WriteWavParam* param = GetWriteParam();
    int mode = 0;
    if (param) {
        param->SetGain1(100);
        param->SetGain2(100);
        param->SetGain3(100);
        mode = param->GetNveMode();
    }
    // A nonzero mode can only come from a parameter object, so param is not null in the lines
    // after this return.
    if (!m_nve || mode == 0) return;
    I_WavInfo* info = GetWavInfo();
    int gain1 = 100, gain2 = 100, gain3 = 100;
    // With no format the sample rate is passed as 0. The gains come back through the pointers and
    // are fitted into 16 bits below.
    m_nve->Process(samples, count, info ? info->GetSampleRate() : 0, mode, &gain1, &gain2, &gain3, is12Bit);
    param->SetGain1(ToPercent16(gain1));
    param->SetGain2(ToPercent16(gain2));
    param->SetGain3(ToPercent16(gain3));
}

// ---- loading ------------------------------------------------------------------------------

int C_WavFile::RaiseFormatError(const std::string& message) {
    // m_lastError is set in both cases. With an owner window the message, followed by the path, is
    // shown and 0 is returned. Without one C_WavFormatError is thrown, so a load run without a
    // window must catch it.
    m_lastError = message;
    if (m_ownerWindow) {
        platform::ShowMessageBox(m_ownerWindow, StringFormat("%s(%s)", message.c_str(), m_path.c_str()),
                                 "Load wave error!", platform::MB_ICONERROR);
        return 0;
    }
    throw C_WavFormatError(message);
}

int C_WavFile::DecipherInput() {
    // Only the "WENC" container is deciphered here: the old form would write its plain copy
    // beside the source, where it could replace a file of the user's.
    char tag[4] = {};
    // A file shorter than four bytes, or not starting with "WENC", passes through unchanged with
    // 1.
    const bool enciphered =
        m_file->ReadAt(tag, sizeof tag, 0) == sizeof tag && std::memcmp(tag, "WENC", sizeof tag) == 0;
    if (!enciphered) return 1;

    std::string key, keyError;
    if (!GetCipherKey(E_CipherKey::Settings, key, &keyError)) {
        m_lastError = keyError;
        return 0;
    }
    std::string tempError;
    auto plain = platform::TempFile::Create(kTempPrefix, ".tmp", &tempError);
    if (!plain) {
        m_lastError = StringFormat("Cannot create a temporary file!(%s)", tempError.c_str());
        return 0;
    }
    // The cipher reads the file by its name: a file put there since the probe is refused by the
    // cipher's own header check, and the sound is read from the plain copy alone.
    C_EncryptNewPC1 cipher;
    std::string written = plain->path();
    const int rc = cipher.DecryptFile(m_path.c_str(), written, key.c_str(), nullptr);
    // The plain copy must land at the temporary path; a decipher that reports any other output
    // name is refused.
    if (rc != 0 || written != plain->path()) {
        m_lastError = StringFormat("Cannot decipher the wave file (code %d)!(%s)", rc, m_path.c_str());
        return 0;
    }
    // m_tempFile takes the copy first, so m_path and the reopened m_file point at the plain copy.
    // Later reads, and LoadedFile's reopen by path, use that copy.
    m_tempFile = std::move(plain);
    m_path = m_tempFile->path();
    m_file = platform::OpenedFile::Open(m_path);
    if (!m_file) {
        m_lastError = StringFormat("Cannot open the wave file!(%s)", m_path.c_str());
        return 0;
    }
    return 1;
}

int C_WavFile::Fail(const std::string& message) {
    // Appends the path in parentheses and returns 0, so callers can write `return Fail(...)`.
    m_lastError = message + "(" + m_path + ")";
    return 0;
}

int C_WavFile::FailDataPastEnd() {
    Fail("The data chunk runs past the end of the file!");
    // The hint is added only when the header's data size is one of the placeholder sizes below.
    const std::string hint = StreamedWavHint(m_sound ? m_sound->GetDataSize() : 0);
    if (!hint.empty()) m_lastError += " " + hint;
    return 0;
}

std::string StreamedWavHint(uint32_t dataSize) {
    // The two data sizes that StreamedWavHint treats as never filled in; any other size gives an
    // empty hint.
    static constexpr uint32_t kPlaceholderSizes[] = {0x7FFFF000u, 0xFFFFFFFFu};
    for (const uint32_t placeholder : kPlaceholderSizes)
        if (dataSize == placeholder)
            return StringFormat(
                "It is a streamed WAV (written to a pipe) whose data size was never filled in "
                "(0x%08X): rewrite it as a whole file, e.g. with `sox in.wav out.wav`.",
                dataSize);
    return "";
}

int C_WavFile::FailFormat(const std::string& message) { return RaiseFormatError(message + "(" + m_path + ")"); }

int C_WavFile::Load(const char* path, int setFormat, void*) {
    // A null path is opened as an empty one. The third argument is ignored.
    return LoadFrom(platform::OpenedFile::Open(path ? path : ""), setFormat, path);
}

int C_WavFile::LoadFrom(platform::OpenedFilePtr file, int setFormat) {
    // The path for messages and reopening is the one the opened file reports.
    const std::string path = file ? file->Path() : std::string();
    return LoadFrom(std::move(file), setFormat, path.c_str());
}

// Warning text for a load that leaves m_bothTwelveBitReadings set.
std::string TwelveBitReadingWarning(const std::string& file) {
    return file +
           ": its 12-bit samples fit two readings; they are read in the low bits of their words, as this "
           "system keeps them, 16 times (24 dB) louder than programs that read them left-justified";
}

int C_WavFile::LoadFrom(platform::OpenedFilePtr file, int setFormat, const char* path) {
    // Every load first resets the error, the 12-bit flag, the path and the temporary copy.
    m_lastError.clear();
    m_bothTwelveBitReadings = false;
    m_path = path ? path : "";
    m_tempFile.reset();
    m_file = std::move(file);
    if (!m_file) {
        m_lastError = StringFormat("Cannot open the wave file!(%s)", m_path.c_str());
        return 0;
    }
    // Deciphering comes before RIFF parsing, so the parser sees the plain copy.
    if (!DecipherInput()) return 0;

    C_RiffFile riff;
    if (!riff.ReadStream(m_file->Stream(), "WAVE")) return Fail("Not a RIFF WAVE file!");
    // With setFormat 0 no sound is created and neither format nor metadata is applied, but
    // ReadFormatChunk still records the tag, offsets and codec extension.
    if (setFormat) EnsureWavData();
    S_WaveFormat format;
    uint32_t dataSize = 0;
    if (!ReadFormatChunk(riff, format, dataSize)) return 0;
    if (setFormat) {
        uint16_t bits = format.bitsPerSample;
        // Words that hold no right-justified 12-bit sample are read as the 16-bit values they are,
        // whatever block align the header gives (the samples are read as 16-bit words).
        if (bits == 12 && m_formatTag == C_WavFileCodecInfo::kTagPcm) {
            FilePtr data(m_file->Stream());
            bool sounding = false;
            if (data && HoldsWordsPast12Bits(data.get(), m_dataOffset, dataSize, &sounding)) bits = 16;
            else m_bothTwelveBitReadings = data && sounding;
        }
        // Container bits are 8 for samples of up to 8 bits and 16 otherwise; only samples over 8
        // bits are signed. A 12-bit file whose words all fit stays 12-bit in 16-bit words;
        // otherwise it is loaded as 16-bit.
        m_sound->SetFormat(format.sampleRate, dataSize, format.channels, bits, bits <= 8 ? 8 : 16, bits > 8);
        m_formatId = kWavFormatId;
        if (!ReadMetadataChunks(riff)) return 0;
    }
    // The codec kind is 0 for PCM.
    m_codecKind = m_formatTag == C_WavFileCodecInfo::kTagMsAdpcm    ? kCodecMsAdpcm
                  : m_formatTag == C_WavFileCodecInfo::kTagImaAdpcm ? kCodecImaAdpcm
                                                                    : 0;
    return 1;
}

int C_WavFile::ReadFormatChunk(C_RiffFile& riff, S_WaveFormat& format, uint32_t& dataSize) {
    // The format and where the samples are. A later "fmt " or "data" replaces an earlier one;
    // their order does not matter.
    C_RiffChunk* fmtChunk = nullptr;
    uint32_t dataOffset = 0;
    dataSize = 0;
    // Each "fmt " is checked when met, so an unsupported one fails the load even if a later one
    // would pass. Without a "data" chunk the offset and size stay 0.
    for (int i = 0; i < riff.GetCount(); ++i) {
        C_RiffChunk* chunk = riff.GetAt(i);
        if (chunk->IdEquals("fmt ")) {
            uint8_t record[S_WaveFormat::kSize];
            if (!chunk->ReadData(record, sizeof record, 0)) return Fail("Cannot read the wave format!");
            S_WaveFormat f = S_WaveFormat::FromBytes(record);
            const uint16_t tag = f.formatTag;
            if (tag != C_WavFileCodecInfo::kTagPcm && tag != C_WavFileCodecInfo::kTagMsAdpcm &&
                tag != C_WavFileCodecInfo::kTagImaAdpcm)
                return FailFormat("Unsupported wave format!");
            // More than 16 bits is refused for every tag; 0 bits only for PCM. A 24-bit PCM file
            // gives "Unsupported 24-bit PCM format!".
            if (f.bitsPerSample > 16 || (tag == C_WavFileCodecInfo::kTagPcm && f.bitsPerSample == 0))
                return FailFormat(StringFormat("Unsupported %d-bit PCM format!", f.bitsPerSample));
            fmtChunk = chunk;
            format = f;
        } else if (chunk->IdEquals("data")) {
            dataOffset = chunk->GetOffset();
            dataSize = chunk->GetLength();
        }
    }
    if (!fmtChunk) return FailFormat("No wave format chunk!");
    if (format.channels == 0) return FailFormat("Wave format with 0 channels!");
    if (format.sampleRate == 0) return FailFormat("Wave format with sample rate 0!");
    if (format.blockAlign == 0) return FailFormat("Wave format with block align 0!");
    // The codec extension is reset on every load, so a PCM file leaves it at its defaults.
    m_codecInfo = C_WavFileCodecInfo();
    if (format.formatTag != C_WavFileCodecInfo::kTagPcm) {
        // The block walk relies on the extension; a stream it cannot walk is refused here, and
        // the samples are decoded with what was read now.
        FilePtr file(m_file->Stream());
        std::string why;
        if (!file || !m_codecInfo.ReadFormat(format.formatTag, file.get(), fmtChunk->GetOffset()))
            why = "Cannot read the ADPCM format extension!";
        else m_codecInfo.Validate(&why);
        if (!why.empty()) return FailFormat(why);
    }
    // These members change only when the header is accepted; a failed load leaves the previous
    // values.
    m_formatTag = format.formatTag;
    m_fmtOffset = fmtChunk->GetOffset();
    m_dataOffset = dataOffset;
    return 1;
}

namespace {

// A metadata chunk goes into the sound's information of its kind, when the sound has one.
template <auto InfoOfSound>
int ReadInfoChunk(I_WavData* sound, C_RiffChunk* chunk) {
    // A sound without information of this kind skips the chunk, and the skip counts as success.
    auto* info = InfoOfSound(sound);
    return info ? info->ReadChunk(chunk) : 1;
}

int ReadExtraChunk(I_WavData* sound, C_RiffChunk* chunk) {
    I_WavDataExtraChunkInfo* extra = ExtraInfoOf(sound);
    // The chunk is kept raw under its own id.
    return extra ? extra->AddChunkFromRiff(chunk->GetChunkId(), chunk) : 1;
}

// One metadata chunk id and the reader that stores it in the sound.
struct S_ChunkReader {
    const char* id;
    int (*read)(I_WavData* sound, C_RiffChunk* chunk);
};

// The metadata chunks a load keeps; any other chunk is skipped.
constexpr S_ChunkReader kChunkReaders[] = {
    {"cue ", ReadInfoChunk<CueInfoOf>},
    {"smpl", ReadInfoChunk<SamplerInfoOf>},
    {"LIST", ReadInfoChunk<ListInfoOf>},
    // The metadata chunks of .WIO light-curve inputs, kept as raw extra chunks.
    {"WIOD", ReadExtraChunk},
    {"VXLW", ReadExtraChunk},
    {"MIOW", ReadExtraChunk},
    {"VXLI", ReadExtraChunk},
};

}  // namespace

// Before the loop below, extra chunks of the known class are removed at once. Others are removed
// by id from the front until none are left or a removal fails, so the loop cannot spin on a chunk
// that stays.
void C_WavFile::ClearMetadata() {
    // Each load replaces the metadata of the previous one; events and regions stay.
    if (auto* cue = CueInfoOf(m_sound)) cue->Clear();
    if (auto* sampler = SamplerInfoOf(m_sound)) sampler->Reset();
    if (auto* list = ListInfoOf(m_sound)) {
        list->ClearLabels();
        list->ClearTexts();
    }
    I_WavDataExtraChunkInfo* extra = ExtraInfoOf(m_sound);
    if (auto* owned = dynamic_cast<C_WavDataExtraChunkInfo*>(extra)) owned->RemoveAll();
    else if (extra)
        while (extra->GetCount() > 0 && extra->RemoveChunk(extra->GetAt(0)->GetChunkId())) {}
}

// Chunks are taken in file order; for each, the first matching reader runs. A reader failure stops
// the load and names the chunk's id.
int C_WavFile::ReadMetadataChunks(C_RiffFile& riff) {
    ClearMetadata();
    for (int i = 0; i < riff.GetCount(); ++i) {
        C_RiffChunk* chunk = riff.GetAt(i);
        for (const S_ChunkReader& reader : kChunkReaders) {
            if (!chunk->IdEquals(reader.id)) continue;
            if (!reader.read(m_sound, chunk))
                return Fail(StringFormat("Cannot read the \"%s\" chunk!", chunk->GetChunkIdText().c_str()));
            break;
        }
    }
    return 1;
}

// Needs a header load first for m_dataOffset and m_formatTag. The argument is unused.
int C_WavFile::LoadData(int) {
    m_lastError.clear();
    if (!m_sound) {
        m_lastError = "No sound to load the samples into!";
        return 0;
    }
    // The samples are in memory after this: the file is let go.
    const platform::OpenedFilePtr opened = LoadedFile();
    // `opened` keeps the file open for the read below, while m_file lets it go. LoadedFile reopens
    // by path when LoadHeader already released it.
    m_file.reset();
    FilePtr file(opened ? opened->Stream() : nullptr);
    if (!file) return Fail("Cannot open the wave file!");
    if (m_formatTag == C_WavFileCodecInfo::kTagPcm) {
        const uint32_t size = m_sound->GetDataSize();
        const int64_t fileSize = FileSizeOf(file.get());
        // The end of the data is computed in 64 bits, so the offset plus the size cannot wrap. For
        // example, offset 44 and size 0xFFFFFFFF in a 100-byte file is refused, with the
        // streamed-file hint.
        if (fileSize < 0 || static_cast<uint64_t>(m_dataOffset) + size > static_cast<uint64_t>(fileSize))
            return FailDataPastEnd();
        // An empty data chunk reads nothing and leaves the sound's data untouched.
        if (size > 0 &&
            (fseeko(file.get(), m_dataOffset, SEEK_SET) != 0 || !ReadSampleBlock(m_sound, file.get(), size)))
            return Fail("Cannot read the samples!");
    } else if (m_formatTag == C_WavFileCodecInfo::kTagMsAdpcm || m_formatTag == C_WavFileCodecInfo::kTagImaAdpcm) {
        if (!DecodeAdpcmData(file.get())) return 0;
    } else {
        return Fail("Unsupported wave format!");
    }
    file.reset();
    // Events from labelled cues are added once the samples are in.
    BuildEventsFromCues();
    return 1;
}

uint8_t* C_WavFile::ReadSampleBlock(I_WavData* sound, std::FILE* file, uint32_t size) {
    auto* known = dynamic_cast<C_WavData*>(sound);
    // The known sound class allocates without filling; any other sound uses its plain
    // AllocateData.
    uint8_t* bytes = known ? known->AllocateUnfilledData(size) : sound->AllocateData(size);
    if (!bytes) return nullptr;
    const size_t got = std::fread(bytes, 1, size, file);
    if (got == size) return bytes;
    // On a short read the unread tail is zeroed and nullptr is returned, so the caller fails.
    std::memset(bytes + got, 0, size - got);
    return nullptr;
}

int C_WavFile::DecodeAdpcmData(std::FILE* file) {
    // The extension was read and checked when the header was loaded.
    const C_WavFileCodecInfo& info = m_codecInfo;
    const uint32_t length = m_sound->GetDataSize();
    const int64_t fileSize = FileSizeOf(file);
    if (fileSize < 0 || static_cast<uint64_t>(m_dataOffset) + length > static_cast<uint64_t>(fileSize))
        return FailDataPastEnd();
    // The whole data chunk is read into memory, after the same 64-bit bounds check as for PCM.
    std::vector<uint8_t> input(length);
    if (fseeko(file, m_dataOffset, SEEK_SET) != 0 || std::fread(input.data(), 1, length, file) != length)
        return Fail("Cannot read the samples!");

    C_MSADPCMEncDec msDecoder;
    C_DVIADPCMCodec imaDecoder;
    // The IMA decoder is bound through the MS ADPCM base reference, and the format tag chooses
    // which one decodes.
    C_MSADPCMEncDec& decoder = m_formatTag == C_WavFileCodecInfo::kTagMsAdpcm ? msDecoder : imaDecoder;
    const uint64_t outputSize = C_MSADPCMEncDec::GetDecodedSampleCount(info, length);
    // The sound's sizes are 32-bit, so a decoded size above UINT32_MAX is refused. A size of 0
    // allocates nothing and sets a format of size 0.
    if (outputSize > UINT32_MAX) return Fail("The decoded samples do not fit in memory!");
    if (outputSize > 0) {
        uint8_t* output = m_sound->AllocateData(static_cast<uint32_t>(outputSize));
        if (!output) return Fail("The decoded samples do not fit in memory!");
        if (!decoder.DecodeAll(info, input.data(), length, output, static_cast<uint32_t>(outputSize)))
            return Fail(decoder.LastError());
    }
    // From here on the sound describes the decoded signed 16-bit PCM at the codec's rate and
    // channels, not the ADPCM data.
    m_sound->SetFormat(info.GetSampleRate(), static_cast<uint32_t>(outputSize), info.GetChannels(), 16, 16, 1);
    return 1;
}

// Each label is tied to its cue point by cue id; labels with no text or no matching cue are
// skipped. Events and regions are added to those already in the manager.
void C_WavFile::BuildEventsFromCues() {
    I_WavDataListInfo* list = ListInfoOf(m_sound);
    I_WavDataCueInfo* cues = CueInfoOf(m_sound);
    if (!list || !cues) return;
    I_ActionEventMgr* events = m_sound->GetActionEventMgr();
    std::vector<int> mains(kMaxLabelPairs), subs(kMaxLabelPairs);
    for (int i = 0; i < list->GetLabelCount(); ++i) {
        uint32_t cueId = 0;
        const char* text = list->GetLabel(i, &cueId);
        if (!text) continue;
        // The label is copied before parsing, so the text does not depend on the pointer GetLabel
        // returned.
        const std::string label = text;
        I_WavDataCuePoint* point = cues->FindById(cueId);
        if (!point) continue;
        const uint32_t position = point->GetPosition();
        int count = 0;
        // An event label, read directly or through rewrite rules, can give up to kMaxLabelPairs
        // events at the cue's position. Otherwise a "SILENCE" label gives a region whose length is
        // the text length stored for that cue id.
        if (ParseEventLabels(label.c_str(), mains.data(), subs.data(), &count)) {
            for (int k = 0; k < count; ++k) events->AddEventBySamplePos(mains[k], position, nullptr, subs[k]);
        } else if (IsSilenceLabel(label.c_str())) {
            events->AddSilenceRegion(position, list->FindTextLength(cueId));
        }
    }
}

// Events are read from m_sound's manager but written into target, which may be a converted copy.
// Ids run on from events to regions: two events and one region give ids 1, 2 and 3. The region
// gets its length as text and the label "SILENCE".
void C_WavFile::WriteCuesFromEvents(I_WavData* target) {
    // Events and silence regions become cue points 1..n with their labels: the way back of
    // BuildEventsFromCues.
    I_WavDataCueInfo* cues = CueInfoOf(target);
    I_WavDataListInfo* list = ListInfoOf(target);
    if (!cues || !list) return;
    list->ClearLabels();
    list->ClearTexts();
    I_ActionEventMgr* events = m_sound->GetActionEventMgr();
    uint32_t cueId = 0;
    I_CUList<I_ActionEvent>* eventList = events->GetEventList();
    for (int i = 0; eventList && i < eventList->GetCount(); ++i) {
        I_ActionEvent* event = eventList->GetAt(i);
        const uint32_t position = event->GetSamplePos();
        ++cueId;
        cues->SetCuePoint(cueId, position, "data", 0, 0, position);
        list->AddLabel(cueId, StringFormat(kEventLabelFormat, event->GetMainIndex(), event->GetSubIndex()).c_str());
    }
    I_CUList<I_ActionSilenceRegion>* regions = events->GetSilenceRegionList();
    for (int i = 0; regions && i < regions->GetCount(); ++i) {
        I_ActionSilenceRegion* region = regions->GetAt(i);
        ++cueId;
        cues->SetCuePoint(cueId, region->GetStart(), "data", 0, 0, region->GetStart());
        list->AddText(cueId, region->GetLength());
        list->AddLabel(cueId, kSilenceLabel);
    }
}

int C_WavFile::LoadHeader(const char* path, void* info) {
    // Reads only the header; on success the times and size are stamped. The file is then let go,
    // so LoadData would reopen it by path.
    const int result = Load(path, 0, info);
    if (result) StampLoaded(m_path.c_str());
    m_file.reset();
    return result;
}

int C_WavFile::OpenWithData(const char* path, int loadArgument) {
    if (!Load(path, 1, nullptr)) return 0;
    // The stamp comes before LoadData, which lets go of m_file; StampLoaded reads from the open
    // handle when there is one.
    StampLoaded(path);
    return LoadedWithData(loadArgument);
}

int C_WavFile::OpenWithData(platform::OpenedFilePtr file, int loadArgument) {
    if (!LoadFrom(std::move(file), 1)) return 0;
    StampLoaded(m_path.c_str());
    return LoadedWithData(loadArgument);
}

int C_WavFile::LoadedWithData(int loadArgument) {
    const int result = LoadData(loadArgument);
    if (result && m_sound)
        m_sound->GetActionEventMgr()->SetSampleRate(static_cast<int>(m_sound->GetWavInfo()->GetSampleRate()));
    return result;
}

int C_WavFile::OpenWithEvents(const char* path) {
    if (!Load(path, 1, nullptr)) return 0;
    StampLoaded(path);
    return LoadedWithEvents();
}

int C_WavFile::OpenWithEvents(platform::OpenedFilePtr file) {
    if (!LoadFrom(std::move(file), 1)) return 0;
    StampLoaded(m_path.c_str());
    return LoadedWithEvents();
}

// Load with setFormat 1 has created the sound, so m_sound is set here.
int C_WavFile::LoadedWithEvents() {
    // ADPCM has to be decoded to have samples at all; for PCM only the data's fit in the file is
    // checked and events are built, without reading samples.
    if (m_formatTag != C_WavFileCodecInfo::kTagPcm) {
        if (!LoadData(0)) return 0;
    } else {
        const platform::OpenedFilePtr& file = LoadedFile();
        if (!file) return Fail("Cannot open the wave file!");
        const int64_t fileSize = file->Size();
        if (fileSize < 0 ||
            static_cast<uint64_t>(m_dataOffset) + m_sound->GetDataSize() > static_cast<uint64_t>(fileSize))
            return FailDataPastEnd();
        BuildEventsFromCues();
    }
    m_sound->GetActionEventMgr()->SetSampleRate(static_cast<int>(m_sound->GetWavInfo()->GetSampleRate()));
    return 1;
}

int C_WavFile::OpenLeavingSamples(const char* path) {
    // A borrowed sound cannot take samples kept on file, so it is filled completely.
    if (m_borrowed) return OpenWithData(path, 0);  // a caller's sound is filled as always
    if (!OpenWithEvents(path)) return 0;
    return LeaveSamplesOnFile();
}

int C_WavFile::OpenLeavingSamples(platform::OpenedFilePtr file) {
    if (m_borrowed) return OpenWithData(std::move(file), 0);
    if (!OpenWithEvents(std::move(file))) return 0;
    return LeaveSamplesOnFile();
}

int C_WavFile::LeaveSamplesOnFile() {
    // ADPCM samples are already decoded in memory, and an empty data chunk has nothing to keep;
    // both succeed as they are.
    if (m_formatTag != C_WavFileCodecInfo::kTagPcm || m_sound->GetDataSize() == 0) return 1;
    std::string why;
    auto onFile = C_SamplesOnFile::Open(LoadedFile(), m_dataOffset, m_sound->GetDataSize(), &why);
    if (!onFile) return Fail("Cannot open the wave file! " + why);
    // The sound is owned here, since a borrowed one takes the branch above, so m_ownedSound is the
    // loaded sound.
    m_ownedSound->LeaveSamplesOnFile(std::move(onFile));
    return 1;
}

const platform::OpenedFilePtr& C_WavFile::LoadedFile() {
    // Reopens by m_path, which is the plain copy after deciphering.
    if (!m_file) m_file = platform::OpenedFile::Open(m_path);
    return m_file;
}

// With an open file, the times and size come from that handle rather than by path.
void C_WavFile::StampLoaded(const char* path) {
    if (!m_file) {
        StampFileInfo(path);  // a format class's own load, which reads by the path
        return;
    }
    FILETIME created{}, accessed{}, written{};
    m_fileTime = C_CUTime();
    if (m_file->Times(&created, &accessed, &written)) m_fileTime.SetFileTime(written);
    const int64_t size = m_file->Size();
    // The low 32 bits, as the size query of StampFileInfo gives them.
    m_fileSize = size < 0 ? -1 : static_cast<int32_t>(static_cast<uint32_t>(size & 0xFFFFFFFF));
}

int C_WavFile::StampFileInfo(const char* path) {
    // After deciphering, the stamp describes the temporary plain copy instead of the given path.
    m_path = m_tempFile ? m_tempFile->path() : std::string(path ? path : "");
    FILETIME created{}, accessed{}, written{};
    m_fileTime = C_CUTime();
    if (QueryFileTimes(m_path.c_str(), &created, &accessed, &written)) m_fileTime.SetFileTime(written);
    m_fileSize = QueryFileLength(m_path.c_str());
    return m_fileSize;
}

int C_WavFile::ReadHeaderBytes(const char* path, void* buffer, uint32_t count, int64_t* fileSize, int64_t* position) {
    // A null buffer is allowed only when no bytes are asked for.
    if (!path || (!buffer && count > 0)) return 0;
    FilePtr file = OpenRead(path);
    if (!file) return 0;
    if (std::fread(buffer, 1, count, file.get()) != count) return 0;
    // The size is queried after the read, which leaves the stream at its end. The file is closed
    // on return, so this does not matter.
    if (position) *position = count;
    if (fileSize) *fileSize = FileSizeOf(file.get());
    return 1;
}

// ---- cue labels ---------------------------------------------------------------------------

int C_WavFile::ParseEventLabel(const char* label, int* mainIndex, int* subIndex) {
    // Both outputs are zeroed first, so a label that does not parse leaves 0 and 0.
    int unusedMain, unusedSub;
    if (!mainIndex) mainIndex = &unusedMain;
    if (!subIndex) subIndex = &unusedSub;
    *mainIndex = 0;
    *subIndex = 0;
    if (!label || !*label) return 0;
    // Positions are kept in one byte each: only the first 255 characters take part.
    const std::string_view text(label, strnlen(label, 255));
    // The first '(' is used, then the first ',' after it, then the first ')' after that. "go (12,
    // -3) x" gives 12 and -3. "(a,b)" gives 0 and 0 and still returns 1.
    const size_t open = text.find('(');
    if (open == std::string_view::npos) return 0;
    const size_t comma = text.find(',', open + 1);
    if (comma == std::string_view::npos) return 0;
    const size_t close = text.find(')', comma + 1);
    if (close == std::string_view::npos) return 0;
    // Each number field is cut to 31 characters before LabelNumber reads it.
    constexpr size_t kMaxDigits = 31;
    *mainIndex = LabelNumber(text.substr(open + 1, std::min(comma - open - 1, kMaxDigits)));
    *subIndex = LabelNumber(text.substr(comma + 1, std::min(close - comma - 1, kMaxDigits)));
    return 1;
}

// mainIndices and subIndices must each hold kMaxLabelPairs entries. A label that parses directly
// gives one pair; otherwise the rewrite rules, by default the shared converter, turn it into
// strings that are parsed one by one.
int C_WavFile::ParseEventLabels(const char* label, int* mainIndices, int* subIndices, int* count,
                                C_CueFormatConverter* rules) {
    if (!label || !mainIndices || !subIndices || !count) return 0;
    int mainIndex = 0, subIndex = 0;
    if (ParseEventLabel(label, &mainIndex, &subIndex)) {
        mainIndices[0] = mainIndex;
        subIndices[0] = subIndex;
        *count = 1;
        return 1;
    }
    std::vector<std::string> rewritten;
    try {
        if (!rules) rules = C_CueFormatConverter::GetInstance();
        if (!rules || !rules->Convert(label, rewritten)) return 0;
    } catch (const std::regex_error&) {
        // A rule file that does not compile rewrites nothing.
        return 0;
    }
    // Every string that parses gives a pair, also when a later one does not.
    int found = 0;
    for (const std::string& text : rewritten) {
        // Pairs past kMaxLabelPairs are dropped.
        if (found >= kMaxLabelPairs) break;
        if (ParseEventLabel(text.c_str(), &mainIndex, &subIndex)) {
            mainIndices[found] = mainIndex;
            subIndices[found] = subIndex;
            ++found;
        }
    }
    *count = found;
    return found > 0;
}

// " silence\n" gives 1, while "SILENCE2" and an all-blank label give 0.
int C_WavFile::IsSilenceLabel(const char* label) {
    if (!label) return 0;
    std::string_view text(label);
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return 0;
    // A non-blank character was found above, so find_last_not_of finds one too and the length
    // stays positive.
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    return text.size() == std::strlen(kSilenceLabel) && strncasecmp(text.data(), kSilenceLabel, text.size()) == 0;
}

// ---- saving -------------------------------------------------------------------------------

int C_WavFile::Save(const char* path) { return SaveWave(path, 0, nullptr); }

// writeData must put `size` bytes of samples in the sound's own format into the stream.
int C_WavFile::SaveStreamed(const char* path, uint32_t size, std::function<bool(std::FILE*)> writeData) {
    return SaveStreamedInto(path, nullptr, size, std::move(writeData));
}

int C_WavFile::SaveStreamedTo(std::FILE* out, uint32_t size, std::function<bool(std::FILE*)> writeData) {
    if (!out) {
        m_lastError = "No stream to write the wave file to!";
        return 0;
    }
    return SaveStreamedInto("", out, size, std::move(writeData));
}

int C_WavFile::SaveStreamedInto(const char* path, std::FILE* out, uint32_t size,
                                std::function<bool(std::FILE*)> writeData) {
    uint16_t bits = 0, containerBits = 0;
    int isSigned = 0;
    // A writer gives bytes as they are, so a sound that needs converting cannot be saved this way.
    // Without a sound the check is skipped and SaveWave reports the missing sound.
    if (m_sound && m_sound->GetWavInfo() && SavesConverted(bits, containerBits, isSigned)) {
        m_lastError = "Cannot write converted samples as they come!";
        return 0;
    }
    // A null writer is replaced by one that fails, so the data chunk still uses the streaming path
    // with the given size.
    return SaveWave(
        path, out, size, writeData ? std::move(writeData) : [](std::FILE*) { return false; });
}

int C_WavFile::SaveWave(const char* path, uint32_t size, std::function<bool(std::FILE*)> writeData) {
    return SaveWave(path, nullptr, size, std::move(writeData));
}

// Save passes nullptr, which gives an empty writer, so the data chunk then shows the target's
// samples.
int C_WavFile::SaveWave(const char* path, std::FILE* out, uint32_t size, std::function<bool(std::FILE*)> writeData) {
    m_lastError.clear();
    if (!m_sound || !m_sound->GetWavInfo()) {
        m_lastError = "No sound to save!";
        return 0;
    }
    I_WavData* target = SoundToSave();
    if (!target) return 0;
    // A converted copy is released on every return; m_sound itself is never released here.
    struct S_Release {
        I_WavData* sound;
        ~S_Release() {
            if (sound) sound->Release();
        }
    } converted{target != m_sound ? target : nullptr};
    // A header the reader refuses is never written: the channels must be at least one, and a
    // frame's bytes must fit the 16-bit block align.
    I_WavInfo* info = target->GetWavInfo();
    // A block align of 0, or one over UINT16_MAX, cannot be written to the 16-bit header field and
    // would be refused on reading.
    if (info->GetChannels() == 0 || info->GetBlockAlign() == 0 || info->GetBlockAlign() > UINT16_MAX) {
        m_lastError = StringFormat(
            "Cannot write a wave file of %u channels of %u bits: a frame of %u bytes does not "
            "fit its header!(%s)",
            info->GetChannels(), info->GetContainerBits(), info->GetBlockAlign(), path ? path : "");
        return 0;
    }

    // The cue points and labels written here become the metadata chunks built below.
    WriteCuesFromEvents(target);
    C_RiffFile riff;
    if (!AddChunks(riff, target, size, std::move(writeData))) {
        m_lastError = "Cannot build the metadata chunks!";
        return 0;
    }
    // An open stream is written to as given; otherwise the file is written by path.
    const int result = out ? riff.WriteTo(out, "WAVE") : riff.Write(path, "WAVE");
    if (!result) m_lastError = StringFormat("Cannot write the wave file!(%s)", path ? path : "");
    return result;
}

bool C_WavFile::SavesConverted(uint16_t& bits, uint16_t& containerBits, int& isSigned) const {
    // In the target format when one is asked for; 12-bit chip samples and unsigned 16-bit
    // samples (which a WAV file cannot hold) always go out as 16-bit signed.
    I_WavInfo* info = m_sound->GetWavInfo();
    I_WriteWavParam* param = m_sound->GetWriteParam();
    // With a target format, a conversion is needed only when bits, container bits or sign differ
    // from the sound's.
    if (param && param->HasTargetFormat()) {
        param->GetTargetFormat(&bits, &containerBits, &isSigned);
        return !(info->GetBitsPerSample() == bits && info->GetContainerBits() == containerBits &&
                 info->IsSigned() == isSigned);
    }
    if (info->GetBitsPerSample() == 12 || (info->GetBitsPerSample() == 16 && !info->IsSigned())) {
        bits = 16;
        containerBits = 16;
        isSigned = 1;
        return true;
    }
    return false;
}

// Returns m_sound, or a new converted sound that the caller must release; returns nullptr, with a
// reason set, when conversion fails.
I_WavData* C_WavFile::SoundToSave() {
    uint16_t bits = 0, containerBits = 0;
    int isSigned = 0;
    if (!SavesConverted(bits, containerBits, isSigned)) return m_sound;
    I_WavData* converted = m_sound->ConvertFormat(bits, containerBits, isSigned, nullptr);
    if (!converted) m_lastError = StringFormat("Cannot convert the sound to %u bits!", bits);
    return converted;
}

bool C_WavFile::AddChunks(C_RiffFile& riff, I_WavData* target, uint32_t size,
                          std::function<bool(std::FILE*)> writeData) {
    S_WaveFormat format;
    target->GetWavInfo()->ToWaveFormat(&format);
    uint8_t record[S_WaveFormat::kSize];
    format.ToBytes(record);
    // The format record is built from the target, so a converted sound writes its own format.
    riff.AddChunk("fmt ", sizeof record)->SetData(record);
    // The samples are written from the sound itself, which outlives the write (see Save).
    if (writeData) riff.AddChunk("data", size)->SetDataWriter(std::move(writeData));
    else riff.AddChunk("data", UsableSize(target))->SetDataView(target->GetSampleData());

    // Adds a chunk of the size the information reports and has it write its bytes; 0 from
    // WriteChunk counts as failure.
    auto addInfoChunk = [&riff](const char* id, auto* info) {
        C_RiffChunk* chunk = riff.AddChunk(id, info->GetChunkSize());
        return info->WriteChunk(chunk) != 0;
    };
    // Once `ok` is false, the short circuit skips the remaining metadata writes. A cue, sampler or
    // label chunk is added only when it has something to hold.
    bool ok = true;
    I_WavDataCueInfo* cues = CueInfoOf(target);
    if (cues && cues->HasCuePoints()) ok = ok && addInfoChunk("cue ", cues);
    I_WavDataSamplerInfo* sampler = SamplerInfoOf(target);
    if (sampler && sampler->HasLoops()) ok = ok && addInfoChunk("smpl", sampler);
    I_WavDataListInfo* list = ListInfoOf(target);
    if (list && list->GetLabelCount() > 0) ok = ok && addInfoChunk("LIST", list);
    if (I_WavDataExtraChunkInfo* extra = ExtraInfoOf(target)) {
        for (int i = 0; i < extra->GetCount(); ++i) {
            I_WavDataExtraChunk* chunk = extra->GetAt(i);
            const uint8_t* bytes = nullptr;
            const uint32_t length = chunk->GetData(&bytes);
            // Extra chunks with no bytes are left out.
            if (length > 0 && bytes) riff.AddChunk(chunk->GetChunkId(), length)->SetData(bytes);
        }
    }
    return ok;
}
