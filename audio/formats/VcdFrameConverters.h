// C_VcdToClpFrame and C_VcdToMclpFrame: rewrite a codec's frame file into the stream a chip plays,
// with the sound's event marks placed between the frames. All words little-endian.
//
// Chip CLP frame (from a CLP frame file of 8 + 6 x mode bytes per frame, ClpCodec.h):
//
//   h0  bits 0-4 subframe-2 lag delta (w2 bits 8-12), 5-9 subframe-1 lag delta (w0 bits 10-14),
//       10-12 mark words that follow, 13-14 mode, 15 = 0
//   h1  w1 (LSF indexes 1 and 2)
//   h2  bits 0-7 LSF index 3 (w2 bits 0-7), 8-15 subframe-0 lag code bits 0-7 (w0 bits 1-8)
//   h3  bit 0 subframe-0 lag code bit 8 (w0 bit 9), bits 1-15 the pitch gains (w3 bits 0-14)
//   mode x 3 stage words as in the frame file
//   mark words: bits 0-7 main index, 8-13 sub index, 14-15 subframe slot
//               min((position - frame start + 32) / 64, 2)
//
// A frame takes the events in [start - 32, start + 159] (from start when start <= 32; to start +
// 191 for the last frame), at most 7.
//
// MCLP stream (from a kit frame file {u16 frame bytes, u16 samples per frame, frames}): the frames
// unchanged, each preceded, when events fall in it, by a mark block {count x 16 + 3; per mark
// {position scaled to 0-255, main, sub}; a 0 byte when the count is even}, at most 15 marks.
//
//   C_VcdToClpFrame converter;
//   converter.ConvertFile("frames.vcd", "chip.clp", 2, 0, entries.data(), entries.size());
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "audio/codecs/events/EventEntries.h"

class C_VcdToClpFrame {
public:
    virtual ~C_VcdToClpFrame() = default;

    // Converts an open frame file into the open output: 1, or 0 on a read error that is not the
    // end of the file or a short write (the output then holds what was written).
    virtual int ConvertStream(std::FILE* frames, std::FILE* out, int mode, uint32_t start, const S_McmdEntry* events,
                              int eventCount);

    // Opens the output ("wb") and runs OpenAndConvert; 0 when a file cannot be opened.
    int ConvertFile(const char* framePath, const char* outPath, int mode, uint32_t start, const S_McmdEntry* events,
                    int eventCount);
    // Opens the frame file ("rb") and runs ConvertStream into `out`.
    int OpenAndConvert(const char* framePath, std::FILE* out, int mode, uint32_t start, const S_McmdEntry* events,
                       int eventCount);

    // The mark word of an event in a frame starting at `start`.
    static uint16_t MarkWord(const S_McmdEntry& event, uint32_t start);

private:
    int WriteFrame(std::FILE* out, const uint8_t* record, int mode, uint32_t start, bool last,
                   const S_McmdEntry* events, int eventCount);
};

class C_VcdToMclpFrame : public C_VcdToClpFrame {
public:
    // The mode is not used: the frame file says its frame size.
    int ConvertStream(std::FILE* frames, std::FILE* out, int mode, uint32_t start, const S_McmdEntry* events,
                      int eventCount) override;
};

// The position byte of an event in a frame [start, end]: (position - start) / (((end - start) >> 8)
// + 1), so a frame of up to 256 samples keeps every sample.
uint8_t MarkPositionByte(uint32_t position, uint32_t start, uint32_t end);

// A mark block: the head byte, then per event {position byte, first, second}, then a 0 byte when
// padEven is set and the block's length is odd.
std::vector<uint8_t> MarkBlock(uint8_t head, const S_McmdEntry* events, int count, uint32_t start, uint32_t end,
                               bool padEven);
