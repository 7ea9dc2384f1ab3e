// The W374 and N434H command-word files: 16-bit little-endian command words in the MPM container
// (MpmFile.h). All report format id 6 after Load.
//
//   "W74M" C_W374MpmFile   id 43  free-frame MDPCM units as code-pair words
//   "W74P" C_W374PcmFile   id 44  one word per sample (sample >> 3)
//   "W74R" C_W374PcrFile   id 49  as "W74P", led by 0x0208, framed commands
//   "N34P" C_N434HPcmFile  id 57  as "W74P" with the N434 command set; drops the first event command
//   "N34R" C_N434HPcrFile  id 58  as "N34P", led by 0x023F, framed commands
//
// W374 words: 0x0210 | ((step + 2) & 15) selects a step; (c0 & 31) | (c1 & 31) << 5 carries two
// 5-bit codes; 0x0201, n is a silence; 0x0202, data, code word an event; 0x0202 / 0x0204 lead
// PWM words; 0x0208 ends. N434: 0x0227 events, 0x0237 silences, 0x023F ends. Event code words
// are in CommandWordFile.h.
//
//   stream           pause of r samples                             end
//   W74M  [0x0212 0 once] [event 0] [0x0201 (r-1)>>1 if r>2] 0       0 0x0208
//   W74P  [0x0100 first] [event last] [0x0201 r-1] last              last last 0x0208
//   W74R  as W74P with 0x0201 r-1 0x0201                             0x0202 0 0x0100 0x0202 last x3 0x0208
//   N34P  [0x0100 first] [event last] [0x0237 r last]                last last 0x023F
//   N34R  [0x0100 first] [event last] [0x0237 r 0x0237 last]         0x0227 0x0300 0 0x0227 last x3 0x023F
#pragma once

#include <cstdint>
#include <vector>

#include "audio/formats/CommandWordFile.h"
#include "audio/codecs/mdpcm/FreeFrameMdpcm.h"

class C_W374MpmFile : public C_CommandWordFile {
public:
    explicit C_W374MpmFile(const char* tag = "W74M");

    void EncodeSegment(uint32_t first, uint32_t length, bool last) override;
    void WriteMarker(uint8_t type, uint16_t length, int event) override;
    void WriteEndMarker() override;

    // ---- slots 49-51 ----
    // Writes entry `key`'s event (code, data) the way the event method asks.
    virtual void CheckConvertFormat(uint8_t code, uint8_t data, uint32_t key);
    virtual void WriteEventCommand(uint8_t code, uint8_t data);
    virtual void WriteEventWords(uint8_t code, uint8_t data, uint32_t key);

protected:
    void ResetStream() override {
        m_stepIndex = kNoStep;
        m_playedAhead = 0;
    }
    void WriteEntryEvent(int event) {
        const S_McmdEntry& e = m_entries[static_cast<size_t>(event)];
        CheckConvertFormat(e.first, e.second, static_cast<uint32_t>(event));
    }
    // The class's once-per-process warning: its flag, text and line.
    virtual void WarnUnexpected();

    static constexpr uint8_t kNoStep = 255;
    uint8_t m_stepIndex = kNoStep;

private:
    // Units [from, to) as step-select and code-pair words; an empty piece is one 0x0000. Answers
    // the samples a player makes of them (two for every word).
    uint32_t WritePiece(const std::vector<uint8_t>& units, size_t from, size_t to);

    C_WNMdpcmCodecFreeFrameSize m_coder;
    // Samples the stream has played beyond the sound so far (negative: behind it): each coded
    // segment's glide back to the midpoint, code pairs filled up with a zero code, silences of
    // an odd length. The next pause gives them back, so the sound after it plays at its own time.
    int64_t m_playedAhead = 0;
};

class C_W374PcmFile : public C_W374MpmFile {
public:
    explicit C_W374PcmFile(const char* tag = "W74P");

    void BuildHeader(S_MpmHeader& h) override;
    void EncodeSegment(uint32_t first, uint32_t length, bool last) override;
    void WriteMarker(uint8_t type, uint16_t length, int event) override;
    void WriteEndMarker() override;

protected:
    void WarnUnexpected() override;
    void ResetStream() override {
        m_lastWord = 256;
        m_dataWritten = false;
        // A word a sample at most, and some for events and the end: the stream is not moved as it grows.
        m_stream.reserve(2 * (size_t{m_count} + m_count / 64 + 4096));
    }
    // Whether an event takes part in the PCM stream (W74R writes fewer).
    virtual bool KeepsEvent(const S_McmdEntry&) const { return true; }
    // The silence words of r samples after the leading word and any event.
    virtual void WriteSilenceWords(uint16_t r);
    // The words of a pause before any sample word: 0x0100 and the samples it stands for.
    virtual uint16_t WriteLeadIn(uint16_t r);
    void WriteLastWords(int count) {
        for (int i = 0; i < count; ++i) PutWord(m_lastWord);
    }

    uint16_t m_lastWord = 256;
    bool m_dataWritten = false;
};

class C_W374PcrFile : public C_W374PcmFile {
public:
    C_W374PcrFile() : C_W374PcmFile("W74R") {}

    bool WriteData() override;
    void WriteEndMarker() override;
    void WriteEventCommand(uint8_t code, uint8_t data) override;

protected:
    bool KeepsEvent(const S_McmdEntry& e) const override { return e.first < 16 || e.first >= 128; }
    void WriteSilenceWords(uint16_t r) override;
    void WarnUnexpected() override;
};

class C_N434HPcmFile : public C_W374PcmFile {
public:
    explicit C_N434HPcmFile(const char* tag = "N34P");

    void WriteEndMarker() override;
    void WriteEventCommand(uint8_t code, uint8_t data) override;
    void WriteEventWords(uint8_t code, uint8_t data, uint32_t key) override;

protected:
    void ResetStream() override {
        C_W374PcmFile::ResetStream();
        m_skipNextEvent = true;
    }
    void WriteSilenceWords(uint16_t r) override;
    uint16_t WriteLeadIn(uint16_t r) override;
    void WarnUnexpected() override;
    // The 0x0227 command; N34R closes it with a second 0x0227.
    void PutN434Command(uint8_t code, uint8_t data, bool framed);

    bool m_skipNextEvent = true;
};

class C_N434HPcrFile : public C_N434HPcmFile {
public:
    C_N434HPcrFile() : C_N434HPcmFile("N34R") {}

    bool WriteData() override;
    void WriteEndMarker() override;
    void CheckConvertFormat(uint8_t code, uint8_t data, uint32_t key) override;

protected:
    void ResetStream() override {
        C_N434HPcmFile::ResetStream();
        m_pauseLeadWritten = false;
    }
    void WriteSilenceWords(uint16_t r) override;
    uint16_t WriteLeadIn(uint16_t r) override;

    bool m_pauseLeadWritten = false;
};
