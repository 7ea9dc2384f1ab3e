// C_MD4SFile ("MD4S", id 51) and C_NM4SFile ("NM4S", id 52): MD4S speech in the MPM container
// (MpmFile.h). The coded stream is a run of byte items:
//
//   item                 code   then
//   pause (+ event)      0x40 (0xC0)  [event data], u16 silent samples
//   uncoded (+ event)    0x20 (0xA0)  first sample companded, [event data], u8 count - 1,
//                                     each further sample companded (at most 256 samples)
//   coded run                         the bytes of C_MD4SEncDec as they come (MD4SEncDec.h); an
//                                     event's records ride inside the run's first frame
//   end                  0
//
// Companded bytes are Compand8 of the 16-bit value (sample - 2048) x 16. Coded runs add nothing
// to the decoded-back words: such files open with the sound their stream plays, read back item
// by item (pauses at the midpoint); the source flag gives the stored source words.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/codecs/events/EventEntries.h"
#include "audio/formats/MdpcmContainerFiles.h"

class C_MD4SFile : public C_MdFamilyFile {
public:
    static const ItemCodes kItemCodes;

    explicit C_MD4SFile(const char* tag = "MD4S");

    // For a run [first, last] and the entry cursor `index` over `count` entries: `end` becomes
    // the position of entry `index` clipped to `last` (or `last` itself past the final entry),
    // and the event of entry index - 1, when it lies inside the run, is reported through
    // eventValue / hasEvent. Answers 0 with no entries, an index past the count, or (for the
    // index just past the final entry) a run that ends before that entry; else 1.
    static int GetEventEntry(const S_McmdEntry* entries, uint32_t count, uint32_t index, uint32_t first, uint32_t last,
                             uint32_t* end, uint16_t* eventValue, int* hasEvent);

    std::unique_ptr<C_MDPCMEncDec> CreateCodec() override;
    // The codec writes its own frames.
    void WriteFrame(const uint8_t*, int, int) override {}
    void WriteRawValues(const std::vector<uint16_t>& values, int event) override;
    void EncodeRun(uint32_t first, uint32_t count, int event) override;

protected:
    bool DecodesCodedStream() const override { return true; }
    bool DecodeCodedStream(const std::vector<uint8_t>& coded, size_t limit, std::vector<uint16_t>& words) override;
};

class C_NM4SFile : public C_MD4SFile {
public:
    C_NM4SFile() : C_MD4SFile("NM4S") {}
};
