// APM files ("WAPM", "WAP6", "WNAP"): the 76-byte header and its block descriptors, the
// "WCMD"/"WSIL"/event tables, what Save puts in them, and loading with its range checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ByteFields.h"
#include "OneProcessor.h"
#include "ReplaceChecks.h"
#include "Samples.h"
#include "testkit/SoundBuilder.h"
#include "testkit/SpeechLikeSignal.h"
#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/codecs/adpcm/ADPCMEncDec6Bit.h"
#include "audio/formats/ApmFile.h"
#include "audio/codecs/adpcm/NewADPCMEncDec.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "test_support.h"

using sound_builder::ChipSound;
using sound_builder::SaveWith;
using sound_builder::SoundRef;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using Bytes = std::vector<unsigned char>;

// A tone that is never quiet: no silence is detected in it.
std::vector<uint16_t> Tone(uint32_t count) { return testing_support::Tone12(count, 900, 0.3); }

using testing_support::U16At;
using testing_support::U32At;

// Parses a saved file's header for the checks that follow. A failed parse only records a test
// failure and the test goes on, so the returned header may then not hold the file's values.
C_ApmFile::S_Header HeaderOf(const Bytes& file) {
    C_ApmFile::S_Header h;
    EXPECT_TRUE(C_ApmFile::ParseHeader(file.data(), file.size(), h));
    return h;
}

}  // namespace

TEST(ApmFileLayout, HeaderBytes) {
    C_ApmFile::S_Header h;
    h.tag = "WAPM";
    h.codeWidth = 4;
    h.rate = 8000;
    h.bandwidth = 3400;
    h.totalSize = 0x01020304;
    h.modeWord = 0x0800;
    h.codes = {4, 76, 10};
    h.decoded = {12, 81, 10};
    h.trace = {6, 101, 10};
    h.source = {12, 111, 4};
    h.tablesFlag = 1;
    h.tablesOffset = 119;
    h.silenceThreshold = 1;
    h.minSilence = 64;
    // The expected bytes are little-endian. The rate 8000 (0x1F40) sits at bytes 12-13 as 0x40,
    // 0x1F, and the total size 0x01020304 at bytes 16-19 as 4, 3, 2, 1. Each descriptor from byte
    // 24 takes 10 bytes: a 16-bit width, then a 32-bit offset, then a 32-bit count. For example,
    // codes {4, 76, 10} is 4,0 | 76,0,0,0 | 10,0,0,0.
    const Bytes expected{'W', 'A', 'P', 'M', 0x10, 0x01, 76,   0,    1,  0, 4, 0, 0x40, 0x1F, 0x48, 0x0D,  // 0-15
                         4,   3,   2,   1,   0,    0,    0x00, 0x08,                                       // 16-23
                         4,   0,   76,  0,   0,    0,    10,   0,    0,  0,                                // 24: codes
                         12,  0,   81,  0,   0,    0,    10,   0,    0,  0,         // 34: decoded
                         6,   0,   101, 0,   0,    0,    10,   0,    0,  0,         // 44: trace
                         12,  0,   111, 0,   0,    0,    4,    0,    0,  0,         // 54: source
                         1,   0,   119, 0,   0,    0,    1,    0,    64, 0, 3, 0};  // 64-75
    // BuildHeader must give exactly these 76 bytes, and parsing them must give the fields back.
    const std::vector<uint8_t> built = C_ApmFile::BuildHeader(h);
    EXPECT_EQ(Bytes(built.begin(), built.end()), expected);
    const C_ApmFile::S_Header back = HeaderOf(expected);
    EXPECT_EQ(back.source.offset, 111u);
    EXPECT_EQ(back.tablesOffset, 119u);
    // field74 is never set on h, yet bytes 74-75 of the expected header hold 3 and parsing returns
    // 3.
    EXPECT_EQ(back.field74, 3);
}

TEST(ApmFileLayout, TableBytes) {
    C_ApmFile::S_Tables t;
    t.silences = {{10, 20}};
    t.events = {{100, 3, 7}};
    // The second argument is the file offset the tables will sit at. Every offset inside the built
    // bytes is absolute, so 1000 + 24 gives the WSIL offset 1024.
    const std::vector<uint8_t> built = C_ApmFile::BuildTables(t, 1000);
    // WSIL right after the 24-byte WCMD header (1024), its entries at 1040, the event block at
    // 1048 and its entries at 1076.
    const Bytes expected{
        'W',  'C',  'M', 'D', 0x00, 0x01, 24,   0,    0x16, 0x08, 0, 0,              // 256, 24, 2070
        0x00, 0x04, 0,   0,   1,    0,    0x18, 0x04, 0,    0,    1, 0,              // 1024, 1, 1048, 1
        'W',  'S',  'I', 'L', 16,   0,    8,    0,    0x10, 0x04, 0, 0, 1, 0, 0, 0,  // 16, 8, 1040, 1 entry
        10,   0,    0,   0,   20,   0,    0,    0,                                   // {10, 20}
        0,    0,    0,   0,   0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0,  // 16 zero bytes
        28,   0,    8,   0,   0x34, 0x04, 0,    0,    1,    0,    0, 0,              // 28, 8, 1076, 1 event
        100,  0,    0,   0,   3,    0,    7,    0};
    EXPECT_EQ(Bytes(built.begin(), built.end()), expected);

    // Read back from a file that has them at offset 1000.
    Bytes file(1000, 0);
    // The built tables are placed after 1000 zero bytes, so their absolute offsets point at the
    // right bytes of this buffer.
    file.insert(file.end(), built.begin(), built.end());
    C_ApmFile::S_Tables back;
    // After parsing, the silence entry's last sample is 20 and the event's sub-index is 7. This
    // matches the expected bytes {10, 20} and {100, 3, 7}.
    ASSERT_TRUE(C_ApmFile::ParseTables(file.data(), file.size(), 1000, back));
    ASSERT_EQ(back.silences.size(), 1u);
    EXPECT_EQ(back.silences[0].last, 20u);
    ASSERT_EQ(back.events.size(), 1u);
    EXPECT_EQ(back.events[0].subIndex, 7);
    // One byte short, the last event entry (1076 + 8 = 1084 bytes) runs past the end of the data,
    // so parsing must fail.
    EXPECT_FALSE(C_ApmFile::ParseTables(file.data(), file.size() - 1, 1000, back));
}

TEST(ApmFile, EventsWithoutSilenceStillCarryAnEmptyWsilAndTheTrueSize) {
    TempDir dir;
    SoundRef sound(ChipSound(Tone(500)));
    // The events are added out of position order: 120 first, then 40. The checks below expect the
    // file to list them sorted by position.
    sound->GetActionEventMgr()->AddEventBySamplePos(2, 120, nullptr, 9);
    sound->GetActionEventMgr()->AddEventBySamplePos(1, 40, nullptr, 5);
    const std::string path = dir.file("a.apm");
    ASSERT_TRUE(SaveWith<C_NewApmFile>(sound.get(), path));
    const Bytes file = ReadFileBytes(path);
    const C_ApmFile::S_Header h = HeaderOf(file);
    EXPECT_EQ(h.tag, "WAPM");
    // The header's total size must equal the real file length, tables included.
    EXPECT_EQ(h.totalSize, file.size());
    EXPECT_EQ(h.tablesFlag, 1);
    EXPECT_EQ(h.modeWord, 0x0800);
    EXPECT_EQ(h.silenceThreshold, 1);
    EXPECT_EQ(h.minSilence, 64);
    // The blocks follow each other in the order of the header.
    EXPECT_EQ(h.codes.offset, 76u);
    // Four-bit codes pack two to a byte, so the code block takes count / 2 bytes. Each decoded
    // word takes 2 bytes, each trace entry 1 byte, and each source sample 2 bytes.
    EXPECT_EQ(h.decoded.offset, 76u + h.codes.count / 2);
    EXPECT_EQ(h.trace.offset, h.decoded.offset + 2 * h.decoded.count);
    EXPECT_EQ(h.source.offset, h.trace.offset + h.trace.count);
    // 500 source samples of 2 bytes each put the tables 1000 bytes after the source block.
    EXPECT_EQ(h.tablesOffset, h.source.offset + 2 * 500);
    EXPECT_EQ(h.source.count, 500u);
    EXPECT_EQ(h.codes.count, h.decoded.count);

    const size_t t = h.tablesOffset;
    EXPECT_EQ(std::string(file.begin() + t, file.begin() + t + 4), "WCMD");
    // WCMD holds the WSIL offset at +12 and the event block offset at +18. WSIL comes right after
    // the 24-byte WCMD header.
    const uint32_t wsil = U32At(file, t + 12);
    EXPECT_EQ(wsil, t + 24);
    EXPECT_EQ(std::string(file.begin() + wsil, file.begin() + wsil + 4), "WSIL");
    EXPECT_EQ(U32At(file, wsil + 12), 0u);  // count 0
    // An empty WSIL is 16 bytes of header with no entries, so the event block starts at wsil + 16.
    const uint32_t events = U32At(file, t + 18);
    EXPECT_EQ(events, wsil + 16);
    EXPECT_EQ(U32At(file, events + 24), 2u);
    const uint32_t first = U32At(file, events + 20);
    // The event block holds its entry offset at +20 and its count at +24. Each entry is a 32-bit
    // position, then the 16-bit main index and sub-index.
    EXPECT_EQ(U32At(file, first), 40u);  // in list order: sorted by position
    EXPECT_EQ(U16At(file, first + 4), 1);
    EXPECT_EQ(U16At(file, first + 6), 5);
    // Two 8-byte entries end the file, so nothing is written after the event entries.
    EXPECT_EQ(file.size(), first + 16u);
}

TEST(ApmFile, NothingToTellWritesNoTables) {
    TempDir dir;
    SoundRef sound(ChipSound(Tone(300)));
    const std::string path = dir.file("a.apm");
    ASSERT_TRUE(SaveWith<C_NewApmFile>(sound.get(), path));
    const Bytes file = ReadFileBytes(path);
    const C_ApmFile::S_Header h = HeaderOf(file);
    EXPECT_EQ(h.tablesFlag, 0);
    EXPECT_EQ(h.totalSize, file.size());
    // Without silence or events there are no tables. The file ends with the source block: 300
    // samples times 2 bytes is 600.
    EXPECT_EQ(file.size(), h.source.offset + 600u);
}

TEST(ApmFile, StoredBlocksAreTheCodecsOutputAndLoadBothWays) {
    TempDir dir;
    const std::vector<uint16_t> source = speech_like::Make(2000, 8000);
    SoundRef sound(ChipSound(source));
    sound->GetWriteParam()->SetWriteMode(1);  // with lead-in
    const std::string path = dir.file("a.apm");
    ASSERT_TRUE(SaveWith<C_ApmFile>(sound.get(), path));
    const Bytes file = ReadFileBytes(path);
    const C_ApmFile::S_Header h = HeaderOf(file);
    // C_ApmFile writes mode word 0, while C_NewApmFile writes 0x0800 in the tests above.
    EXPECT_EQ(h.modeWord, 0);

    C_ADPCMEncDec codec(12, 64);
    // The test encodes the same samples itself so it can compare the file's blocks with the
    // codec's own output.
    std::vector<uint8_t> codes(codec.GetEncodedSize(2000, 1));
    const uint32_t n = codec.Encode(2000, source.data(), codes.data(), static_cast<uint32_t>(codes.size()), 1, nullptr);
    // n bytes of 4-bit codes hold 2n codes, which is the count the header must give.
    ASSERT_EQ(h.codes.count, 2 * n);
    EXPECT_EQ(Bytes(file.begin() + 76, file.begin() + 76 + n), Bytes(codes.begin(), codes.begin() + n));
    // The trace is the encoder's step index after every code.
    EXPECT_EQ(Bytes(file.begin() + h.trace.offset, file.begin() + h.trace.offset + h.trace.count),
              Bytes(codec.GetCodeLog(), codec.GetCodeLog() + 2 * n));
    // The test decodes its own codes to get the words the decoded block and the code-driven load
    // must match.
    std::vector<uint16_t> decoded(2 * n);
    codec.Decode(codes.data(), n, decoded.data(), 4 * n, nullptr);
    // The loop samples every 97th word, not each one, to keep the test short.
    for (uint32_t i = 0; i < 2 * n; i += 97) EXPECT_EQ(U16At(file, h.decoded.offset + 2 * i), decoded[i]) << i;
    for (uint32_t i = 0; i < 2000; i += 101) EXPECT_EQ(U16At(file, h.source.offset + 2 * i), source[i]) << i;

    C_ApmFile fromSource;
    // Opening with 1 loads the source block, so the data offset is the source block's offset and
    // the samples are the original ones.
    ASSERT_TRUE(fromSource.OpenWithData(path.c_str(), 1));
    EXPECT_EQ(fromSource.GetFormatId(), 5);
    EXPECT_EQ(fromSource.GetCodecKind(), 2);
    EXPECT_EQ(fromSource.GetDataOffset(), h.source.offset);
    const auto raw = sound_builder::RawContainers(fromSource.GetWavData());
    EXPECT_EQ(std::vector<uint16_t>(raw.begin(), raw.end()), source);

    C_ApmFile fromCodes;
    // Opening with 0 loads the decoded words the codes give, not the source samples.
    ASSERT_TRUE(fromCodes.OpenWithData(path.c_str(), 0));
    const auto back = sound_builder::RawContainers(fromCodes.GetWavData());
    EXPECT_EQ(std::vector<uint16_t>(back.begin(), back.end()), decoded);
}

TEST(ApmFile, SilenceAndEventsComeBackFromTheTables) {
    TempDir dir;
    std::vector<uint16_t> s = Tone(1000);
    // 2048 is the quiet level of these 12-bit words; the 16-bit tests map it to 0 through (word -
    // 2048) * 16.
    for (uint32_t i = 300; i < 500; ++i) s[i] = 2048;  // 200 quiet samples
    SoundRef sound(ChipSound(s));
    sound->GetActionEventMgr()->AddEventBySamplePos(4, 700, nullptr, 2);
    const std::string path = dir.file("a.apm");
    ASSERT_TRUE(SaveWith<C_NewApmFile>(sound.get(), path));
    // Saving found the silence and kept it as the sound's detected segments.
    ASSERT_EQ(sound->GetDetectedSilenceSegments()->GetCount(), 1);
    const uint32_t start = sound->GetDetectedSilenceSegments()->GetAt(0)->GetStart();
    const uint32_t end = sound->GetDetectedSilenceSegments()->GetAt(0)->GetEnd();
    EXPECT_LE(start, 300u);
    EXPECT_GE(end, 499u);

    C_NewApmFile loaded;
    ASSERT_TRUE(loaded.OpenWithData(path.c_str(), 1));
    I_WavData* back = loaded.GetWavData();
    I_CUList<I_ActionSilenceRegion>* regions = back->GetActionEventMgr()->GetSilenceRegionList();
    ASSERT_EQ(regions->GetCount(), 1);
    EXPECT_EQ(regions->GetAt(0)->GetStart(), start);
    // Detected segments have an inclusive end, so the loaded region's length is end - start + 1.
    EXPECT_EQ(regions->GetAt(0)->GetLength(), end - start + 1);
    ASSERT_EQ(back->GetDetectedSilenceSegments()->GetCount(), 1);
    EXPECT_EQ(back->GetDetectedSilenceSegments()->GetAt(0)->GetEnd(), end);
    I_CUList<I_ActionEvent>* events = back->GetActionEventMgr()->GetEventList();
    ASSERT_EQ(events->GetCount(), 1);
    EXPECT_EQ(events->GetAt(0)->GetSamplePos(), 700u);
    EXPECT_EQ(events->GetAt(0)->GetMainIndex(), 4);
    EXPECT_EQ(events->GetAt(0)->GetSubIndex(), 2);
}

TEST(ApmFile, AnUnusualRangeIsMergedWithTheStandardDetection) {
    TempDir dir;
    std::vector<uint16_t> s = Tone(1000);
    // A 40-sample run is shorter than the standard minimum of 64. Only the range set below, with
    // its minimum of 32, finds it.
    for (uint32_t i = 100; i < 140; ++i) s[i] = 2048;  // 40 quiet samples: too short for 64
    for (uint32_t i = 600; i < 800; ++i) s[i] = 2048;
    SoundRef sound(ChipSound(s));
    sound->GetWriteParam()->SetRange(32, 0);  // minimum 32 samples, threshold 0
    const std::string path = dir.file("a.apm");
    ASSERT_TRUE(SaveWith<C_NewApmFile>(sound.get(), path));
    const C_ApmFile::S_Header h = HeaderOf(ReadFileBytes(path));
    EXPECT_EQ(h.silenceThreshold, 0);
    EXPECT_EQ(h.minSilence, 32);
    // Both runs found with the range survive the merge with the standard detection.
    ASSERT_EQ(sound->GetDetectedSilenceSegments()->GetCount(), 2);
    EXPECT_EQ(sound->GetDetectedSilenceSegments()->GetAt(0)->GetStart(), 100u);
}

TEST(ApmFile, NewApmReadsWnapAndWritesWapm) {
    TempDir dir;
    SoundRef sound(ChipSound(speech_like::Make(600, 8000)));
    const std::string path = dir.file("a.apm");
    ASSERT_TRUE(SaveWith<C_NewApmFile>(sound.get(), path));
    Bytes file = ReadFileBytes(path);
    // The first four bytes become "WNAP" and nothing else changes.
    file[1] = 'N', file[2] = 'A', file[3] = 'P';  // "WNAP"
    WriteFileBytes(path, file);

    C_ApmFile plain;
    // The plain APM reader refuses the "WNAP" tag. The registry still detects the file as APM, and
    // the new-APM reader opens it.
    EXPECT_EQ(plain.LoadHeader(path.c_str(), nullptr), 0);
    C_WavFileFormat registry;
    EXPECT_EQ(registry.DetectFormat(path.c_str()), RT_APM);
    C_NewApmFile reader;
    ASSERT_TRUE(reader.OpenWithData(path.c_str(), 1));
    EXPECT_EQ(reader.GetFormatId(), 5);
    const std::string again = dir.file("b.apm");
    // Saving what was read from a "WNAP" file writes the "WAPM" tag.
    ASSERT_TRUE(reader.Save(again.c_str()));
    EXPECT_EQ(HeaderOf(ReadFileBytes(again)).tag, "WAPM");
}

TEST(ApmFile, SixBitFilesHoldOneCodePerByte) {
    TempDir dir;
    const std::vector<uint16_t> source = speech_like::Make(700, 8000);
    SoundRef sound(ChipSound(source));
    const std::string path = dir.file("a.ap6");
    ASSERT_TRUE(SaveWith<C_Apm6BitFile>(sound.get(), path));
    const Bytes file = ReadFileBytes(path);
    const C_ApmFile::S_Header h = HeaderOf(file);
    EXPECT_EQ(h.tag, "WAP6");
    EXPECT_EQ(h.codeWidth, 6);
    EXPECT_EQ(h.codes.bits, 6);
    // Six-bit codes take one byte each, so the decoded block starts count bytes after the header.
    EXPECT_EQ(h.decoded.offset, 76u + h.codes.count);
    C_WavFileFormat registry;
    EXPECT_EQ(registry.DetectFormat(path.c_str()), RT_APM6BIT);
    C_Apm6BitFile loaded;
    // Loading from the codes must give the words the 6-bit codec decodes from the file's own code
    // bytes.
    ASSERT_TRUE(loaded.OpenWithData(path.c_str(), 0));
    EXPECT_EQ(loaded.GetFormatId(), 14);
    const auto raw = sound_builder::RawContainers(loaded.GetWavData());
    ASSERT_EQ(raw.size(), h.codes.count);
    C_ADPCMEncDec6Bit codec;
    std::vector<uint16_t> decoded(h.codes.count);
    codec.Decode(file.data() + 76, h.codes.count, decoded.data(), 2 * h.codes.count, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(raw.begin(), raw.end()), decoded);
}

// A sound of more than one write piece (65,536 codes): the decoded block is what the codec's
// Decode makes of the whole code block, the trace is a fresh codec's step index after every
// code and the source block is the sound, across the piece boundaries.
template <class File, class Codec>
void CheckBlocksOfALongSound() {
    TempDir dir;
    const std::vector<uint16_t> source = speech_like::Make(140000, 16000);
    SoundRef sound(ChipSound(source, 16000));
    sound->GetWriteParam()->SetWriteMode(1);  // with lead-in
    const std::string path = dir.file("long.apm");
    ASSERT_TRUE(SaveWith<File>(sound.get(), path));
    const Bytes file = ReadFileBytes(path);
    const C_ApmFile::S_Header h = HeaderOf(file);
    // More than 2 * 65536 codes means the codes span at least two write pieces.
    ASSERT_GT(h.codes.count, 2u * 65536);
    ASSERT_EQ(h.totalSize, file.size());
    // The code block's byte length comes from the offsets, because bytes per code differ between
    // the 4-bit and 6-bit files.
    const uint32_t codeBytes = h.decoded.offset - h.codes.offset;

    Codec codec;
    std::vector<uint16_t> decoded(h.codes.count);
    ASSERT_EQ(codec.Decode(file.data() + h.codes.offset, codeBytes, decoded.data(), 2 * h.codes.count, nullptr),
              2 * h.codes.count);
    Codec tracer;
    // A fresh, reset codec starts the trace at step index 0. Each Reconstruct call moves stepIndex
    // on by one code, and the trace byte k must equal it.
    tracer.Reset();
    int stepIndex = 0, code = 0;
    for (uint32_t k = 0; k < h.codes.count; ++k) {
        ASSERT_TRUE(tracer.GetCode(file.data() + h.codes.offset, codeBytes, k, code));
        tracer.Reconstruct(0, code, stepIndex);
        ASSERT_EQ(U16At(file, h.decoded.offset + 2 * k), decoded[k]) << k;
        ASSERT_EQ(file[h.trace.offset + k], stepIndex) << k;
    }
    ASSERT_EQ(h.source.count, source.size());
    for (uint32_t i = 0; i < source.size(); ++i) ASSERT_EQ(U16At(file, h.source.offset + 2 * i), source[i]) << i;
}

TEST(ApmFile, BlocksOfALongSoundAreTheWholeStreamsBlocks) {
    CheckBlocksOfALongSound<C_NewApmFile, C_NewADPCMEncDec>();
    CheckBlocksOfALongSound<C_Apm6BitFile, C_ADPCMEncDec6Bit>();
}

// A 16-bit mono sound is converted piece by piece while it is coded and written; the file is
// the one its 12-bit words give when they are held whole, across stretches and write pieces.
template <class File>
void CheckConvertedInPiecesIsConvertedWhole() {
    TempDir dir;
    const std::vector<uint16_t> words = speech_like::Make(200000, 16000);
    std::vector<int32_t> values(words.size());
    // Each 12-bit word w becomes (w - 2048) * 16. For example, 2048 maps to 0 and 2049 to 16, so
    // the 16-bit sound carries the same words.
    for (size_t i = 0; i < words.size(); ++i) values[i] = (int32_t{words[i]} - 2048) * 16;
    SoundRef wide(sound_builder::FromValues(sound_builder::Mono16(), values));
    SoundRef chip(ChipSound(words, 16000));
    for (int writeMode : {0, 1}) {
        wide->GetWriteParam()->SetWriteMode(writeMode);
        chip->GetWriteParam()->SetWriteMode(writeMode);
        const std::string inPieces = dir.file("pieces"), whole = dir.file("whole");
        ASSERT_TRUE(SaveWith<File>(wide.get(), inPieces));
        ASSERT_TRUE(SaveWith<File>(chip.get(), whole));
        const Bytes a = ReadFileBytes(inPieces), b = ReadFileBytes(whole);
        // Every block up to the tables (silence is found in each sound's own format).
        const C_ApmFile::S_Header h = HeaderOf(a);
        // The blocks end with the source block. The tables after it are left out, because silence
        // is detected in each sound's own format.
        const size_t blocksEnd = h.source.offset + 2 * size_t{h.source.count};
        ASSERT_EQ(h.source.count, words.size());
        ASSERT_LE(blocksEnd, std::min(a.size(), b.size()));
        // Bytes 16-19 hold the total size, which may differ with the tables, so the comparison
        // skips them.
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + 16, b.begin()));  // the total size follows
        EXPECT_TRUE(std::equal(a.begin() + 20, a.begin() + blocksEnd, b.begin() + 20)) << "write mode " << writeMode;
    }
}

TEST(ApmFile, SoundsConvertedInPiecesGiveTheWholeWordsFile) {
    CheckConvertedInPiecesIsConvertedWhole<C_NewApmFile>();
    CheckConvertedInPiecesIsConvertedWhole<C_Apm6BitFile>();
}

namespace {

// A 16-bit sound of several of the writer's pieces (its blocks are made beside the writing when
// processors allow), with quiet stretches for the silence table.
C_WavData* LongWideSound() {
    const std::vector<uint16_t> words = speech_like::Make(700000, 16000);
    std::vector<int32_t> values(words.size());
    for (size_t i = 0; i < words.size(); ++i) values[i] = (int32_t{words[i]} - 2048) * 16;
    // Two 8000-sample zero stretches, at 100000 and 400000, give the silence table entries.
    for (size_t start : {size_t{100000}, size_t{400000}})
        std::fill(values.begin() + static_cast<std::ptrdiff_t>(start),
                  values.begin() + static_cast<std::ptrdiff_t>(start + 8000), 0);
    // The caller owns the returned sound; the tests wrap it in SoundRef.
    C_WavData* sound = sound_builder::FromValues(sound_builder::Mono16(), values);
    sound->GetWriteParam()->SetWriteMode(1);
    return sound;
}

}  // namespace

// Threads making the blocks, the coding's stretches and the silence rule beside the coding give
// the file that one processor gives, byte for byte.
template <class File>
void CheckThreadsGiveTheOneProcessorFile() {
    TempDir dir;
    // A separate sound for each save keeps what one save leaves on a sound, such as its detected
    // silence segments, from reaching the other.
    SoundRef threaded(LongWideSound()), alone(LongWideSound());
    ASSERT_TRUE(SaveWith<File>(threaded.get(), dir.file("threads")));
    {
        // Pinning lasts only for this scope, so only the second save runs on one processor.
        testing_support::OneProcessor pin;
        ASSERT_TRUE(pin.Pinned());
        ASSERT_TRUE(SaveWith<File>(alone.get(), dir.file("one")));
    }
    const Bytes a = ReadFileBytes(dir.file("threads")), b = ReadFileBytes(dir.file("one"));
    const C_ApmFile::S_Header h = HeaderOf(a);
    EXPECT_GT(h.codes.count, 2u * 262144);  // several pieces of every block
    EXPECT_EQ(h.tablesFlag, 1);
    // Byte equality covers the header, every block and the tables.
    EXPECT_TRUE(a == b);
}

TEST(ApmFile, ThreadsGiveTheOneProcessorFile) {
    CheckThreadsGiveTheOneProcessorFile<C_NewApmFile>();
    CheckThreadsGiveTheOneProcessorFile<C_Apm6BitFile>();
}

// A write failing while the blocks are made beside it fails the save; the old file stays.
TEST(ApmFile, AFailedWriteOfTheBlocksLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("old.apm");
    WriteFileBytes(path, Bytes{'o', 'l', 'd'});
    SoundRef sound(LongWideSound());
    {
        // With 700,000 samples there are more than 524,288 codes. Their decoded block of 2 bytes
        // per code is then above the 1,048,576-byte limit.
        testing_support::ScopedFileSizeLimit limit(1 << 20);  // the codes fit, the decoded block does not
        EXPECT_FALSE(SaveWith<C_Apm6BitFile>(sound.get(), path));
        EXPECT_FALSE(SaveWith<C_NewApmFile>(sound.get(), path));
    }
    // Both failed saves leave the old three bytes in place.
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
    // The folder holds only the old file afterwards, so neither failed save left a temporary file
    // there.
    EXPECT_EQ(testing_support::FolderEntries(dir.path()), std::set<std::string>{"old.apm"});
}

TEST(ApmFile, LoadRefusesBlocksAndTablesOutsideTheFile) {
    TempDir dir;
    std::vector<uint16_t> s = Tone(400);
    for (uint32_t i = 100; i < 200; ++i) s[i] = 2048;
    SoundRef sound(ChipSound(s));
    sound->GetActionEventMgr()->AddEventBySamplePos(1, 50, nullptr, 1);
    const std::string path = dir.file("a.apm");
    ASSERT_TRUE(SaveWith<C_NewApmFile>(sound.get(), path));
    const Bytes good = ReadFileBytes(path);
    const C_ApmFile::S_Header h = HeaderOf(good);
    const uint32_t t = h.tablesOffset;
    // With one 8-byte silence entry after WSIL's 16-byte header, the event block starts at wsil +
    // 24.
    const uint32_t wsil = t + 24, events = wsil + 16 + 8;

    // Each case overwrites one 32-bit field of a good file. Offset 26 is the codes descriptor's
    // offset (24 + 2), 30 its count, 56 and 60 the source offset and count, and 66 the tables
    // offset. A count of 0x80000000 samples of 2 bytes, or 0x20000000 entries of 8 bytes, is 2^32
    // bytes, which wraps to 0 in 32-bit arithmetic.
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"code offset", 26, static_cast<uint32_t>(good.size())},
        {"code count", 30, 0xFFFFFFF0u},
        {"source offset", 56, static_cast<uint32_t>(good.size()) - 10},
        {"source count", 60, 0x80000000u},
        {"tables offset", 66, static_cast<uint32_t>(good.size()) - 4},
        {"WSIL offset", t + 12, 0xFFFFFF00u},
        {"WSIL entries", wsil + 8, static_cast<uint32_t>(good.size()) - 4},
        {"WSIL count", wsil + 12, 0x20000000u},
        {"event entries", events + 20, static_cast<uint32_t>(good.size())},
        {"event count", events + 24, 1000},
        {"silence last before first", wsil + 16 + 4, 0},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        // Each case starts again from the good bytes, so only one field is ever wrong at a time.
        le::Put32(bad.data() + c.at, c.value);
        WriteFileBytes(path, bad);
        C_NewApmFile file;
        EXPECT_EQ(file.LoadHeader(path.c_str(), nullptr), 0) << c.name;
        EXPECT_EQ(file.OpenWithData(path.c_str(), 0), 0) << c.name;
    }
    // 75 bytes is one short of the 76-byte header.
    WriteFileBytes(path, Bytes(good.begin(), good.begin() + 75));
    C_NewApmFile shortFile;
    EXPECT_EQ(shortFile.LoadHeader(path.c_str(), nullptr), 0);
    WriteFileBytes(path, good);
    C_NewApmFile intact;
    // The unchanged file still opens, so each refusal above came from its one patched field.
    EXPECT_EQ(intact.OpenWithData(path.c_str(), 0), 1);
}
