// C_WavFile: one audio file on disk together with the sound it holds, and the base class of
// every compressed-format file class (they override the load, sample-load, save and destructor
// slots and add slots after the last one).
//
// This class itself reads RIFF WAVE files (PCM up to 16 bits, Microsoft ADPCM and IMA ADPCM,
// decoded to 16-bit PCM) and writes PCM WAVE files with "fmt ", "data", "cue ", "smpl", "LIST"
// and the extra chunks the sound keeps (the LED/PWM chunks "WIOD", "VXLW", "MIOW", "VXLI").
// User events travel as cue points labelled "(main,sub)", silence regions as cue points
// labelled "SILENCE" with an "ltxt" length. Enciphered inputs ("WENC" containers) are
// deciphered into a private temporary file first, removed on reload and on destruction.
// 12-bit PCM is read as this system's own files keep it, in the low bits of 16-bit words and
// sign-extended; a file whose words are no such samples (some word's top bits no sign extension
// of bit 11: samples left-justified, as editors write 12-bit WAVs, or any other word past bit 11)
// is read as the 16-bit values it holds, as outside readers read it. A sample rate of 0 is refused.
//
//   C_WavFile* file = new C_WavFile;                  // one implicit reference
//   if (file->OpenWithData(path, 0)) {
//       I_WavData* sound = file->GetWavData();          // samples, format, events, regions
//       ...
//       file->Save(outPath);
//   }
//   file->Release();
//
// Loading is two steps: Load reads the chunk directory, checks the format and reads the
// metadata; LoadData reads the samples and turns cue labels into events and regions. A format
// chunk the class cannot read raises C_WavFormatError from Load (shown in a message box
// instead when the object has an owner window); other failures answer 0 and leave a text in
// GetLastError.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "audio/model/AdpcmWavReaders.h"
#include "audio/model/VoiceFilters.h"
#include "audio/model/WavData.h"
#include "common/CUTime.h"
#include "platform/MessageTarget.h"
#include "platform/OpenedFile.h"
#include "platform/TempFile.h"

class C_CueFormatConverter;
class C_RiffFile;

// A WAV written to a pipe (a speech synthesiser's --stdout, say) cannot go back to fill in its
// sizes once the samples are known: its writer leaves a placeholder in the "data" chunk's size
// (0x7FFFF000 or 0xFFFFFFFF), which then runs past the end of the file. Such a file is refused as
// any other whose data runs past its end; for a placeholder size this gives the sentence that
// says so and how to rewrite the file, "" for any other size.
std::string StreamedWavHint(uint32_t dataSize);

// What a reader says of a file whose 12-bit samples fit both readings (C_WavFile::
// BothTwelveBitReadingsFit): "<file>: its 12-bit samples fit two readings; ...".
std::string TwelveBitReadingWarning(const std::string& file);

// A WAVE format chunk this reader cannot serve; the text names the problem and the path.
class C_WavFormatError : public std::runtime_error {
public:
    explicit C_WavFormatError(const std::string& text) : std::runtime_error(text) {}
};

class I_WavFileInfo {
public:
    virtual void AddRef() = 0;
    virtual int Release() = 0;
    virtual const char* GetPath() = 0;
    virtual I_CUTime* GetFileTime() = 0;
    virtual int GetFileSize() = 0;
    virtual int GetFormatId() = 0;
    virtual int GetCodecKind() = 0;
    virtual I_WavInfo* GetWavInfo() = 0;

protected:
    ~I_WavFileInfo() = default;
};

class I_WavFile : public I_WavFileInfo {
public:
    virtual void AttachWavData(I_WavData* sound) = 0;
    virtual I_WavData* DetachWavData() = 0;
    virtual I_WavData* GetWavData() = 0;
    virtual uint8_t* GetSampleData() = 0;
    virtual int CopyWavDataFrom(I_WavData* sound) = 0;
    virtual void SetFormatFrom(I_WavInfo* info) = 0;
    virtual int SetFormat(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t containerBits, int isSigned) = 0;
    virtual uint8_t* SetData(const uint8_t* bytes, uint32_t length) = 0;
    virtual I_WriteWavParam* GetWriteParam() = 0;
    virtual int SaveAs(E_ResType formatId, const char* path) = 0;
    virtual int GetInfo(int kind, void** out) = 0;
    virtual void CopyWriteParamFrom(I_WavData* sound) = 0;
    virtual void RunNscStep(int16_t* samples, I_WavInfo* info) = 0;
    virtual ~I_WavFile() = default;
    virtual uint32_t GetDataOffset() = 0;
    virtual int Load(const char* path, int setFormat, void* info) = 0;
    virtual int LoadData(int loadArgument) = 0;
    virtual int Save(const char* path) = 0;
    virtual void RunNveStep(int16_t* samples, int count, int is12Bit) = 0;
};

class C_WavFile : public I_WavFile {
public:
    // Format id after a WAV load with format setting (the registry's plain-WAV id).
    static constexpr int kWavFormatId = 2;
    // Codec kinds after a WAV load.
    static constexpr int kCodecMsAdpcm = 3;
    static constexpr int kCodecImaAdpcm = 6;
    // Labels a single label may yield at most.
    static constexpr int kMaxLabelPairs = 256;
    // Prefix of the deciphered copy of an enciphered input.
    static constexpr const char* kTempPrefix = "xxx";

    C_WavFile();
    ~C_WavFile() override;
    C_WavFile(const C_WavFile&) = delete;
    C_WavFile& operator=(const C_WavFile&) = delete;

    // ---- slots 0 to 26 ----
    void AddRef() override { ++m_refCount; }
    // Deletes the object when no extra reference is left (answers 0), else drops one and
    // answers how many are left.
    int Release() override;
    const char* GetPath() override { return m_path.c_str(); }
    I_CUTime* GetFileTime() override { return &m_fileTime; }
    int GetFileSize() override { return m_fileSize; }
    int GetFormatId() override { return m_formatId; }
    int GetCodecKind() override { return m_codecKind; }
    // The sound's format record; null without a sound.
    I_WavInfo* GetWavInfo() override;
    // Borrows the sound (never released here); an owned sound is released first.
    void AttachWavData(I_WavData* sound) override;
    // Gives back and forgets a borrowed sound; null when the sound is owned or absent.
    I_WavData* DetachWavData() override;
    // The sound, created empty (and owned) when there is none.
    I_WavData* GetWavData() override;
    uint8_t* GetSampleData() override;
    int CopyWavDataFrom(I_WavData* sound) override;
    void SetFormatFrom(I_WavInfo* info) override;
    // Keeps the sound's data size; answers 1.
    int SetFormat(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t containerBits, int isSigned) override;
    uint8_t* SetData(const uint8_t* bytes, uint32_t length) override;
    I_WriteWavParam* GetWriteParam() override;
    // The sound written in the format of the id (C_WavData::SaveAs); 0 without a sound.
    int SaveAs(E_ResType formatId, const char* path) override;
    // The sound's metadata object of a kind (1 cue, 2 text, 3 sampler, 4 LIST, 5 extra chunks).
    int GetInfo(int kind, void** out) override;
    void CopyWriteParamFrom(I_WavData* sound) override;
    // The noise filter over samples of the given format, when the write parameters enable it.
    void RunNscStep(int16_t* samples, I_WavInfo* info) override;
    uint32_t GetDataOffset() override { return m_dataOffset; }
    // Reads the chunk directory and the format; with setFormat also the sound's format and
    // metadata. `info` is for the format classes; the WAV reader ignores it.
    int Load(const char* path, int setFormat, void* info) override;
    // Reads the samples (decoding ADPCM) and builds events and silence regions from the cues.
    int LoadData(int loadArgument) override;
    // Writes the sound as a PCM WAVE file with its cues, labels, loops and extra chunks.
    int Save(const char* path) override;
    // The voice effect over samples, when the write parameters choose a mode; the three level
    // ratios become the write parameters' gains.
    void RunNveStep(int16_t* samples, int count, int is12Bit) override;

    // ---- used by the format registry, the converter and the format classes ----
    // Creates an empty owned sound when there is none; answers 1.
    int EnsureWavData();
    // Load of a file already open: every read of the load and of the Open... forms below (the
    // cipher probe, the chunks, the file's time and size, the samples) goes to that one file,
    // which the object keeps while the samples may still be read from it (see GetOpenedFile). The
    // path forms open the file and go this way.
    int LoadFrom(platform::OpenedFilePtr file, int setFormat);
    // Load without format setting, then StampFileInfo.
    int LoadHeader(const char* path, void* info);
    // Save with the data chunk's `size` bytes put into the file by `writeData` as the file is
    // written, in place of the sound's samples: the file Save writes when the sound holds those
    // bytes (the sound gives the format and the metadata and needs no samples). 0 when Save
    // would first convert the sound, or when `writeData` fails or writes any other number of
    // bytes; the file at path changes only when the whole file was written.
    int SaveStreamed(const char* path, uint32_t size, std::function<bool(std::FILE*)> writeData);
    // The same file written into `out` from its position on, in order, for a caller that writes
    // over a file of its own in place (a failure leaves `out` partly written: the caller drops it).
    int SaveStreamedTo(std::FILE* out, uint32_t size, std::function<bool(std::FILE*)> writeData);
    // Load with format setting, StampFileInfo, LoadData; answers LoadData's result.
    int OpenWithData(const char* path, int loadArgument);
    int OpenWithData(platform::OpenedFilePtr file, int loadArgument);
    // OpenWithData without reading PCM samples: the format, data size, events and silence
    // regions, and the same refusals (a data chunk running past the end of the file among
    // them). ADPCM samples are decoded, since only that gives their size.
    int OpenWithEvents(const char* path);
    int OpenWithEvents(platform::OpenedFilePtr file);
    // OpenWithData for a tool that writes the sound elsewhere and would rather not hold it: PCM
    // samples stay in the file (C_SamplesOnFile) until something asks for the block; the file
    // is held open till then. Other kinds are read as OpenWithData reads them.
    int OpenLeavingSamples(const char* path);
    int OpenLeavingSamples(platform::OpenedFilePtr file);
    // The file the last load read (the deciphered copy when there is one), while the samples
    // may still be read from it: after Load, OpenWithEvents and OpenLeavingSamples; null after
    // LoadData, OpenWithData and LoadHeader, which are done with it.
    const platform::OpenedFilePtr& GetOpenedFile() const { return m_file; }
    // Records the path actually read (the deciphered copy when there is one), its last-write
    // time and its size (-1 when it cannot be opened); answers the size.
    int StampFileInfo(const char* path);
    // Reads exactly count bytes from the start of a file, with the position after them and the
    // file's size; 0 when fewer are there.
    static int ReadHeaderBytes(const char* path, void* buffer, uint32_t count, int64_t* fileSize, int64_t* position);
    // Decodes the ADPCM sample data of the open file into the sound as 16-bit PCM.
    int DecodeAdpcmData(std::FILE* file);

    // "(main,sub)" anywhere in the first 255 characters of a label; 1 with both values.
    static int ParseEventLabel(const char* label, int* mainIndex, int* subIndex);
    // One pair from a label in event form, else the pairs of the strings the cue-label rules
    // rewrite it into (at most kMaxLabelPairs); 1 when at least one pair was found. Without
    // rules the process's rules from "CueFormatRegex.ini" are used.
    static int ParseEventLabels(const char* label, int* mainIndices, int* subIndices, int* count,
                                C_CueFormatConverter* rules = nullptr);
    // "SILENCE" with blanks around it, in any letter case.
    static int IsSilenceLabel(const char* label);

    platform::WindowHandle GetOwnerWindow() const { return m_ownerWindow; }
    // With an owner window, a format the reader cannot serve shows a message box on it instead
    // of raising C_WavFormatError.
    void SetOwnerWindow(platform::WindowHandle owner) { m_ownerWindow = owner; }
    uint16_t GetFormatTag() const { return m_formatTag; }
    uint32_t GetFmtOffset() const { return m_fmtOffset; }
    // Why the last load, sample load or save failed; empty after success.
    const std::string& GetLastError() const { return m_lastError; }
    // The last load read 12-bit PCM whose words, not all zero, fit both readings: in the low bits
    // (this system's, taken) and left-justified (other programs'), which plays 24 dB quieter.
    // Readers say so with TwelveBitReadingWarning.
    bool BothTwelveBitReadingsFit() const { return m_bothTwelveBitReadings; }

protected:
    I_WavData* Sound() const { return m_sound; }
    // Reads `size` sample bytes from the file position into a new block of the sound, without
    // zeroing it first; null when it cannot be had or read (the sound then holds silence).
    static uint8_t* ReadSampleBlock(I_WavData* sound, std::FILE* file, uint32_t size);
    // Fails the current load with a format error: a message box on the owner window (answers
    // 0), else the exception.
    int RaiseFormatError(const std::string& message);

    C_NSCMgr* m_nsc;
    C_NVEMgr* m_nve;
    platform::WindowHandle m_ownerWindow = nullptr;
    int m_formatId = 0;
    int m_codecKind = 0;
    bool m_bothTwelveBitReadings = false;
    uint16_t m_formatTag = 0;
    std::string m_path;
    std::optional<platform::TempFile> m_tempFile;
    platform::OpenedFilePtr m_file;
    uint32_t m_fmtOffset = 0;
    uint32_t m_dataOffset = 0;
    // The ADPCM format extension as the last load read it.
    C_WavFileCodecInfo m_codecInfo;
    std::string m_lastError;

private:
    int DecipherInput();
    // Load's road: `path` is the name the file is known by (null file: it could not be opened).
    int LoadFrom(platform::OpenedFilePtr file, int setFormat, const char* path);
    // The file the load read, opened by m_path when a format class's load read it by name.
    const platform::OpenedFilePtr& LoadedFile();
    // StampFileInfo of the file the load read (by path when it was read by a format class).
    void StampLoaded(const char* path);
    // The steps of OpenWithData, OpenWithEvents and OpenLeavingSamples after the load.
    int LoadedWithData(int loadArgument);
    int LoadedWithEvents();
    int LeaveSamplesOnFile();
    void ReleaseOwnedSound();
    // Sets the last error to the message followed by "(path)"; answers 0.
    int Fail(const std::string& message);
    // Fail for a "data" chunk that runs past the end of the file, with StreamedWavHint's sentence.
    int FailDataPastEnd();
    // RaiseFormatError with the message followed by "(path)".
    int FailFormat(const std::string& message);
    // The "fmt " and "data" chunks (and the ADPCM extension) of a load: format tag, offsets and
    // codec information set; 0 with the error when the format cannot be read.
    int ReadFormatChunk(C_RiffFile& riff, S_WaveFormat& format, uint32_t& dataSize);
    // The sound's cue, sampler, list and extra chunk information from the file's chunks.
    int ReadMetadataChunks(C_RiffFile& riff);
    void ClearMetadata();
    // Cue labels -> events and regions of the sound.
    void BuildEventsFromCues();
    // Events and regions of the sound -> cue points and labels of `target`.
    void WriteCuesFromEvents(I_WavData* target);
    // Whether Save converts the sound first, and to what.
    bool SavesConverted(uint16_t& bits, uint16_t& containerBits, int& isSigned) const;
    // The sound in the format it is saved in: the sound itself or a converted copy the caller
    // releases; null (with the error) when the conversion fails.
    I_WavData* SoundToSave();
    // Save, with the data chunk made by `writeData` (of `size` bytes) when it is set.
    int SaveWave(const char* path, uint32_t size, std::function<bool(std::FILE*)> writeData);
    // SaveStreamed into `out` when it is set, else into a file at path.
    int SaveStreamedInto(const char* path, std::FILE* out, uint32_t size, std::function<bool(std::FILE*)> writeData);
    // The same into `out` in place of a file at path when `out` is set (path names it in messages).
    int SaveWave(const char* path, std::FILE* out, uint32_t size, std::function<bool(std::FILE*)> writeData);
    // The format, data and metadata chunks of `target` (the data chunk made by `writeData` when
    // set); false when a metadata chunk fails.
    bool AddChunks(C_RiffFile& riff, I_WavData* target, uint32_t size, std::function<bool(std::FILE*)> writeData);

    I_WavData* m_sound = nullptr;
    bool m_borrowed = false;
    C_WavData* m_ownedSound = nullptr;
    int m_refCount = 0;
    C_CUTime m_fileTime;
    int m_fileSize = 0;
};
