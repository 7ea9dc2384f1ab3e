// C_WavFile: loading WAVE files with their events and regions, saving them back, the format
// checks, enciphered inputs, loads from an opened file, and the cue-label grammar.
#include "audio/model/WavFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "BoxRecorder.h"
#include "testkit/SoundBuilder.h"
#include "testkit/WavFileBuilder.h"
#include "PrivateTempFolder.h"
#include "test_support.h"
#include "audio/model/CueFormatConverter.h"
#include "common/CipherKeys.h"
#include "common/EncryptNewPC1.h"
#include "platform/MessageBox.h"

using riff_test::Bytes;
using riff_test::Concat;
using riff_test::CuePayload;
using riff_test::Label;
using riff_test::LabelText;
using riff_test::RiffBuilder;
using riff_test::Text;
using namespace wav_test;

namespace {

// Releases a file object at the end of a test.
struct FileRef {
    // Made with new and ended with Release, since the object is reference counted. operator-> lets
    // tests call through it, and file gives the object itself for calls taking a reference.
    C_WavFile* file = new C_WavFile;
    ~FileRef() { file->Release(); }
    C_WavFile* operator->() const { return file; }
};

// Puts the "adtl" list type in front of the given sub-chunks.
Bytes LabelList(std::initializer_list<Bytes> entries) {
    Bytes list = Text("adtl");
    for (const Bytes& e : entries) list.insert(list.end(), e.begin(), e.end());
    return list;
}

// A "labl" as this library writes it: size (L & ~1) + 6, the cue id, the text with its zero
// and zero filling up to (L & ~1) + 2 text bytes.
Bytes SavedLabel(uint32_t cueId, const std::string& text) {
    // For "(12,5)", six characters: even is 6, giving eight text bytes (six characters and two
    // zeros) and size 12. For "SILENCE", seven: even is also 6, giving eight bytes with one zero
    // and size 12.
    const uint32_t even = static_cast<uint32_t>(text.size()) & ~1u;
    Bytes data = riff_test::U32s({cueId});
    Bytes padded(even + 2, 0);
    std::copy(text.begin(), text.end(), padded.begin());
    data.insert(data.end(), padded.begin(), padded.end());
    return riff_test::SubChunk("labl", even + 6, data);
}

// A mono 16-bit file of 2000 samples with an event label, a silence label and its length.
Bytes FileWithCues() {
    // Cue 1 at sample 800 is labelled "(3,7)". Cue 2 at 1200 is labelled "SILENCE" and has a text
    // length of 300.
    return RiffBuilder()
        .Chunk("fmt ", FmtRecord(1, 1, 16000, 16))
        .Chunk("data", Pcm16(Ramp(2000)))
        .Chunk("cue ", CuePayload({{1, 800, "data", 0, 0, 800}, {2, 1200, "data", 0, 0, 1200}}))
        .Chunk("LIST", LabelList({Label(1, "(3,7)"), Label(2, "SILENCE"), LabelText(2, 300)}))
        .Build();
}

struct EventSeen {
    int main, sub;
    uint32_t position;
};

// Collects main index, sub index and sample position of every event, in list order.
std::vector<EventSeen> EventsOf(I_WavData* sound) {
    std::vector<EventSeen> out;
    I_CUList<I_ActionEvent>* list = sound->GetActionEventMgr()->GetEventList();
    for (int i = 0; i < list->GetCount(); ++i) {
        I_ActionEvent* e = list->GetAt(i);
        out.push_back({e->GetMainIndex(), e->GetSubIndex(), e->GetSamplePos()});
    }
    return out;
}

// With no owner window, Load throws C_WavFormatError for format problems. Other failures leave a
// last error, returned with a prefix so that a test expecting a format error sees the difference.
std::string LoadError(const std::string& path) {
    FileRef f;
    try {
        f->Load(path.c_str(), 1, nullptr);
    } catch (const C_WavFormatError& e) {
        return e.what();
    }
    return "(no format error) " + f->GetLastError();
}

}  // namespace

// The label "(3,7)" gives one event at 800; the "SILENCE" label with its text length gives a
// silence region rather than an event.
TEST(WavFileLoad, CueLabelsBecomeEventsAndSilenceRegions) {
    testing_support::TempDir dir;
    const std::string path = Write(dir, "cues.wav", FileWithCues());
    FileRef f;
    ASSERT_EQ(f->OpenWithData(path.c_str(), 0), 1) << f->GetLastError();
    I_WavData* sound = f->GetWavData();
    EXPECT_EQ(f->GetFormatId(), 2);
    EXPECT_EQ(f->GetCodecKind(), 0);
    EXPECT_EQ(sound->GetWavInfo()->GetSampleCount(), 2000u);
    EXPECT_EQ(Samples16(sound->GetSampleData(), sound->GetDataSize()), Ramp(2000));

    std::vector<EventSeen> events = EventsOf(sound);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].main, 3);
    EXPECT_EQ(events[0].sub, 7);
    EXPECT_EQ(events[0].position, 800u);
    I_CUList<I_ActionSilenceRegion>* regions = sound->GetActionEventMgr()->GetSilenceRegionList();
    ASSERT_EQ(regions->GetCount(), 1);
    EXPECT_EQ(regions->GetAt(0)->GetStart(), 1200u);
    EXPECT_EQ(regions->GetAt(0)->GetLength(), 300u);
    // The event manager takes the file's 16000 Hz rate.
    EXPECT_EQ(sound->GetActionEventMgr()->GetSampleRate(), 16000);
    // The file size is the size of the file on disk.
    EXPECT_EQ(f->GetFileSize(), static_cast<int>(std::filesystem::file_size(path)));
}

TEST(WavFileSave, EventsAndRegionsBecomeNumberedCuesWithLabelsAndLengths) {
    testing_support::TempDir dir;
    FileRef f;
    ASSERT_EQ(f->OpenWithData(Write(dir, "in.wav", FileWithCues()).c_str(), 0), 1);
    // A second event before the first: cue ids follow the event list's order.
    f->GetWavData()->GetActionEventMgr()->AddEventBySamplePos(12, 100, nullptr, 5);
    const std::string out = dir.file("out.wav");
    ASSERT_EQ(f->Save(out.c_str()), 1) << f->GetLastError();

    // The exact chunk bytes: cue points 1..3, labels padded to even lengths, one "ltxt".
    C_RiffFile riff;
    ASSERT_EQ(riff.Read(out.c_str(), "WAVE"), 1);
    // Save writes just fmt, data, cue and LIST for this sound.
    ASSERT_EQ(riff.GetCount(), 4);
    EXPECT_EQ(riff.GetAt(0)->GetChunkIdText(), "fmt ");
    EXPECT_EQ(riff.GetAt(1)->GetChunkIdText(), "data");
    auto bytesOf = [](C_RiffChunk* c) {
        Bytes b(c->GetLength());
        EXPECT_EQ(c->ReadData(b.data(), c->GetLength(), 0), 1);
        return b;
    };
    // The event at 100 comes first in the list and gets cue id 1; the region's cue gets the last
    // id, 3.
    EXPECT_EQ(bytesOf(riff.FindChunk("cue ")),
              CuePayload({{1, 100, "data", 0, 0, 100}, {2, 800, "data", 0, 0, 800}, {3, 1200, "data", 0, 0, 1200}}));
    // Labels are rebuilt from main and sub index, so the added event gives "(12,5)". Only the
    // region's cue has an "ltxt", holding its length 300.
    EXPECT_EQ(bytesOf(riff.FindChunk("LIST")), LabelList({SavedLabel(1, "(12,5)"), SavedLabel(2, "(3,7)"),
                                                          SavedLabel(3, "SILENCE"), LabelText(3, 300)}));

    // And it reads back as the same events and region.
    FileRef again;
    ASSERT_EQ(again->OpenWithData(out.c_str(), 0), 1);
    std::vector<EventSeen> events = EventsOf(again->GetWavData());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].main, 12);
    EXPECT_EQ(events[1].main, 3);
    // Reading back gives the events in position order and the region's 300-sample length.
    EXPECT_EQ(again->GetWavData()->GetActionEventMgr()->GetSilenceRegionList()->GetAt(0)->GetLength(), 300u);
}

// A sound whose frame does not fit the header's 16-bit block align (32,768 channels of 16 bits)
// is refused with the reason and no file; the widest that fits is written and reads back.
TEST(WavFileSave, OnlyHeadersTheReaderTakesAreWritten) {
    testing_support::TempDir dir;
    for (const uint16_t channels : {uint16_t{32767}, uint16_t{32768}}) {
        SCOPED_TRACE(channels);
        C_WavData sound;
        // One frame of 2 bytes per channel: 65534 bytes for 32767 channels, 65536 for 32768.
        const std::vector<uint8_t> frame(2u * channels, 0x11);
        sound.SetData(frame.data(), static_cast<uint32_t>(frame.size()));
        sound.SetFormat(8000, static_cast<uint32_t>(frame.size()), channels, 16, 16, 1);
        FileRef f;
        // AttachWavData lends the stack sound, and DetachWavData takes it back before the file
        // object is released.
        f->AttachWavData(&sound);
        const std::string path = dir.file("wide" + std::to_string(channels) + ".wav");
        const int saved = f->Save(path.c_str());
        f->DetachWavData();
        if (channels == 32768) {
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(std::string(f->GetLastError()),
                      "Cannot write a wave file of 32768 channels of 16 bits: a frame of 65536 bytes does not fit its "
                      "header!(" +
                          path + ")");
            // The refusal comes before any byte is written, so no file exists under the name.
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        ASSERT_EQ(saved, 1) << f->GetLastError();
        FileRef back;
        ASSERT_EQ(back->OpenWithData(path.c_str(), 0), 1) << back->GetLastError();
        EXPECT_EQ(back->GetWavInfo()->GetChannels(), channels);
        // The data is one frame, so it holds one sample per channel.
        EXPECT_EQ(back->GetWavInfo()->GetSampleCount(), 1u);
    }
}

// The 16-bit containers hold 12-bit values. The file gets them scaled by 16, four bits to the
// left, so 2047 reads back as 32752 and -2048 as -32768.
TEST(WavFileSave, TwelveBitSoundIsWrittenAsSixteenBitSigned) {
    testing_support::TempDir dir;
    C_WavData sound;
    sound.SetFormat(8000, 0, 1, 12, 16, 1);
    const std::vector<int16_t> values = {0, 1, -1, 2047, -2048};
    const Bytes pcm = Pcm16(values);
    sound.SetData(pcm.data(), static_cast<uint32_t>(pcm.size()));
    const std::string out = dir.file("twelve.wav");
    {
        FileRef writer;
        writer->AttachWavData(&sound);
        ASSERT_EQ(writer->Save(out.c_str()), 1);
        writer->DetachWavData();
    }

    FileRef f;
    ASSERT_EQ(f->OpenWithData(out.c_str(), 0), 1);
    I_WavInfo* info = f->GetWavInfo();
    EXPECT_EQ(info->GetBitsPerSample(), 16);
    EXPECT_EQ(info->GetContainerBits(), 16);
    EXPECT_EQ(info->IsSigned(), 1);
    const std::vector<int16_t> loaded = Samples16(f->GetSampleData(), info->GetDataSize());
    ASSERT_EQ(loaded.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(loaded[i], values[i] * 16) << i;
    // The sound being saved keeps its own format.
    EXPECT_EQ(sound.GetWavInfo()->GetBitsPerSample(), 12);
}

// Data before fmt still loads, 8-bit is unsigned, and 12-bit keeps its 12 bits in 16-bit
// containers. Of two fmt chunks the later one sets the format, even when it comes after the data.
TEST(WavFileLoad, FormatsAndChunkOrder) {
    struct Case {
        const char* name;
        Bytes file;
        uint16_t bits, container;
        int isSigned;
    };
    const Bytes pcm16 = Pcm16({1, 2, 3, 4});
    const Case cases[] = {
        {"data before fmt", RiffBuilder().Chunk("data", pcm16).Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).Build(), 16, 16,
         1},
        {"8-bit is unsigned", RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 8)).Chunk("data", {1, 2, 3}).Build(), 8,
         8, 0},
        {"12-bit lives in 16-bit containers",
         RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 12, 2)).Chunk("data", pcm16).Build(), 12, 16, 1},
        {"later fmt wins",
         RiffBuilder()
             .Chunk("fmt ", FmtRecord(1, 1, 8000, 8))
             .Chunk("data", pcm16)
             .Chunk("fmt ", FmtRecord(1, 1, 8000, 16))
             .Build(),
         16, 16, 1},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRef f;
        ASSERT_EQ(f->OpenWithData(Write(dir, "f.wav", c.file).c_str(), 0), 1) << f->GetLastError();
        EXPECT_EQ(f->GetWavInfo()->GetBitsPerSample(), c.bits);
        EXPECT_EQ(f->GetWavInfo()->GetContainerBits(), c.container);
        EXPECT_EQ(f->GetWavInfo()->IsSigned(), c.isSigned);
    }
}

// 12-bit samples in the low bits, sign-extended (our own files), read as 12 bits; words that are
// no such samples (some top bits no sign extension of bit 11) as the 16-bit values they are, as
// outside readers read them: left-justified samples (the low four bits zero, as editors write
// them) at their true level, and words with low bits set too, whatever block align the header
// gives; a file both readings fit is read the first way, and the reader says so when it sounds.
TEST(WavFileLoad, TwelveBitSamplesLowOrLeftJustified) {
    struct Case {
        const char* name;
        uint16_t align;
        std::vector<int16_t> words;
        uint16_t bits;
        std::vector<int32_t> values;  // as 16-bit signed values after conversion
        bool bothFit;
    };
    // Words well outside the 12-bit range, read for the odd block aligns 1, 3 and 4 as well as 2.
    const std::vector<int16_t> wide = {32000, -32000, 0x0050, -16, 0x1230};
    // Expected values are after conversion to 16 bits. A 12-bit reading is multiplied by 16, so
    // 2047 gives 32752 and 5 gives 80; a 16-bit reading is kept as it is. 0x0010 fits both
    // readings (sign-extended 12-bit, low four bits zero) and is read as 12-bit 16, giving 0x0100.
    // All-zero data fits both too, but is reported as one reading.
    const Case cases[] = {
        {"low bits, sign-extended", 2, {2047, -2048, 5, -1}, 12, {2047 * 16, -2048 * 16, 80, -16}, true},
        {"left-justified",
         2,
         {0x7FF0, -0x8000, 0x0050, -16, 0x1230},
         16,
         {0x7FF0, -0x8000, 0x0050, -16, 0x1230},
         false},
        {"16-bit values, low bits set",
         2,
         {0x7FF5, -0x7FF3, 0x0051, -17, 0x1234},
         16,
         {0x7FF5, -0x7FF3, 0x0051, -17, 0x1234},
         false},
        {"16-bit words, align 1", 1, wide, 16, {32000, -32000, 0x0050, -16, 0x1230}, false},
        {"16-bit words, align 3", 3, wide, 16, {32000, -32000, 0x0050, -16, 0x1230}, false},
        {"16-bit words, align 4", 4, wide, 16, {32000, -32000, 0x0050, -16, 0x1230}, false},
        {"both readings fit", 2, {0x0010, -0x0020, 0x07F0, 0}, 12, {0x0100, -0x0200, 0x7F00, 0}, true},
        {"both readings fit, align 3", 3, {0x0010, -0x0020, 0x07F0, 0}, 12, {0x0100, -0x0200, 0x7F00, 0}, true},
        {"silence: one reading", 2, {0, 0, 0, 0}, 12, {0, 0, 0, 0}, false},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file =
            RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 12, c.align)).Chunk("data", Pcm16(c.words)).Build();
        FileRef f;
        ASSERT_EQ(f->OpenWithData(Write(dir, "twelve.wav", file).c_str(), 0), 1) << f->GetLastError();
        EXPECT_EQ(f->GetWavInfo()->GetBitsPerSample(), c.bits);
        EXPECT_EQ(f->BothTwelveBitReadingsFit(), c.bothFit);
        // ConvertFormat gives a new 16-bit sound that the test must release.
        I_WavData* wide = f->GetWavData()->ConvertFormat(16, 16, 1, nullptr);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(sound_builder::Values(wide), c.values);
        wide->Release();
    }
}

// Each fmt chunk the loader cannot serve throws its own text with the path in brackets; a 12-bit
// header at rate 0 gets the rate text, not a 12-bit one.
TEST(WavFileLoad, FormatChunksItCannotServeRaiseTheirTexts) {
    testing_support::TempDir dir;
    const Bytes data = Pcm16({0, 0});
    struct Case {
        const char* name;
        Bytes fmt;
        std::string text;  // "%s" is the path
    };
    // The IMA cases refuse 0 samples per block, and 600 samples for a 256-byte block. The MS cases
    // refuse a missing coefficient table, and a 10-byte block for the headers of two channels.
    const Case cases[] = {
        {"24-bit", FmtRecord(1, 1, 8000, 24), "Unsupported 24-bit PCM format!(%s)"},
        {"float", FmtRecord(3, 1, 8000, 32), "Unsupported wave format!(%s)"},
        {"block align 0", FmtRecord(1, 1, 8000, 16, 0), "Wave format with block align 0!(%s)"},
        {"no channels", FmtRecord(1, 0, 8000, 16, 2), "Wave format with 0 channels!(%s)"},
        {"rate 0", FmtRecord(1, 1, 0, 16, 2), "Wave format with sample rate 0!(%s)"},
        {"12-bit at rate 0", FmtRecord(1, 1, 0, 12, 2), "Wave format with sample rate 0!(%s)"},
        {"IMA without samples per block", ImaFmt(1, 8000, 256, 0), "ADPCM format with 0 samples per block!(%s)"},
        {"IMA block too small for its samples", ImaFmt(1, 8000, 256, 600),
         "ADPCM format with 600 samples per block in blocks of 256 bytes!(%s)"},
        {"MS without coefficients", MsFmt(1, 8000, 256, 500, {}), "MS ADPCM format without coefficients!(%s)"},
        {"MS block smaller than its header", MsFmt(2, 8000, 10, 2),
         "ADPCM block align 10 cannot hold the block header of 2 channels!(%s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            Write(dir, std::string(c.name) + ".wav", RiffBuilder().Chunk("fmt ", c.fmt).Chunk("data", data).Build());
        // The path takes the place of "%s" in the expected text.
        std::string expected = c.text;
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(LoadError(path), expected);
    }
    // A file with data but no fmt chunk gets its own text.
    const std::string noFmt = Write(dir, "nofmt.wav", RiffBuilder().Chunk("data", data).Build());
    EXPECT_EQ(LoadError(noFmt), "No wave format chunk!(" + noFmt + ")");
}

// With an owner window set, Load shows the format error in a box and answers 0 instead of
// throwing. The box text carries the path twice: once from the error and once appended.
TEST(WavFileLoad, WithAnOwnerWindowTheFormatErrorIsShownInstead) {
    testing_support::TempDir dir;
    const std::string path =
        Write(dir, "24.wav", RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 24)).Chunk("data", {0, 0, 0}).Build());
    // BoxRecorder records the boxes shown in shownBoxes and answers them with IDOK.
    testing_support::BoxRecorder boxes(platform::IDOK);
    // A window that handles no messages; it only gives the file an owner.
    struct Window : platform::MessageTarget {
        platform::LRESULT HandleMessage(std::uint32_t, platform::WPARAM, platform::LPARAM) override { return 0; }
    } window;
    FileRef f;
    f->SetOwnerWindow(&window);
    EXPECT_EQ(f->Load(path.c_str(), 1, nullptr), 0);
    ASSERT_FALSE(testing_support::shownBoxes.empty());
    EXPECT_EQ(testing_support::shownBoxes.back().caption, "Load wave error!");
    EXPECT_EQ(testing_support::shownBoxes.back().text, "Unsupported 24-bit PCM format!(" + path + ")(" + path + ")");
}

// Opening for the events gives what OpenWithData gives apart from the PCM samples: format,
// data size, events, regions and the refusal of a data chunk running past the end; ADPCM is
// decoded, since only that gives its size.
TEST(WavFileLoad, EventsWithoutTheSamples) {
    testing_support::TempDir dir;
    FileRef f;
    const std::string path = Write(dir, "cues.wav", FileWithCues());
    ASSERT_EQ(f->OpenWithEvents(path.c_str()), 1) << f->GetLastError();
    I_WavData* sound = f->GetWavData();
    // No sample bytes are held, yet count and size are known: 2000 samples of 2 bytes give 4000.
    EXPECT_EQ(sound->GetSampleData(), nullptr);
    EXPECT_EQ(sound->GetWavInfo()->GetSampleCount(), 2000u);
    EXPECT_EQ(sound->GetDataSize(), 4000u);
    const std::vector<EventSeen> events = EventsOf(sound);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].position, 800u);
    EXPECT_EQ(sound->GetActionEventMgr()->GetSilenceRegionList()->GetCount(), 1);
    EXPECT_EQ(sound->GetActionEventMgr()->GetSampleRate(), 16000);

    // A data chunk claiming 100000 bytes with only 64 present is refused with the run-past-the-end
    // text.
    FileRef cut;
    const std::string cutPath =
        Write(dir, "cut.wav",
              RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).RawChunk("data", 100000, Bytes(64, 0)).Build());
    EXPECT_EQ(cut->OpenWithEvents(cutPath.c_str()), 0);
    EXPECT_EQ(cut->GetLastError(), "The data chunk runs past the end of the file!(" + cutPath + ")");

    // 65 samples of one IMA ADPCM block: a 4-byte header and 32 code bytes.
    Bytes block = {0x10, 0x00, 0x00, 0x00};
    block.resize(36, 0x00);
    FileRef ima;
    const std::string imaPath =
        Write(dir, "ima.wav", RiffBuilder().Chunk("fmt ", ImaFmt(1, 8000, 36, 65)).Chunk("data", block).Build());
    ASSERT_EQ(ima->OpenWithEvents(imaPath.c_str()), 1) << ima->GetLastError();
    // 32 code bytes of two samples each, plus the one sample in the header, give 65.
    EXPECT_EQ(ima->GetWavData()->GetWavInfo()->GetSampleCount(), 65u);
}

// A WAV written to a pipe keeps its writer's placeholder data size, which runs past its end: it
// is refused as any such file, and the reason says what it is and how to rewrite it; on every
// load road, with the samples and without.
TEST(WavFileLoad, StreamedWavIsRefusedWithItsReason) {
    testing_support::TempDir dir;
    const struct {
        uint32_t dataSize;
        std::string hint;
    } cases[] = {
        {0x7FFFF000,
         " It is a streamed WAV (written to a pipe) whose data size was never filled in (0x7FFFF000): "
         "rewrite it as a whole file, e.g. with `sox in.wav out.wav`."},
        {0xFFFFFFFF,
         " It is a streamed WAV (written to a pipe) whose data size was never filled in (0xFFFFFFFF): "
         "rewrite it as a whole file, e.g. with `sox in.wav out.wav`."},
        {0x7FFFF001, ""},
        {100000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataSize);
        const std::string path = Write(dir, "piped.wav",
                                       RiffBuilder()
                                           .Chunk("fmt ", FmtRecord(1, 1, 22050, 16))
                                           .RawChunk("data", c.dataSize, Bytes(640, 1))
                                           .Build());
        const std::string refusal = "The data chunk runs past the end of the file!(" + path + ")" + c.hint;
        FileRef events, samples;
        // The refusal is the same whether the file is opened for its events or with its samples.
        EXPECT_EQ(events->OpenWithEvents(path.c_str()), 0);
        EXPECT_EQ(events->GetLastError(), refusal);
        EXPECT_EQ(samples->OpenWithData(path.c_str(), 0), 0);
        EXPECT_EQ(samples->GetLastError(), refusal);
        // StreamedWavHint gives the hint without its leading space, and an empty string for the
        // other sizes.
        EXPECT_EQ(StreamedWavHint(c.dataSize), c.hint.empty() ? "" : c.hint.substr(1));
    }
}

// Header faults (not RIFF, another form type, a 10-byte fmt) fail Load itself. A data chunk past
// the end, PCM or IMA, passes Load and fails LoadData. Every case leaves an error text.
TEST(WavFileLoad, BrokenFilesFailWithoutTouchingMemoryTheyDoNotHave) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        Bytes file;
        int loadResult;
    };
    // A data chunk that claims more than the file holds.
    auto longData = [](const Bytes& fmt) {
        // The data chunk claims 100000 bytes and holds 64.
        return RiffBuilder().Chunk("fmt ", fmt).RawChunk("data", 100000, Bytes(64, 0)).Build();
    };
    const Case cases[] = {
        {"not RIFF", Text("RIFX0000WAVEfmt "), 0},
        {"other form", RiffBuilder("AVI ").Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).Build(), 0},
        {"short fmt", RiffBuilder().Chunk("fmt ", Bytes(10, 1)).Build(), 0},
        {"PCM data past the end", longData(FmtRecord(1, 1, 8000, 16)), 1},
        {"IMA data past the end", longData(ImaFmt(1, 8000, 36, 65)), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRef f;
        const std::string path = Write(dir, "broken.wav", c.file);
        ASSERT_EQ(f->Load(path.c_str(), 1, nullptr), c.loadResult);
        if (c.loadResult) {
            EXPECT_EQ(f->LoadData(0), 0);
        }
        EXPECT_FALSE(f->GetLastError().empty());
    }
}

// A FIFO (or device) named as a wave file is refused at once: opening it for reading would wait
// for a writer for ever.
TEST(WavFileLoad, FifoIsRefusedWithoutWaiting) {
    testing_support::TempDir dir;
    const std::string fifo = dir.file("pipe.wav");
    // mkfifo makes a named pipe under the .wav name. Nothing writes to it, so a blocking open on
    // it would never return.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FileRef f;
    EXPECT_EQ(f->Load(fifo.c_str(), 1, nullptr), 0);
    EXPECT_EQ(f->GetLastError(), "Cannot open the wave file!(" + fifo + ")");
}

// LoadHeader records the path and where the data starts, but sets no format and makes no sound
// info. 44 is the 12-byte RIFF header, the 8-byte fmt header with its 16 bytes, and the 8-byte
// data header.
TEST(WavFileLoad, HeaderOnlyLoadLeavesTheSoundAlone) {
    testing_support::TempDir dir;
    const std::string path = Write(dir, "cues.wav", FileWithCues());
    FileRef f;
    ASSERT_EQ(f->LoadHeader(path.c_str(), nullptr), 1);
    EXPECT_EQ(f->GetFormatId(), 0);
    EXPECT_EQ(f->GetWavInfo(), nullptr);
    EXPECT_EQ(f->GetDataOffset(), 44u);
    EXPECT_STREQ(f->GetPath(), path.c_str());
}

// Only "WIOD" and "VXLI" are kept as extra chunks; "junk" is dropped on load and so is missing
// from the save.
TEST(WavFileLoad, LedChunksAreKeptAndWrittenBackOthersAreDropped) {
    testing_support::TempDir dir;
    const std::string path = Write(dir, "wio.wav",
                                   RiffBuilder()
                                       .Chunk("fmt ", FmtRecord(1, 1, 8000, 16))
                                       .Chunk("data", Pcm16({5, 6}))
                                       .Chunk("WIOD", {1, 2, 3})
                                       .Chunk("junk", {9, 9})
                                       .Chunk("VXLI", {4, 5, 6, 7})
                                       .Build());
    FileRef f;
    ASSERT_EQ(f->OpenWithData(path.c_str(), 0), 1);
    void* info = nullptr;
    // Kind 5 on the file gives the extra-chunk object, as it does on the sound.
    ASSERT_EQ(f->GetInfo(5, &info), 1);
    auto* extra = static_cast<I_WavDataExtraChunkInfo*>(info);
    ASSERT_EQ(extra->GetCount(), 2);
    ASSERT_NE(extra->FindChunk("WIOD"), nullptr);

    // Loading again replaces the chunks instead of adding to them.
    ASSERT_EQ(f->Load(path.c_str(), 1, nullptr), 1);
    EXPECT_EQ(extra->GetCount(), 2);

    const std::string out = dir.file("out.wav");
    ASSERT_EQ(f->Save(out.c_str()), 1);
    C_RiffFile riff;
    ASSERT_EQ(riff.Read(out.c_str(), "WAVE"), 1);
    ASSERT_NE(riff.FindChunk("WIOD"), nullptr);
    // The kept chunk is written back with its 3-byte length.
    EXPECT_EQ(riff.FindChunk("WIOD")->GetLength(), 3u);
    EXPECT_NE(riff.FindChunk("VXLI"), nullptr);
    EXPECT_EQ(riff.FindChunk("junk"), nullptr);
}

TEST(WavFileLoad, EncipheredInputIsReadFromAPrivateCopyThatGoesWithTheObject) {
    // The copies are counted in a temporary folder no other test or program writes in.
    const testing_support::PrivateTempFolder temp;
    // The key comes from the key folder beside the test binary, and EncryptFile answers 0 on
    // success.
    SetCipherKeyFolder(testing_support::BinDir());
    std::string key;
    ASSERT_TRUE(GetCipherKey(E_CipherKey::Settings, key));
    testing_support::TempDir dir;
    const std::string plain = Write(dir, "voice.wav", FileWithCues());
    const std::string enciphered = dir.file("voice.wenc");
    C_EncryptNewPC1 cipher;
    ASSERT_EQ(cipher.EncryptFile(plain.c_str(), enciphered.c_str(), key.c_str(), nullptr), 0);

    std::string copy;
    {
        FileRef f;
        ASSERT_EQ(f->OpenWithData(enciphered.c_str(), 0), 1) << f->GetLastError();
        // GetPath gives the plain copy in the temp folder, whose name starts with "xxx", not the
        // enciphered file.
        copy = f->GetPath();
        EXPECT_EQ(copy.rfind(platform::TempFolder() + "xxx", 0), 0u) << copy;
        EXPECT_TRUE(std::filesystem::exists(copy));
        EXPECT_EQ(Samples16(f->GetSampleData(), f->GetWavInfo()->GetDataSize()), Ramp(2000));
        EXPECT_EQ(EventsOf(f->GetWavData()).size(), 1u);
    }
    // The copy is gone once the file object is released at the end of the block.
    EXPECT_FALSE(std::filesystem::exists(copy));

    // A copy that cannot be deciphered leaves nothing behind either.
    const std::string wrongKey = dir.file("other.wenc");
    ASSERT_EQ(cipher.EncryptFile(plain.c_str(), wrongKey.c_str(), "NotTheKey", nullptr), 0);
    // Counts entries in the temp folder whose names start with "xxx"; PrivateTempFolder keeps that
    // folder to this test.
    auto copies = [] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(platform::TempFolder()))
            n += entry.path().filename().string().rfind("xxx", 0) == 0;
        return n;
    };
    const int before = copies();
    FileRef f;
    // With a wrong key, Load fails with an error, and no extra copy remains.
    EXPECT_EQ(f->Load(wrongKey.c_str(), 1, nullptr), 0);
    EXPECT_FALSE(f->GetLastError().empty());
    EXPECT_EQ(copies(), before);
}

// new gives one reference. The first Release drops the AddRef, the second deletes, and both answer
// 0.
TEST(WavFileLifetime, ReleaseDeletesOnceNoExtraReferenceIsLeft) {
    auto* f = new C_WavFile;
    f->AddRef();
    EXPECT_EQ(f->Release(), 0);  // the extra reference goes
    EXPECT_EQ(f->Release(), 0);  // the object goes (the sanitizer sees a leak otherwise)
}

// A sound made by GetWavData is owned and is released when another sound is attached. An attached
// sound is only borrowed: its rate is passed to its event manager, and DetachWavData hands it back
// once.
TEST(WavFileLifetime, AttachedSoundIsBorrowedOwnedSoundIsReleased) {
    C_WavData sound;
    sound.SetFormat(22050, 0, 1, 16, 16, 1);
    FileRef f;
    f->GetWavData();  // an owned one first: released by the attach
    f->AttachWavData(&sound);
    EXPECT_EQ(f->GetWavData(), &sound);
    EXPECT_EQ(sound.GetActionEventMgr()->GetSampleRate(), 22050);
    EXPECT_EQ(f->DetachWavData(), &sound);
    EXPECT_EQ(f->DetachWavData(), nullptr);
}

// The main index is read after the first '(' and the sub index after the next ','; a ')' must
// follow. Spaces and a '+' are allowed, text around the brackets is ignored, and a sub index
// without digits reads 0. A number past the int range is cut to 2147483647. On failure both
// outputs are 0, and in "(3)(,7)" the early ')' does not stop the search.
TEST(WavFileLabels, EventLabelGrammar) {
    struct Case {
        const char* label;
        int ok, main, sub;
    };
    const Case cases[] = {
        {"(3,7)", 1, 3, 7},
        {"x(1,2)y", 1, 1, 2},
        {"( 12 , -4 )", 1, 12, -4},
        {"(+5,abc)", 1, 5, 0},
        {"(3,7", 0, 0, 0},
        {"3,7)", 0, 0, 0},
        {")(,", 0, 0, 0},
        {"(3)(,7)", 1, 3, 7},
        {"", 0, 0, 0},
        {"(99999999999,1)", 1, 2147483647, 1},
    };
    for (const Case& c : cases) {
        int main = -1, sub = -1;
        EXPECT_EQ(C_WavFile::ParseEventLabel(c.label, &main, &sub), c.ok) << c.label;
        EXPECT_EQ(main, c.main) << c.label;
        EXPECT_EQ(sub, c.sub) << c.label;
    }
    // A null label with null outputs answers 0.
    EXPECT_EQ(C_WavFile::ParseEventLabel(nullptr, nullptr, nullptr), 0);
    // Only the first 255 characters take part.
    EXPECT_EQ(C_WavFile::ParseEventLabel((std::string(254, ' ') + "(1,2)").c_str(), nullptr, nullptr), 0);
}

// Case is ignored and surrounding spaces and tabs are trimmed, but the word must stand alone. A
// trailing digit, an inner space, empty or blank text, or null each answer 0.
TEST(WavFileLabels, SilenceLabel) {
    for (const char* yes : {"SILENCE", "silence", "  Silence\t"}) EXPECT_EQ(C_WavFile::IsSilenceLabel(yes), 1) << yes;
    for (const char* no : {"SILENCE1", "SIL ENCE", "", "   "}) EXPECT_EQ(C_WavFile::IsSilenceLabel(no), 0) << no;
    EXPECT_EQ(C_WavFile::IsSilenceLabel(nullptr), 0);
}

TEST(WavFileLabels, RewrittenLabelsKeepThePairsThatParse) {
    testing_support::TempDir dir;
    // "a:b)" becomes "(a,b)"; "a:b" without the bracket becomes "(a,b" which does not parse.
    testing_support::WriteFileText(dir.file("rules.ini"),
                                   "[Regex]\nExpList = {[Colon]}\n[Colon]\nRegex = (\\d+):(\\d+)(\\)?)\n"
                                   "Repl = ($1,$2$3\n");
    C_CueFormatConverter rules(dir.file("rules.ini"));
    ASSERT_EQ(rules.GetRuleCount(), 1u);
    int mains[C_WavFile::kMaxLabelPairs], subs[C_WavFile::kMaxLabelPairs], count = -1;
    // The text becomes "(1,2) (4,5) (3,4": two pairs parse, and the third, lacking its ')', is
    // left out.
    ASSERT_EQ(C_WavFile::ParseEventLabels("1:2) 4:5) 3:4", mains, subs, &count, &rules), 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(mains[0], 1);
    EXPECT_EQ(subs[0], 2);
    EXPECT_EQ(mains[1], 4);
    EXPECT_EQ(subs[1], 5);
    count = -1;
    // With no pair that parses, the call answers 0 and sets count to 0.
    EXPECT_EQ(C_WavFile::ParseEventLabels("3:4", mains, subs, &count, &rules), 0);
    EXPECT_EQ(count, 0);
    count = -1;
    // For text the rule cannot match, the call answers 0 and leaves count as it was.
    EXPECT_EQ(C_WavFile::ParseEventLabels("no digits", mains, subs, &count, &rules), 0);
    EXPECT_EQ(count, -1);
}

// A sound read without its samples and saved with the samples written as the file is written
// gives the very file Save writes for the sound holding them: header, metadata chunks after the
// data (cues, labels, LED chunks, an odd-sized one with its pad byte) and all. A writer that
// fails or writes another count leaves the file that was there, and a sound Save would convert
// first is refused before anything is written.
TEST(WavFileSave, SamplesWrittenAsTheFileIsWrittenGiveTheFileSaveWrites) {
    testing_support::TempDir dir;
    const std::vector<int16_t> samples = Ramp(2000);
    const Bytes pcm = Pcm16(samples);
    Bytes source = FileWithCues();
    // The LED chunks are built in a RIFF of their own. Its 12-byte header is skipped when
    // appending, and the RIFF size at offset 4 is rewritten as the total minus 8.
    const Bytes led = RiffBuilder().Chunk("WIOD", {1, 2, 3}).Chunk("VXLI", {4, 5, 6, 7}).Build();
    source.insert(source.end(), led.begin() + 12, led.end());
    le::Put32(&source[4], static_cast<uint32_t>(source.size() - 8));
    const std::string path = Write(dir, "in.wav", source);

    // The reference file, loaded with its samples and saved in full.
    const std::string whole = dir.file("whole.wav");
    {
        FileRef f;
        ASSERT_EQ(f->OpenWithData(path.c_str(), 0), 1);
        ASSERT_EQ(f->Save(whole.c_str()), 1) << f->GetLastError();
    }
    // Opens the same input without samples and saves with the data size given up front; the
    // callback must write exactly that many bytes to the FILE.
    const auto streamed = [&](const std::string& out, const std::function<bool(std::FILE*)>& write) {
        FileRef f;
        EXPECT_EQ(f->OpenWithEvents(path.c_str()), 1);
        return f->SaveStreamed(out.c_str(), static_cast<uint32_t>(pcm.size()), write);
    };
    const std::string out = dir.file("streamed.wav");
    ASSERT_EQ(streamed(out,
                       [&](std::FILE* fp) {
                           // In uneven pieces, as a filter hands them on.
                           for (size_t at = 0; at < pcm.size(); at += 998)
                               if (std::fwrite(pcm.data() + at, 1, std::min<size_t>(998, pcm.size() - at), fp) == 0)
                                   return false;
                           return true;
                       }),
              1);
    // The streamed file must equal the full save byte for byte.
    EXPECT_EQ(testing_support::ReadFileBytes(out), testing_support::ReadFileBytes(whole));

    const std::vector<unsigned char> before = testing_support::ReadFileBytes(out);
    const auto writeFirst = [&](size_t n) {
        return [&pcm, n](std::FILE* fp) { return std::fwrite(pcm.data(), 1, n, fp) == n; };
    };
    struct Case {
        const char* name;
        std::function<bool(std::FILE*)> write;
    };
    // A callback that fails, writes 2 bytes short, or writes 1 byte too many makes SaveStreamed
    // answer 0.
    const Case failures[] = {
        {"fails", [](std::FILE*) { return false; }},
        {"short", writeFirst(pcm.size() - 2)},
        {"long", [&](std::FILE* fp) { return writeFirst(pcm.size())(fp) && std::fputc(0, fp) != EOF; }},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streamed(out, c.write), 0);
        EXPECT_EQ(testing_support::ReadFileBytes(out), before);
        // Three entries remain: the input, the full save and the streamed file. No temporary file
        // is left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // no temp file left
    }

    // Save would convert a 12-bit sound, so SaveStreamed refuses it before calling the callback;
    // the assignment both marks the call and returns true.
    C_WavData twelve;
    twelve.SetFormat(8000, 0, 1, 12, 16, 1);
    FileRef writer;
    writer->AttachWavData(&twelve);
    bool called = false;
    EXPECT_EQ(writer->SaveStreamed(out.c_str(), 4, [&](std::FILE*) { return called = true; }), 0);
    writer->DetachWavData();
    EXPECT_FALSE(called);
    EXPECT_EQ(testing_support::ReadFileBytes(out), before);
}

// The forms that take an opened file are the road the path forms go: the same answers (result,
// error text, path, sound, events, file size and time) for every kind of file, good or broken,
// enciphered or not.
TEST(WavFileOpened, AnOpenedFileGivesWhatItsPathGives) {
    SetCipherKeyFolder(testing_support::BinDir());
    std::string key;
    ASSERT_TRUE(GetCipherKey(E_CipherKey::Settings, key));
    testing_support::TempDir dir;
    // A 36-byte IMA block, the same shape as in the events test.
    Bytes ima = {0x10, 0x00, 0x00, 0x00};
    ima.resize(36, 0x5a);
    const std::string cues = Write(dir, "cues.wav", FileWithCues());
    const std::string enciphered = dir.file("cues.wenc");
    C_EncryptNewPC1 cipher;
    ASSERT_EQ(cipher.EncryptFile(cues.c_str(), enciphered.c_str(), key.c_str(), nullptr), 0);
    // Good files (plain, enciphered, 8-bit, IMA) and broken ones (data past the end, 24-bit, not
    // RIFF).
    const std::string inputs[] = {
        cues,
        enciphered,
        Write(dir, "8.wav", RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 8)).Chunk("data", {1, 2, 3}).Build()),
        Write(dir, "ima.wav", RiffBuilder().Chunk("fmt ", ImaFmt(1, 8000, 36, 65)).Chunk("data", ima).Build()),
        Write(dir, "cut.wav",
              RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).RawChunk("data", 100000, Bytes(64, 0)).Build()),
        Write(dir, "24.wav", RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 24)).Chunk("data", {0, 0, 0}).Build()),
        Write(dir, "rifx.wav", Text("RIFX0000WAVEfmt ")),
    };
    const struct timespec times[2] = {{1000, 0}, {1000000000, 0}};  // access, modification (2001)
    // Every input gets the same known times, so the two roads can be compared on file time.
    for (const std::string& input : inputs) ASSERT_EQ(::utimensat(AT_FDCWD, input.c_str(), times, 0), 0);

    struct Answer {
        int ok = 0;
        std::string error, path;
        int fileSize = 0;
        std::string fileTime;
        int year = 0;
        uint32_t dataSize = 0;
        std::vector<int16_t> samples;
        size_t events = 0;
        bool operator==(const Answer&) const = default;
    };
    using Open = std::function<int(C_WavFile&)>;
    // Opens through the given road. A thrown format error, or else the last error, becomes the
    // error text; only a successful open fills in the rest.
    const auto answer = [](const Open& open) {
        Answer a;
        FileRef f;
        try {
            a.ok = open(*f.file);
        } catch (const C_WavFormatError& e) {
            a.error = e.what();
        }
        if (a.error.empty()) a.error = f->GetLastError();
        if (!a.ok) return a;
        a.path = f->GetPath();
        a.fileSize = f->GetFileSize();
        a.fileTime = f->GetFileTime()->GetText();
        a.year = f->GetFileTime()->GetYear();
        I_WavData* sound = f->GetWavData();
        a.dataSize = sound->GetDataSize();
        // Only whole 16-bit words are taken, so the 3-byte 8-bit data gives one.
        if (const uint8_t* bytes = sound->GetSampleData()) a.samples = Samples16(bytes, sound->GetDataSize() & ~1u);
        // Events and silence regions are counted together.
        a.events = EventsOf(sound).size() + sound->GetActionEventMgr()->GetSilenceRegionList()->GetCount();
        return a;
    };
    for (const std::string& input : inputs) {
        // Gives a fresh OpenedFile for each call.
        const auto file = [&] { return platform::OpenedFile::Open(input); };
        const struct {
            const char* name;
            Open byPath, byFile;
        } roads[] = {
            {"with data", [&](C_WavFile& f) { return f.OpenWithData(input.c_str(), 0); },
             [&](C_WavFile& f) { return f.OpenWithData(file(), 0); }},
            {"with events", [&](C_WavFile& f) { return f.OpenWithEvents(input.c_str()); },
             [&](C_WavFile& f) { return f.OpenWithEvents(file()); }},
            {"leaving samples", [&](C_WavFile& f) { return f.OpenLeavingSamples(input.c_str()); },
             [&](C_WavFile& f) { return f.OpenLeavingSamples(file()); }},
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(input + " " + road.name);
            Answer byPath = answer(road.byPath), byFile = answer(road.byFile);
            if (input == enciphered) {  // each read has a private plain copy of its own
                EXPECT_EQ(byFile.path.rfind(platform::TempFolder() + "xxx", 0), 0u) << byFile.path;
                byPath.path = byFile.path = "";
                byPath.fileTime = byFile.fileTime = "";  // the copies' times
                byPath.year = byFile.year = 0;
            } else if (byPath.ok) {
                EXPECT_EQ(byFile.path, input);
                EXPECT_EQ(byFile.year, 2001) << byFile.fileTime;
            }
            EXPECT_EQ(byFile.ok, byPath.ok);
            EXPECT_EQ(byFile.error, byPath.error);
            // Every field must match, including the samples and the counts.
            EXPECT_TRUE(byFile == byPath);
        }
    }
}

// Every step of a load reads the file that was opened: a file saved over its name after the open
// (a new file renamed into place) is never read, in part or whole.
TEST(WavFileOpened, AFileReplacedUnderItsNameAfterTheOpenReadsAsTheFirst) {
    testing_support::TempDir dir;
    const std::string path = Write(dir, "voice.wav", FileWithCues());
    // Stereo at 8000 Hz with 9000 samples, so any read of it would give another rate, size and
    // samples.
    const Bytes other = RiffBuilder()
                            .Chunk("fmt ", FmtRecord(1, 2, 8000, 16))
                            .Chunk("data", Pcm16(std::vector<int16_t>(9000, 7)))
                            .Build();
    struct Case {
        const char* name;
        std::function<int(C_WavFile&, const platform::OpenedFilePtr&)> open;
    };
    const Case cases[] = {
        {"with data", [](C_WavFile& f, const platform::OpenedFilePtr& file) { return f.OpenWithData(file, 0); }},
        {"leaving samples",
         [](C_WavFile& f, const platform::OpenedFilePtr& file) { return f.OpenLeavingSamples(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::OpenedFilePtr file = platform::OpenedFile::Open(path);
        ASSERT_TRUE(file);
        // After the open, another file is renamed over the name.
        Write(dir, "other.wav", other);
        std::filesystem::rename(dir.file("other.wav"), path);
        FileRef f;
        ASSERT_EQ(c.open(*f.file, file), 1) << f->GetLastError();
        // The path reported is still the name, but size, rate, samples and events are the first
        // file's.
        EXPECT_STREQ(f->GetPath(), path.c_str());
        EXPECT_EQ(f->GetFileSize(), static_cast<int>(FileWithCues().size()));
        EXPECT_EQ(f->GetWavInfo()->GetSampleRate(), 16000u);
        EXPECT_EQ(Samples16(f->GetSampleData(), f->GetWavInfo()->GetDataSize()), Ramp(2000));
        EXPECT_EQ(EventsOf(f->GetWavData()).size(), 1u);
        // The name gets the first file back for the next case.
        Write(dir, "voice.wav", FileWithCues());
    }
}
