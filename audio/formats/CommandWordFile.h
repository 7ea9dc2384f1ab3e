// C_CommandWordFile: what the W374 and N434 container writers share. Their coded stream is a run
// of 16-bit little-endian command words instead of the byte items of the MPM container
// (MpmFile.h); the container around it (header, "MFRM", decoded-back and source words, "MCMD",
// "WSIL") is the same.
//
// Event code words (code = the event's main value):
//
//   code       W374                     N434
//   0-35       0x0100 | table[code]     table[code]
//   218-253    0x0200 | table[253 - code]
//   254        0x0300
//   255        0x0100                   0x0000
//   36-217     no word: the item and the save fail
//
// table[k] lists the nibble pairs (h << 4) | l with h + l = 0, 1, ... 7, h rising within each sum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio/formats/MpmFile.h"
#include "audio/dsp/SilenceRule.h"

class C_CommandWordFile : public C_MpmFile {
public:
    enum class E_WordSet { W374, N434 };

    C_CommandWordFile(const char* tag, int codecValue = 0);

    // The event's command word in a set; none for a code without one.
    static std::optional<uint16_t> EventCodeWord(uint8_t code, E_WordSet set);

    // Applies the silence rule to the sound, then the container's Save.
    int Save(const char* path) override;
    bool WriteData() override;
    // Silences in pieces of at most the largest silence piece, each event on the piece from its
    // position on.
    void WriteEventMark(uint32_t first, uint32_t length) override;
    // Uncoded segments go through the segment coder like every other.
    void WriteRawSegment(uint32_t first, uint32_t length, bool last) override { EncodeSegment(first, length, last); }

protected:
    // Marks the save as failed with a reason (the first one stays).
    void Fail(const std::string& reason) {
        if (m_itemError.empty()) m_itemError = reason;
    }
    bool Failed() const { return !m_itemError.empty(); }
    // The code word of `code` in `set`, or a failure naming the code.
    bool PutCodeWord(uint8_t code, E_WordSet set);
    // The PWM words of a method-2 entry: A (wordA0 for kind 0, wordA1 for kind 1), B with the
    // pair's flags and the data (complemented for kind 0), and C with the code when B's bit 9 is
    // set (N434 marks kind 0's C with 0x0100).
    void PutPwmWords(uint8_t code, uint8_t data, uint32_t key, uint16_t wordA0, uint16_t wordA1, E_WordSet set);
    // The "unexpected convert format" warning, once per process for each `shown` flag.
    void WarnUnexpectedMethod(bool& shown, const char* format, const char* source, int line);
    // The stream state a new save starts from.
    virtual void ResetStream() {}

    uint32_t m_maxSilencePiece = 2048;
    std::string m_itemError;
};
