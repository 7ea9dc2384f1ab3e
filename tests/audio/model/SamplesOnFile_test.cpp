// A WAVE file opened with its samples left in the file: the same sound as one read whole, the
// same bytes from every writer (those that read pieces from the file and those that ask for the
// block), the old samples after the file was replaced, and a clear failure after it was cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/model/SamplesOnFile.h"
#include "audio/model/WavData.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "testkit/RiffBuilder.h"
#include "testkit/WavFileBuilder.h"
#include "test_support.h"

using testing_support::ReadFileBytes;
using testing_support::SourceDir;
using testing_support::TempDir;
using namespace wav_test;

namespace {

// A file opened either way, released when it goes.
struct Opened {
    C_WavFile* file = new C_WavFile;
    explicit Opened(const std::string& path, bool leaving) {
        ok = leaving ? file->OpenLeavingSamples(path.c_str()) : file->OpenWithData(path.c_str(), 0);
    }
    ~Opened() { file->Release(); }
    C_WavData* sound() const { return static_cast<C_WavData*>(file->GetWavData()); }
    int ok = 0;
};

std::vector<uint8_t> Block(C_WavData* sound) {
    const uint8_t* bytes = sound->GetSampleData();
    return std::vector<uint8_t>(bytes, bytes + sound->GetDataSize());
}

// The bundled speech with an event and a silence region, saved as a plain WAVE file.
std::string SpeechWithEvents(const TempDir& dir) {
    C_WavFile file;
    if (!file.OpenWithData((SourceDir() + "/tests/data/speech/speech2_8k.wav").c_str(), 0)) return {};
    I_WavData* sound = file.GetWavData();
    sound->GetActionEventMgr()->AddEventBySamplePos(2, 1200, nullptr, 5);
    sound->GetActionEventMgr()->AddSilenceRegion(300, 90);
    const std::string path = dir.file("speech.wav");
    return file.Save(path.c_str()) ? path : std::string();
}

}  // namespace

TEST(SamplesOnFile, TheSoundIsTheOneReadWholeAndIsReadOnFirstAsking) {
    TempDir dir;
    const std::string speech = SpeechWithEvents(dir);
    ASSERT_FALSE(speech.empty());
    const Bytes imaBlock(256, 0);
    struct Case {
        const char* name;
        std::string path;
        bool leftOnFile;  // ADPCM is decoded at once: only that gives its size
    } cases[] = {
        {"speech with events", speech, true},
        {"8-bit",
         Write(
             dir, "8.wav",
             riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 8)).Chunk("data", Bytes(777, 0x90)).Build()),
         true},
        {"16-bit stereo",
         Write(
             dir, "st.wav",
             riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 2, 8000, 16)).Chunk("data", Pcm16(Ramp(600))).Build()),
         true},
        {"IMA ADPCM",
         Write(dir, "ima.wav",
               riff_test::RiffBuilder().Chunk("fmt ", ImaFmt(1, 8000, 256, 505)).Chunk("data", imaBlock).Build()),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened whole(c.path, false), left(c.path, true);
        ASSERT_EQ(whole.ok, 1);
        ASSERT_EQ(left.ok, 1) << left.file->GetLastError();
        EXPECT_EQ(left.sound()->SamplesOnFile() != nullptr, c.leftOnFile);
        I_WavInfo* a = whole.sound()->GetWavInfo();
        I_WavInfo* b = left.sound()->GetWavInfo();
        EXPECT_EQ(b->GetSampleCount(), a->GetSampleCount());
        EXPECT_EQ(b->GetChannels(), a->GetChannels());
        EXPECT_EQ(b->GetBitsPerSample(), a->GetBitsPerSample());
        EXPECT_EQ(left.sound()->GetActionEventMgr()->GetEventList()->GetCount(),
                  whole.sound()->GetActionEventMgr()->GetEventList()->GetCount());
        EXPECT_EQ(left.sound()->GetSilenceRegionCount(), whole.sound()->GetSilenceRegionCount());
        EXPECT_EQ(Block(left.sound()), Block(whole.sound()));
        EXPECT_EQ(left.sound()->SamplesOnFile(), nullptr);  // held from the first asking on
    }
}

TEST(SamplesOnFile, ThreadsAskingAtOnceShareOneRead) {
    TempDir dir;
    const std::string path = Write(
        dir, "ramp.wav",
        riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).Chunk("data", Pcm16(Ramp(50000))).Build());
    Opened left(path, true);
    ASSERT_EQ(left.ok, 1);
    std::vector<const uint8_t*> seen(6);
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = left.sound()->SampleView().bytes; });
    }
    for (const uint8_t* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(Samples16(seen[0], 100000), Ramp(50000));
}

// Writers that read the sound a piece at a time read it from the file (16-bit words as they lie,
// 8-bit ones converted); the others ask for the block. The files are the ones a sound read whole
// gives, also for a length that ends inside a speech frame (the padded run is built in the block
// that takes the decoded words).
TEST(SamplesOnFile, EveryWriterGivesTheBytesOfASoundReadWhole) {
    TempDir dir;
    C_WavFileFormat::InstallFormatWriter();
    const std::string speech = SpeechWithEvents(dir);
    Bytes eight(4001);  // an odd length: no whole number of speech frames
    for (size_t i = 0; i < eight.size(); ++i)
        eight[i] = static_cast<uint8_t>(128 + 100 * ((i / 40) % 2 ? 1 : -1) + i % 17);
    const std::string eightBit =
        Write(dir, "eight.wav",
              riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 8)).Chunk("data", eight).Build());
    // 16-bit words ending loud, off a frame's end (the pad fades from there), longer than a block.
    const std::string loud = Write(
        dir, "loud.wav",
        riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).Chunk("data", Pcm16(Ramp(40001))).Build());
    // Stereo, over several of the large blocks the source-file writers go through.
    const std::string wide = Write(dir, "wide.wav",
                                   riff_test::RiffBuilder()
                                       .Chunk("fmt ", FmtRecord(1, 2, 8000, 16))
                                       .Chunk("data", Pcm16(Ramp(2 * 150001)))
                                       .Build());
    const std::vector<int> every = {1, 3, 4, 5, 7, 8, 12, 13, 14, 16, 20, 21, 22, 30, 39, 40};
    const struct {
        std::string input;
        std::vector<int> ids;
    } cases[] = {{speech, every}, {eightBit, every}, {loud, every}, {wide, {1, 13}}};
    for (const auto& [input, ids] : cases) {
        for (int id : ids) {
            SCOPED_TRACE(input + " as id " + std::to_string(id));
            const std::string a = dir.file("whole" + std::to_string(id)), b = dir.file("left" + std::to_string(id));
            Opened whole(input, false), left(input, true);
            ASSERT_EQ(whole.sound()->SaveAs(static_cast<E_ResType>(id), a.c_str()), 1);
            ASSERT_EQ(left.sound()->SaveAs(static_cast<E_ResType>(id), b.c_str()), 1);
            EXPECT_EQ(ReadFileBytes(b), ReadFileBytes(a));
        }
    }
}

// A long sound left in its file is scanned for silence in parts read from there: the segments of
// the sound read whole, and the block is not read for it.
TEST(SamplesOnFile, ALongSoundsSilenceIsFoundWithoutReadingTheBlock) {
    TempDir dir;
    std::vector<int16_t> pcm(4'500'000, 2000);
    for (size_t i = 0; i < pcm.size(); i += 97'003)
        std::fill(pcm.begin() + i, pcm.begin() + std::min(pcm.size(), i + 40'000), 0);
    std::fill(pcm.end() - 3000, pcm.end(), 0);  // and it ends quiet
    const std::string path =
        Write(dir, "long.wav",
              riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 16000, 16)).Chunk("data", Pcm16(pcm)).Build());
    Opened whole(path, false), left(path, true);
    ASSERT_EQ(whole.ok, 1);
    ASSERT_EQ(left.ok, 1);
    const auto segments = [](C_WavData* sound) {
        std::vector<std::pair<uint32_t, uint32_t>> found;
        I_SilenceSegmentList* list = sound->DetectSilence(16, 100);
        for (int i = 0; list && i < list->GetCount(); ++i)
            found.emplace_back(list->GetAt(i)->GetStart(), list->GetAt(i)->GetEnd());
        return found;
    };
    const auto expected = segments(whole.sound());
    EXPECT_GT(expected.size(), 40u);
    EXPECT_EQ(segments(left.sound()), expected);
    EXPECT_NE(left.sound()->SamplesOnFile(), nullptr);
}

TEST(SamplesOnFile, AReplacedFileGivesTheOldSamplesACutOneFailsAndWritesNothing) {
    TempDir dir;
    C_WavFileFormat::InstallFormatWriter();
    const Bytes wav =
        riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).Chunk("data", Pcm16(Ramp(40000))).Build();
    const std::string path = Write(dir, "in.wav", wav);

    // Saved over its own path (a new file renamed into place) after opening.
    Opened replaced(path, true);
    ASSERT_EQ(replaced.ok, 1);
    const std::string other = Write(dir, "other.wav",
                                    riff_test::RiffBuilder()
                                        .Chunk("fmt ", FmtRecord(1, 1, 8000, 16))
                                        .Chunk("data", Pcm16(std::vector<int16_t>(40000, 7)))
                                        .Build());
    std::filesystem::rename(other, path);
    const std::string out = dir.file("out.p16");
    ASSERT_EQ(replaced.sound()->SaveAs(RT_P16, out.c_str()), 1);
    Opened reference(Write(dir, "ref.wav", wav), false);
    const std::string expected = dir.file("expected.p16");
    ASSERT_EQ(reference.sound()->SaveAs(RT_P16, expected.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(expected));

    // Cut short after opening: the writer reading pieces and the first asking for the block
    // both fail with the reason, and the file that was there stays.
    const std::string cutPath = Write(dir, "cut.wav", wav);
    for (int id : {RT_P16, RT_WAV}) {
        SCOPED_TRACE(id);
        Opened cut(cutPath, true);
        ASSERT_EQ(cut.ok, 1);
        std::filesystem::resize_file(cutPath, 44 + 1000);
        const std::string target = Write(dir, "target", Bytes{1, 2, 3});
        try {
            cut.sound()->SaveAs(static_cast<E_ResType>(id), target.c_str());
            ADD_FAILURE() << "no failure";
        } catch (const C_SamplesOnFileError& e) {
            EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
        std::filesystem::resize_file(cutPath, wav.size());
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 6u);  // in, out, ref, expected, cut, target: no temporary left
}
