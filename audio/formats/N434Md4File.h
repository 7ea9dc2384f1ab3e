// C_N434Md4File ("W74D", id 53) and C_N434NM4File ("W74N", id 56): speech for the N434 chips in
// the MPM container (MpmFile.h), the coded stream a run of 16-bit command words:
//
//   codec frame     0x0200 | (step + 1), the tap word, then code-word pairs of 5 samples each
//                   (N434EncDec.h); an event command goes before the first pair that starts at
//                   or after the event (never between a frame's header and its first pair)
//   event command   0x0227, data | 0x0300, code word; with PWM events (method 2) the PWM words
//                   led by 0x0222 (kind 0) or 0x0224 (kind 1)
//   pause           [event command, 0x0000, 0x0000]; for 5 samples and more 0x0237, two
//                   words for every whole 5 samples, 0x0000 (the samples left over, when an
//                   event cut the silence off the grid, go into the next pause); before the
//                   first codec frame, once, 0x0201, 0x0001, 0x0000 ahead of it
//   end             0x023F
//
// Audio is cut on a 5-sample grid: an audio segment's end is raised to a multiple of 5 (the last
// sample repeated), a silence's end lowered (the cut samples take the silence's value). Silences
// go out in pieces of at most 1275 samples. Coded runs add nothing to the decoded-back words: such
// files open with the sound their word stream plays (DecodeCodedStream); the source flag gives the
// stored source words. Event methods 1 and 2 only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/formats/CommandWordFile.h"
#include "audio/codecs/md4/N434EncDec.h"

class C_N434Md4File : public C_CommandWordFile {
public:
    explicit C_N434Md4File(const char* tag = "W74D");

    int Save(const char* path) override;
    bool WriteData() override;
    void EncodeSegment(uint32_t first, uint32_t length, bool last) override;
    void WriteMarker(uint8_t type, uint16_t length, int event) override;
    void WriteEndMarker() override { PutWord(0x023F); }
    // Slot 49: the chip codec of one segment.
    virtual std::unique_ptr<C_N434MD4EncDec> CreateChipCodec() { return std::make_unique<C_N434MD4EncDec>(8); }

protected:
    // The event command or PWM words of entry `event`.
    void WriteEvent(int event);

    // Reads the word stream as the chip plays it: a frame's header and tap words, then code pairs
    // of five samples each (v = step x code + (d >> 1) x 128, d = tap1 s1 + tap2 s2 on the high
    // bytes of the two outputs before) up to the next command or frame; a silence word 0x0237 n
    // stands for n words of 2.5 samples at the midpoint; event and PWM commands play nothing,
    // nor do the zero words of pauses and the lead-in before the first frame. The first code of
    // a frame holds only the low nibble of its companded first sample: of the sixteen values
    // with that nibble the one whose frame plays on most quietly and smoothly is taken.
    bool DecodesCodedStream() const override { return true; }
    bool DecodeCodedStream(const std::vector<uint8_t>& coded, size_t limit, std::vector<uint16_t>& words) override;

private:
    // A segment's words as the chip codec coded them: `count` words (0 when it failed, with the
    // codec's reason) and where its frames start.
    struct S_CodedSegment {
        std::vector<uint16_t> words;
        uint32_t count = 0;
        std::vector<uint32_t> frameStarts;
        std::string error;
    };
    // One step of a batch: a pause, or an audio segment coded with the batch.
    struct S_Step {
        uint32_t first = 0, length = 0;
        int segment = -1;     // the batch's segment, or -1 for a pause
        uint16_t before = 0;  // the word before a segment (the last one written)
    };
    // The pauses and audio segments written together; `position` runs ahead of m_position as the
    // writing will move it, `words` counts the segments' words.
    struct S_Batch {
        std::vector<S_Step> steps;
        std::vector<std::vector<uint16_t>> segments;
        uint64_t words = 0;
        uint32_t position = 0;
        uint16_t lastWord = 0;
    };
    // Clears what a write leaves behind; for each record the lowest chip word it or one after it
    // can touch.
    std::vector<uint32_t> StartWriting();
    // Adds a record's pause or audio segment to the batch; `keep` bounds the chip words kept.
    void AddToBatch(const S_SegmentRecord& record, uint32_t keep, S_Batch& batch);
    // Codes the batch's segments side by side, then writes its steps in order and empties it.
    std::vector<S_CodedSegment> CodeBatch(const S_Batch& batch);
    void WriteBatch(S_Batch& batch);
    // `before`: the word written before the segment.
    static S_CodedSegment CodeSegment(C_N434MD4EncDec& codec, const uint16_t* words, uint32_t length, uint16_t before);
    // Writes a coded segment of the chip's words [first, first + length), with the events that
    // fall in it; `lastWord` is the segment's last word.
    void WriteSegment(uint32_t first, uint32_t length, const S_CodedSegment& coded, uint16_t lastWord);

    // Keeps the chip's words [from, to) at hand (`to` cut at m_chipSize): those before `from` are
    // let go, the missing ones read from the sound.
    void HoldChip(uint32_t from, uint32_t to);
    uint16_t& Chip(uint32_t k) { return m_chip[k - m_chipBase]; }

    // The samples as coded: the source words on the 5-sample grid, held from m_chipBase on for
    // the segments still to come.
    std::vector<uint16_t> m_chip;
    uint32_t m_chipBase = 0;
    uint32_t m_chipSize = 0;        // the chip's words in all: the sound's, then the padding
    std::vector<uint16_t> m_piece;  // words read from the sound
    size_t m_nextEvent = 0;         // the event cursor of the coded segments
    bool m_headerSeen = false;
    bool m_prefixWritten = false;
    uint32_t m_pauseBehind = 0;  // samples of the pauses so far that their words did not play
};

class C_N434NM4File : public C_N434Md4File {
public:
    C_N434NM4File() : C_N434Md4File("W74N") {}
    std::unique_ptr<C_N434MD4EncDec> CreateChipCodec() override { return std::make_unique<C_N434NM4EncDec>(8); }
};
