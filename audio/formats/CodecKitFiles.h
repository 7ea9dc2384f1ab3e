// The CLP-family files coded by outside codec kits (interfaces/CodecKitExports.h), loaded from the
// library's module folder for every call and freed after it:
//
//   class        id  tag     kit           frame size            max pause
//   C_MclpFile   27  "WMCP"  Mcpkit        kit's, per codec mode  4095
//   C_MvclpFile  46  "WMVP"  Mvpkit        kit's, per codec mode  4095
//   C_WlpcFile   29  "WLPC"  Wlpckit       kit's, asked once      4095
//   C_SbdFile    28  "WSBD"  Sbkit         1024                   4095
//   C_EsbFile    37  "WESB"  Esbkit        128                    4095
//
// The container is the CLP file's (ClpFile.h) with coding code 3; loading needs no kit. The coded
// stream holds the kit's frames (MCLP: VcdFrameConverters.h; WLPC, SBD, ESB: the frames as the kit
// wrote them, after SBD's 6-byte codec header {u16 bit rate, u16 13, u16 flag}; ESB's bytes are
// swapped in pairs), and between them:
//
//   pause mark    u16 (length << 4) | 1, length 1..4095 (longer pauses take several marks)
//   event record  0x13, pending length - 1, value high byte, (value low byte >> 2) & 0x3F
//   mark block    WLPC ((n - 1) << 4) | 3, SBD 0x90 | (n - 1), then n (1..3) entries {position in
//                 the frame scaled to 0-255, main, sub}; SBD and ESB add a 0 byte when n is even
//   end word      0xFFFF
//
// An event mark becomes a pending event written by the next mark (or at the end of the stream);
// its place is one sample before the end of its pause.
//
// Codec option (write parameters): MCLP/MVCLP codec mode 1 when it is 1, else 0; WLPC its low
// byte; SBD bit rate = low 16 bits and flag = bit 16 (0: 16000 and 0); ESB bit rate = low 16 bits
// x 100, parameter = bits 16-30, flag = bit 31 (0: 16000, 0, 0).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "audio/formats/ClpFile.h"

class C_MclpFile : public C_ClpFile {
public:
    C_MclpFile() : C_MclpFile(27, "WMCP") {}
    C_MclpFile(int formatId, const char* tag);

    int Save(const char* path) override;
    void WriteMarker(uint8_t type, uint16_t length, int event) override;
    void WriteEndMarker() override;
    int EncodeToFrameFile(const int16_t* samples, uint32_t count, int mode, const char* path) override;
    int DecodeFrameFile(const char* path, int mode, int16_t* samples, uint32_t* count) override;
    int ConvertFrames(const char* framePath, const char* outPath, int mode, uint32_t start, uint32_t count,
                      const S_McmdEntry* events, int eventCount) override;
    // Samples per coded frame; 0 when the kit or its procedure is missing (a box was shown).
    virtual uint32_t GetFrameSize();

    // The codec mode of a codec option: 1 for 1, else 0.
    static int CodecMode(int32_t option) { return option == 1 ? 1 : 0; }
    static constexpr uint32_t kMaxPause = 4095;  // the 12 bits of a pause mark

protected:
    uint32_t SegmentFrameLength() override;
    bool CodesInPieces() const override { return false; }
    virtual const char* KitName() const { return "Mcpkit.dll"; }
    virtual const char* KitProc(int which) const;  // 0 GetFrameSize, 1 Encode, 2 Decode
    int32_t CodecOption();
    // The pending event's record, then no event is pending.
    void FlushPendingEvent();

    bool m_pending = false;
    uint16_t m_pendingValue = 0;
    uint16_t m_pendingLength = 0;
    std::string m_savePath;
};

class C_MvclpFile : public C_MclpFile {
public:
    C_MvclpFile() : C_MclpFile(46, "WMVP") {}

protected:
    const char* KitName() const override { return "Mvpkit.dll"; }
    const char* KitProc(int which) const override;
};

class C_WlpcFile : public C_MclpFile {
public:
    // Asks Wlpckit for its frame size (no box when the kit is missing).
    C_WlpcFile();
    C_WlpcFile(int formatId, const char* tag) : C_MclpFile(formatId, tag) {}

    int EncodeToFrameFile(const int16_t* samples, uint32_t count, int mode, const char* path) override;
    int DecodeFrameFile(const char* path, int mode, int16_t* samples, uint32_t* count) override;
    int ConvertFrames(const char* framePath, const char* outPath, int mode, uint32_t start, uint32_t count,
                      const S_McmdEntry* events, int eventCount) override;
    uint32_t GetFrameSize() override { return m_kitFrameSize; }
    // Copies the kit's frames into the coded run with the mark blocks; nonzero on success.
    virtual int CopyFrames(std::FILE* frames, std::FILE* out, int mode, uint32_t start, uint32_t count,
                           const S_McmdEntry* events, int eventCount);

protected:
    uint32_t m_kitFrameSize = 0;
    std::string m_framePath;
};

class C_SbdFile : public C_WlpcFile {
public:
    C_SbdFile() : C_SbdFile(28, "WSBD") { m_secondTag = "OSBC"; }
    C_SbdFile(int formatId, const char* tag) : C_WlpcFile(formatId, tag) {}

    struct S_BitRate {
        int32_t bitRate;
        int32_t flag;
    };
    static S_BitRate BitRateOf(int32_t option);

    int Save(const char* path) override;
    void EncodeSegment(uint32_t first, uint32_t length, bool last) override;
    void WriteEndMarker() override;
    int EncodeToFrameFile(const int16_t* samples, uint32_t count, int mode, const char* path) override;
    int DecodeFrameFile(const char* path, int mode, int16_t* samples, uint32_t* count) override;
    int CopyFrames(std::FILE* frames, std::FILE* out, int mode, uint32_t start, uint32_t count,
                   const S_McmdEntry* events, int eventCount) override;
    uint32_t GetFrameSize() override { return 1024; }

    // Frame bytes copied into the stream since Save began.
    uint32_t CodedByteCount() const { return m_codedBytes; }

protected:
    // The run goes to the kit's WAV a slice at a time as read from the sound, and the kit's
    // decoded WAV comes back a slice at a time into the decoded-back words: no run-sized block.
    bool CodeWhole(uint32_t first, uint32_t length, uint32_t frame, int mode, const std::string& path) override;
    // Writes `count` samples, given by `slice(done, n)` a slice at a time, as the kit's WAV and
    // has the kit code it into the frame file at `path`; nonzero on success.
    using SliceSource = std::function<const int16_t*(uint32_t done, uint32_t n)>;
    int EncodeThroughWav(uint32_t count, const SliceSource& slice, const char* path);
    // Has the kit decode the frame file at `path` and hands at most `wanted` of its samples to
    // `take` a slice at a time; how many it handed, or -1 (m_wavError may say why) on failure.
    using SliceSink = std::function<void(const int16_t* samples, uint32_t n)>;
    int64_t DecodeThroughWav(const char* path, uint32_t wanted, const SliceSink& take);
    // The decoded samples a run of `padded` samples gives, silence past what the kit's WAV
    // holds: the run's own samples.
    virtual uint32_t DecodedLength(uint32_t padded) const { return std::min(padded, m_segmentCount); }
    virtual const char* GetCodecDllName() const { return "Sbkit.dll"; }
    virtual const char* GetEncodeProcName() const { return "EncodeByBitRate"; }
    virtual const char* GetDecodeProcName() const { return "Decode"; }
    virtual long GetCodecHeaderSize() const { return 20; }
    virtual bool SkipCodecHeader(std::FILE*) { return true; }
    // One frame length in 16-bit words; false when it cannot be read.
    virtual bool ReadFrameLength(std::FILE* lengths, uint32_t& words);
    virtual bool WriteCodecHeader(std::FILE* out);
    virtual bool WriteFrameBytes(std::FILE* out, const uint8_t* bytes, size_t size);
    // The bit rate the option asks for, in bits per second.
    virtual double RequestedBitRate();
    // Calls the kit's encode procedure; its result (negative: failure).
    virtual int32_t CallEncode(void* proc, const char* wavPath, const char* framePath);

    bool m_codecHeaderPending = true;
    uint32_t m_codedBytes = 0;
    std::string m_wavError;  // why the kit's decoded WAV was refused
};

class C_EsbFile : public C_SbdFile {
public:
    C_EsbFile() : C_SbdFile(37, "WESB") {}

    struct S_EsbSetting {
        int32_t bitRate;
        float parameter;
        float flag;
    };
    static S_EsbSetting SettingOf(int32_t option);

    uint32_t GetFrameSize() override { return 128; }

protected:
    // All of the run's whole frames.
    uint32_t DecodedLength(uint32_t padded) const override { return padded; }
    const char* GetCodecDllName() const override { return "Esbkit.dll"; }
    const char* GetEncodeProcName() const override { return "ESB_Encode"; }
    const char* GetDecodeProcName() const override { return "ESB_Decode"; }
    long GetCodecHeaderSize() const override { return 44; }
    bool SkipCodecHeader(std::FILE* lengths) override;
    bool ReadFrameLength(std::FILE* lengths, uint32_t& words) override;
    bool WriteCodecHeader(std::FILE*) override { return true; }
    bool WriteFrameBytes(std::FILE* out, const uint8_t* bytes, size_t size) override;
    double RequestedBitRate() override;
    int32_t CallEncode(void* proc, const char* wavPath, const char* framePath) override;
};
