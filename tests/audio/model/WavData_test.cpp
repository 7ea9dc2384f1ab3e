/*
 * Exercises the sound object: how samples are decoded and encoded for each container width and
 * sign, the per-channel iterator and peak search. It also covers reference counting, cloning,
 * borrowed sample bytes, the metadata objects behind GetInfo, saving through an installed writer
 * hook, and raw byte removal and insertion. Sounds are built with the SoundBuilder helpers, from
 * raw container words (FromRaw) or from sample values (FromValues). They are inspected through
 * RawContainers and Values.
 */
#include "audio/model/WavData.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "testkit/SoundBuilder.h"

namespace {

using namespace sound_builder;

// ---- sample encoding ------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    Format format;
    uint32_t raw;
    int32_t value;
};

// Each raw container is decoded into a signed value. Unsigned 8-bit and 12-bit are offset by 128
// and 2048. Signed 12-bit takes bit 11 as its sign even in a 16-bit container, and 24-bit in 32
// takes bit 23, so 0x00800000 is -8388608.
TEST(WavDataBuffer, ReadsContainersByTheSampleFormat) {
    const Format s16 = Mono16(), u8 = Unsigned8(), s12{12, 16, 1, 1, 16000}, u12 = Chip12();
    const Format s32{32, 32, 1, 1, 16000}, s24{24, 32, 1, 1, 16000};
    const ReadCase cases[] = {
        {"16-bit 0xFFFF", s16, 0xFFFF, -1},
        {"16-bit 0x8000", s16, 0x8000, -32768},
        {"16-bit 0x7FFF", s16, 0x7FFF, 32767},
        {"8-bit unsigned 0x80", u8, 0x80, 0},
        {"8-bit unsigned 0x00", u8, 0x00, -128},
        {"8-bit unsigned 0xFF", u8, 0xFF, 127},
        {"12-bit signed 0x0800", s12, 0x0800, -2048},
        {"12-bit signed 0x07FF", s12, 0x07FF, 2047},
        {"12-bit unsigned 0x0000", u12, 0x0000, -2048},
        {"12-bit unsigned 0x0800", u12, 0x0800, 0},
        {"12-bit unsigned 0x0FFF", u12, 0x0FFF, 2047},
        {"32-bit 0xFFFFFFFF", s32, 0xFFFFFFFFu, -1},
        {"32-bit 0x80000000", s32, 0x80000000u, INT32_MIN},
        {"24-bit in 32 0x00800000", s24, 0x00800000u, -8388608},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // FromRaw stores the one container word, and GetSample and a fresh iterator must decode it
        // alike.
        SoundRef sound(FromRaw(c.format, {c.raw}));
        EXPECT_EQ(sound->GetBuffer()->GetSample(0, 0), c.value);
        I_WavDataBufferIterator* it = sound->GetBuffer()->CreateIterator(0, 0);
        EXPECT_EQ(it->Get(), c.value);
    }
}

struct WriteCase {
    const char* name;
    Format format;
    int32_t value;
    uint32_t raw;
};

// SetSample applies any unsigned offset and keeps only the sample's bits, without clamping.
// Unsigned 8-bit 200 becomes 200 + 128 = 328, kept as 328 & 0xFF = 0x48. 16-bit 40000 keeps its
// low 16 bits, 0x9C40. Signed 12-bit -1 is stored as 0x0FFF, with the container's top four bits
// clear.
TEST(WavDataBuffer, WritesEncodedValuesWithoutClamping) {
    const Format s16 = Mono16(), u8 = Unsigned8(), s12{12, 16, 1, 1, 16000}, u12 = Chip12();
    const WriteCase cases[] = {
        {"8-bit unsigned -1", u8, -1, 0x7F},
        {"8-bit unsigned 200 truncates", u8, 200, 0x48},
        {"16-bit -1", s16, -1, 0xFFFF},
        {"16-bit 40000 truncates", s16, 40000, 0x9C40},
        {"12-bit signed -1", s12, -1, 0x0FFF},
        {"12-bit unsigned 0", u12, 0, 0x0800},
        {"12-bit unsigned -2048", u12, -2048, 0x0000},
        {"12-bit unsigned 2047", u12, 2047, 0x0FFF},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRef sound(FromRaw(c.format, {0}));
        sound->GetBuffer()->SetSample(0, c.value, 0);
        EXPECT_EQ(RawContainers(sound.get()), std::vector<uint32_t>{c.raw});
    }
}

// The iterator on channel 1 of a stereo sound visits 10, 20 and 30; Next and Prev each answer 4
// here.
TEST(WavDataBuffer, IteratorWalksOneChannelAndClampsWhatItStores) {
    SoundRef sound(FromValues(Stereo16(), {1, 10, 2, 20, 3, 30}));
    I_WavDataBufferIterator* it = sound->GetBuffer()->CreateIterator(0, 1);
    EXPECT_EQ(it->Get(), 10);
    EXPECT_EQ(it->Next(), 4);
    EXPECT_EQ(it->Get(), 20);
    // Unlike SetSample, Set clamps to the 16-bit range and answers the value it stored.
    EXPECT_EQ(it->Set(40000), 32767);
    EXPECT_EQ(it->Prev(), 4);
    EXPECT_EQ(it->Set(-40000), -32768);
    it->Seek(2);
    EXPECT_EQ(it->Get(), 30);
    it->Next();  // past the end: reads 0, stores nothing
    EXPECT_EQ(it->Get(), 0);
    it->Set(5);
    // Channel 0 is untouched, both clamped writes landed, and the write past the end left 30 in
    // place.
    EXPECT_EQ(Values(sound.get()), (std::vector<int32_t>{1, -32768, 2, 32767, 3, 30}));
}

// An index past the two samples reads 0, and a write there changes nothing.
TEST(WavDataBuffer, AccessOutsideTheSamplesIsHarmless) {
    SoundRef sound(FromValues(Mono16(), {7, 8}));
    EXPECT_EQ(sound->GetBuffer()->GetSample(2, 0), 0);
    sound->GetBuffer()->SetSample(5, 99, 0);
    // A format that claims more bytes than the block holds does not widen what is read.
    sound->SetFormat(16000, 400, 1, 16, 16, 1);
    EXPECT_EQ(sound->GetBuffer()->GetSample(100, 0), 0);
    EXPECT_EQ(sound->GetBuffer()->GetSample(1, 0), 8);
}

// The peak is the largest absolute value over the positions and channels, both ranges inclusive.
// Channel 0 holds 1, 3 and -5, so its peak is 5. A range end outside the sound answers -1.
TEST(WavDataBuffer, PeakCoversBothRangesInclusively) {
    SoundRef sound(FromValues(Stereo16(), {1, -2, 3, 4, -5, 9}));
    I_WavDataBuffer* buffer = sound->GetBuffer();
    EXPECT_EQ(buffer->GetPeak(0, 2, 0, 1), 9);  // the last sample counts
    EXPECT_EQ(buffer->GetPeak(0, 2, 0, 0), 5);
    EXPECT_EQ(buffer->GetPeak(0, 1, 0, 1), 4);
    EXPECT_EQ(buffer->GetPeak(0, 3, 0, 1), -1);  // last position outside
    EXPECT_EQ(buffer->GetPeak(0, 2, 0, 2), -1);  // last channel outside
}

// ---- lifetime, copies, attached bytes --------------------------------------------------------

TEST(WavData, NewSoundIsEmpty) {
    // A default sound has no samples, a zero duration, a signed format, and no silence segments or
    // regions.
    C_WavData sound;
    EXPECT_EQ(sound.GetWavInfo()->GetSampleCount(), 0u);
    EXPECT_EQ(sound.GetWavInfo()->GetDurationMs(), 0u);
    EXPECT_EQ(sound.GetWavInfo()->IsSigned(), 1);
    EXPECT_EQ(sound.GetSampleData(), nullptr);
    EXPECT_EQ(sound.GetDetectedSilenceSegments()->GetCount(), 0);
    EXPECT_EQ(sound.GetSilenceRegionCount(), 0);
}

TEST(WavData, ReleaseCountsExtraReferences) {
    // new gives one reference without an AddRef. Each Release answers 0, but only the second
    // deletes; GetDataSize in between shows the sound still lives.
    auto* sound = new C_WavData;
    sound->AddRef();
    EXPECT_EQ(sound->Release(), 0);  // the extra reference goes; the sound stays
    EXPECT_EQ(sound->GetDataSize(), 0u);
    EXPECT_EQ(sound->Release(), 0);  // the implicit one: deleted (the sanitizer sees a leak otherwise)
}

// An event added by time gets its sample position from the rate once one is set. Its time 1000
// becomes 8000 at 8000 Hz, then 16000 when SetFormatFrom brings 16000 Hz.
TEST(WavData, SetFormatPassesTheRateToTheEvents) {
    C_WavData sound;
    I_ActionEvent* event = sound.GetActionEventMgr()->AddEventByTime(1, 1000, nullptr, 0);
    sound.SetFormat(8000, 0, 1, 16, 16, 1);
    EXPECT_EQ(event->GetSamplePos(), 8000u);
    C_WavInfo faster(16000, 0, 1, 16, 16, 1);
    sound.SetFormatFrom(&faster);
    EXPECT_EQ(event->GetSamplePos(), 16000u);
}

// Clone gives separate sample bytes with the same values and format, plus the write parameters
// (target format and gain); events and silence regions are not carried over.
TEST(WavData, CloneCopiesSamplesFormatAndWriteParametersOnly) {
    SoundRef sound(FromValues(Stereo16(), {1, 2, 3, 4}));
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 1, nullptr, 7);
    sound->GetActionEventMgr()->AddSilenceRegion(0, 1);
    sound->GetWriteParam()->SetTargetFormat(12, 16, 0);
    sound->GetWriteParam()->SetGain2(55);

    SoundRef copy(sound->Clone());
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(Values(copy.get()), Values(sound.get()));
    EXPECT_EQ(copy->GetWavInfo()->GetChannels(), 2);
    EXPECT_NE(copy->GetSampleData(), sound->GetSampleData());
    EXPECT_EQ(copy->GetActionEventMgr()->GetEventList()->GetCount(), 0);
    EXPECT_EQ(copy->GetSilenceRegionCount(), 0);
    EXPECT_EQ(copy->GetWriteParam()->HasTargetFormat(), 1);
    EXPECT_EQ(copy->GetWriteParam()->GetGain2(), 55);
}

// AttachData lends the caller's array. While it is attached, SetData answers null, CopyFrom and
// ConvertFormatInPlace answer 0, and the pointer stays the caller's.
TEST(WavData, AttachedBytesStayTheCallersAndBlockReplacement) {
    uint8_t mine[4] = {1, 0, 2, 0};
    C_WavData sound;
    sound.SetFormat(16000, 0, 1, 16, 16, 1);
    sound.AttachData(mine, sizeof mine);
    EXPECT_EQ(sound.GetDataSize(), 4u);
    EXPECT_EQ(sound.GetBuffer()->GetSample(1, 0), 2);

    const uint8_t other[2] = {9, 9};
    EXPECT_EQ(sound.SetData(other, 2), nullptr);
    SoundRef source(FromValues(Mono16(), {5}));
    EXPECT_EQ(sound.CopyFrom(source.get()), 0);
    EXPECT_EQ(sound.ConvertFormatInPlace(8, 8, 0, nullptr), 0);
    EXPECT_EQ(sound.GetSampleData(), mine);

    // DetachData hands the array back and empties the sound. With nothing attached, DetachData
    // gives null and SetData works again.
    EXPECT_EQ(sound.DetachData(), mine);
    EXPECT_EQ(sound.GetSampleData(), nullptr);
    EXPECT_EQ(sound.GetDataSize(), 0u);
    EXPECT_EQ(sound.DetachData(), nullptr);  // owned (none) bytes are not given away
    EXPECT_NE(sound.SetData(other, 2), nullptr);
}

// Kinds 1 to 5 give, in order, the sound's cue, text, sampler, list and extra-chunk objects; each
// is compared as a pointer to its interface.
TEST(WavData, InfoKindsGiveTheSoundsMetadataObjects) {
    C_WavData sound;
    void* info = nullptr;
    ASSERT_EQ(sound.GetInfo(1, &info), 1);
    EXPECT_EQ(info, static_cast<I_WavDataCueInfo*>(&sound.CueInfo()));
    ASSERT_EQ(sound.GetInfo(2, &info), 1);
    EXPECT_EQ(info, static_cast<I_WavDataTextInfo*>(&sound.TextInfo()));
    ASSERT_EQ(sound.GetInfo(3, &info), 1);
    EXPECT_EQ(info, static_cast<I_WavDataSamplerInfo*>(&sound.SamplerInfo()));
    ASSERT_EQ(sound.GetInfo(4, &info), 1);
    EXPECT_EQ(info, static_cast<I_WavDataListInfo*>(&sound.ListInfo()));
    ASSERT_EQ(sound.GetInfo(5, &info), 1);
    // The extra-chunk object is the sound's own: a chunk added through it is found by
    // ExtraChunkInfo.
    auto* extra = static_cast<I_WavDataExtraChunkInfo*>(info);
    EXPECT_EQ(extra->GetCount(), 0);
    const uint8_t payload[3] = {1, 2, 3};
    EXPECT_EQ(extra->AddChunk("WIOD", payload, 3), 1);
    EXPECT_NE(sound.ExtraChunkInfo().FindChunk("WIOD"), nullptr);
    // Any other kind answers 0 and writes null into the out pointer, which is set to a non-null
    // value first to show that it is overwritten.
    for (int kind : {0, 6, -1}) {
        info = &sound;
        EXPECT_EQ(sound.GetInfo(kind, &info), 0);
        EXPECT_EQ(info, nullptr);
    }
}

// Clone does not carry the extra chunks or the labels either.
TEST(WavData, CopiesLeaveTheMetadataBehind) {
    SoundRef sound(FromValues(Mono16(), {1, 2}));
    static_cast<C_WavData*>(sound.get())->ExtraChunkInfo().AddChunk("VXLI", "ab", 2);
    static_cast<C_WavData*>(sound.get())->ListInfo().AddLabel(1, "(1,2)");
    SoundRef copy(sound->Clone());
    EXPECT_EQ(static_cast<C_WavData*>(copy.get())->ExtraChunkInfo().GetCount(), 0);
    EXPECT_EQ(static_cast<C_WavData*>(copy.get())->ListInfo().GetLabelCount(), 0);
}

// ---- saving by format id ---------------------------------------------------------------------

struct WriterCall {
    int calls = 0;
    int id = 0;
    std::string path;
    C_WavData* sound = nullptr;
};
// State shared by the writer hook and the test, reset at the start of the test that reads it.
WriterCall g_call;

// Records each call and answers success only for format id 2, the id the test uses for WAV.
int RecordingWriter(C_WavData& sound, E_ResType id, const char* path) {
    ++g_call.calls;
    g_call.id = static_cast<int>(id);
    g_call.path = path;
    g_call.sound = &sound;
    return id == static_cast<E_ResType>(2) ? 1 : 0;
}

// The writer hook is static on C_WavData, so it is set back to null at the end to keep it away
// from other tests.
TEST(WavData, SaveAsGoesThroughTheInstalledWriter) {
    g_call = {};
    SoundRef sound(FromValues(Mono16(), {1, 2}));
    C_WavData empty;
    const auto wav = static_cast<E_ResType>(2);

    C_WavData::SetFormatWriter(nullptr);
    // With no writer installed, SaveAs answers 0.
    EXPECT_EQ(sound->SaveAs(wav, "out.wav"), 0);

    C_WavData::SetFormatWriter(&RecordingWriter);
    EXPECT_EQ(empty.SaveAs(wav, "out.wav"), 0);  // nothing to write: the writer is not asked
    EXPECT_EQ(g_call.calls, 0);
    EXPECT_EQ(sound->SaveAs(wav, "out.wav"), 1);
    EXPECT_EQ(g_call.id, 2);
    EXPECT_EQ(g_call.path, "out.wav");
    EXPECT_EQ(g_call.sound, sound.get());
    // Other ids reach the writer too and get its answer, here 0.
    EXPECT_EQ(sound->SaveAs(static_cast<E_ResType>(41), "out.bin"), 0);
    C_WavData::SetFormatWriter(nullptr);
}

// ---- raw byte editing ------------------------------------------------------------------------

TEST(WavData, RemoveBytesStaysInsideTheData) {
    // Twelve bytes, 0 to 11. A range reaching past the end, a negative offset or length, or an
    // offset at the end (even with length 0) is refused and leaves 12 bytes. A zero length inside
    // the data is accepted and removes nothing.
    struct Case {
        int offset, length, answer;
        uint32_t sizeAfter;
    };
    const Case cases[] = {
        {10, 5, 0, 12}, {-1, 1, 0, 12}, {4, -1, 0, 12}, {12, 0, 0, 12}, {10, 2, 1, 10}, {0, 12, 1, 0}, {3, 0, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        SoundRef sound(FromRaw(Unsigned8(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        EXPECT_EQ(sound->RemoveBytes(c.offset, c.length), c.answer);
        EXPECT_EQ(sound->GetDataSize(), c.sizeAfter);
    }
    SoundRef sound(FromRaw(Unsigned8(), {0, 1, 2, 3, 4, 5}));
    // Removing bytes 1 to 3 of 0..5 closes the gap, leaving 0, 4 and 5.
    ASSERT_EQ(sound->RemoveBytes(1, 3), 1);
    EXPECT_EQ(RawContainers(sound.get()), (std::vector<uint32_t>{0, 4, 5}));
}

// The offset is clamped into 0..size: -5 inserts at the front and 100 at the end, after 1, 2 and
// 3.
TEST(WavData, InsertBytesClampsTheOffset) {
    const uint8_t extra[2] = {0xA, 0xB};
    struct Case {
        int offset;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {-5, {0xA, 0xB, 1, 2, 3}},
        {1, {1, 0xA, 0xB, 2, 3}},
        {3, {1, 2, 3, 0xA, 0xB}},
        {100, {1, 2, 3, 0xA, 0xB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        SoundRef sound(FromRaw(Unsigned8(), {1, 2, 3}));
        EXPECT_EQ(sound->InsertBytes(extra, c.offset, 2), 1);
        EXPECT_EQ(RawContainers(sound.get()), c.expected);
    }
    SoundRef sound(FromRaw(Unsigned8(), {1, 2, 3}));
    // Null data or a negative length is refused, and the three bytes stay.
    EXPECT_EQ(sound->InsertBytes(nullptr, 0, 2), 0);
    EXPECT_EQ(sound->InsertBytes(extra, 0, -1), 0);
    EXPECT_EQ(sound->GetDataSize(), 3u);
}

}  // namespace
