// C_ClpFile and its modes: speech coded by the CLP codec (ClpCodec.h) in the MPM container
// (MpmFormatBase.h), as the chips play it.
//
//   "WCP1" id 22 mode 1   "WCP2" id 23 mode 2   "WCP3" id 16 mode 3
//
// Header as the 8-bit PCM container's, except offset 10 (coding code) = the mode, offsets 36 and
// 46 = 16 (16-bit signed words) and offset 60 (stream coding) = 6. The decoded-back and source
// words are 16-bit signed samples; the decoded-back words lag the source by the codec's 30 samples.
//
// Coded stream: 16-bit little-endian words. Each audio segment (extended to whole frames of 192
// samples where the sound is long enough, the last one padded with a ramp to 0) is coded on its
// own and written as chip frames (VcdFrameConverters.h) with its event marks; between segments
// pause words {bit 15 set, bits 10-12 kind (1 = event, a value word follows), bits 0-9 length
// 1..1024 with 1024 as 0}, and the value word {bits 0-7 main, 8-13 sub}. The stream ends with the
// container's end byte 0.
//
//   C_Clp2File file;                 // or C_WavFileFormat::SaveAs(sound, RT_CLP2, path)
//   file.AttachWavData(sound);
//   file.Save("speech.wcp");         // 0 and GetLastError() when it fails
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/formats/PcmContainerFiles.h"

class C_ClpFile : public C_Pc8File {
public:
    // mode: the CLP mode 1..3; any other value is used as 3.
    C_ClpFile(int formatId, const char* tag, int mode);

    // The container's segment writer; false with GetLastError() when a run could not be coded.
    bool WriteData() override;
    void BuildHeader(S_MpmHeader& h) override;
    // Codes the segment through a frame file (EncodeToFrameFile, DecodeFrameFile, ConvertFrames);
    // a long run that CodesInPieces is coded and decoded back by the CLP coder in bounded pieces
    // instead of the first two steps.
    void EncodeSegment(uint32_t first, uint32_t length, bool last) override;
    // Pause words of at most 1024 samples; an event's last word has kind 1 and a value word.
    void WriteMarker(uint8_t type, uint16_t length, int event) override;

    // ---- the frame-file road; each answers nonzero on success ----
    virtual int EncodeToFrameFile(const int16_t* samples, uint32_t count, int mode, const char* path);
    // Decodes into at most *count samples; *count becomes the number decoded.
    virtual int DecodeFrameFile(const char* path, int mode, int16_t* samples, uint32_t* count);
    virtual int ConvertFrames(const char* framePath, const char* outPath, int mode, uint32_t start, uint32_t count,
                              const S_McmdEntry* events, int eventCount);

    // The mode used for coding: the constructor's, 3 when it was outside 1..3.
    int Mode() const { return m_mode >= 1 && m_mode <= 3 ? m_mode : 3; }
    // Samples added to the last run coded.
    uint16_t PaddingCount() const { return m_padding; }

    // The run followed by the samples that bring it to whole frames: falling linearly from the
    // last sample to 0 (truncated toward zero).
    static std::vector<int16_t> PadToFrames(const int16_t* samples, uint32_t count, uint32_t frame);

protected:
    // The frame length of the segment about to be coded; 0 when it cannot be had (the segment and
    // the save fail).
    virtual uint32_t SegmentFrameLength() { return m_frameLength; }
    // True when a long run may be coded by this codec's own coder in bounded pieces rather than
    // through the frame-file road; false for writers whose frames come from another coder.
    virtual bool CodesInPieces() const { return true; }
    // Codes a run into the frame file and decodes it back into the decoded-back words, the run
    // whole through the frame-file road, or in pieces of whole frames by the CLP coder itself
    // (the same frames); false (the save failed) when a step failed.
    virtual bool CodeWhole(uint32_t first, uint32_t length, uint32_t frame, int mode, const std::string& path);
    bool CodeInPieces(uint32_t first, uint32_t length, int mode, const std::string& path);
    // Marks the save as failed (the first reason is kept).
    void FailRun(const std::string& reason);

    int m_mode;
    uint32_t m_frameLength = 192;
    uint16_t m_padding = 0;
    uint32_t m_segmentCount = 0;  // samples of the segment being coded, before padding
    bool m_runFailed = false;
};

class C_Clp1File : public C_ClpFile {
public:
    C_Clp1File() : C_ClpFile(22, "WCP1", 1) {}
};

class C_Clp2File : public C_ClpFile {
public:
    C_Clp2File() : C_ClpFile(23, "WCP2", 2) {}
};

class C_Clp3File : public C_ClpFile {
public:
    C_Clp3File() : C_ClpFile(16, "WCP3", 3) {}
};
