// WAVE files written and read a slice at a time: the writer's file is the one C_WavFile::Save
// writes, the reader gives C_WavFile's samples whatever the slices, other kinds go through
// C_WavFile, and damaged data chunks are refused.
#include "audio/model/WavSlices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/WavFileBuilder.h"
#include "audio/model/WavFile.h"
#include "test_support.h"

using namespace wav_test;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

// More samples than one slice of the kits' run files (64 Ki), ending inside a slice.
std::vector<int16_t> LongSound(size_t n = 150001) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((i * 7919 + (i >> 9) * 131) % 65536 - 32768);
    return v;
}

std::vector<int16_t> ReadInSlices(C_WavSliceReader& in, uint32_t slice) {
    std::vector<int16_t> out(size_t{in.Count()} * in.Channels());
    for (uint32_t done = 0; done < in.Count();) {
        const uint32_t n = std::min(slice, in.Count() - done);
        if (!in.Read(out.data() + size_t{done} * in.Channels(), n)) {
            ADD_FAILURE() << in.Error();
            break;
        }
        done += n;
    }
    return out;
}

}  // namespace

TEST(WavSlices, WritesTheFileCWavFileSavesAndReadsItBackInAnySlices) {
    TempDir dir;
    std::vector<int16_t> sound = LongSound();
    const std::string path = dir.file("slices.wav");
    {
        C_WavSliceWriter out(path, 16000, 1, static_cast<uint32_t>(sound.size()));
        for (size_t done = 0; done < sound.size();) {
            const size_t n = std::min<size_t>(70000, sound.size() - done);  // slices of uneven length
            ASSERT_TRUE(out.Write(sound.data() + done, n)) << out.Error();
            done += n;
        }
        ASSERT_TRUE(out.Commit()) << out.Error();
    }
    // The same sound saved whole by C_WavFile: the same bytes.
    C_WavData whole;
    const auto bytes = static_cast<uint32_t>(2 * sound.size());
    whole.AttachData(reinterpret_cast<uint8_t*>(sound.data()), bytes);
    whole.SetFormat(16000, bytes, 1, 16, 16, 1);
    C_WavFile saver;
    saver.AttachWavData(&whole);
    ASSERT_TRUE(saver.Save(dir.file("whole.wav").c_str()));
    saver.DetachWavData();
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(dir.file("whole.wav")));

    for (uint32_t slice : {1u, 4096u, 65536u, 200000u}) {
        SCOPED_TRACE(slice);
        C_WavSliceReader in;
        ASSERT_TRUE(in.Open(path.c_str())) << in.Error();
        EXPECT_EQ(in.Rate(), 16000u);
        EXPECT_EQ(in.Bits(), 16);
        EXPECT_EQ(in.Channels(), 1);
        ASSERT_EQ(in.Count(), sound.size());
        EXPECT_EQ(ReadInSlices(in, slice), sound);
        int16_t one;
        EXPECT_FALSE(in.Read(&one, 1));  // past the end
    }
}

TEST(WavSlices, AWriterGivenOtherThanItsSamplesKeepsTheOldFile) {
    TempDir dir;
    const std::string path = Write(dir, "old.wav", {1, 2, 3});
    const std::vector<int16_t> sound = Ramp(100);
    {
        C_WavSliceWriter out(path, 8000, 1, 100);
        ASSERT_TRUE(out.Write(sound.data(), 99));
        EXPECT_FALSE(out.Commit());  // one short
        EXPECT_FALSE(out.Error().empty());
    }
    {
        C_WavSliceWriter out(path, 8000, 1, 100);
        EXPECT_FALSE(out.Write(sound.data(), 101));  // one too many
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
}

TEST(WavSlices, OtherKindsComeThroughCWavFile) {
    TempDir dir;
    // Stereo 16-bit PCM is read from the file, 8-bit PCM through C_WavFile (as 8-bit).
    const std::vector<int16_t> pairs = Ramp(1000);
    const std::string stereo =
        Write(dir, "stereo.wav",
              riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 2, 8000, 16)).Chunk("data", Pcm16(pairs)).Build());
    C_WavSliceReader in;
    ASSERT_TRUE(in.Open(stereo.c_str())) << in.Error();
    EXPECT_EQ(in.Channels(), 2);
    ASSERT_EQ(in.Count(), 500u);
    EXPECT_EQ(ReadInSlices(in, 77), pairs);

    const std::string narrow =
        Write(dir, "8bit.wav",
              riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 8)).Chunk("data", Bytes(300, 0x80)).Build());
    ASSERT_TRUE(in.Open(narrow.c_str())) << in.Error();
    EXPECT_EQ(in.Bits(), 8);
    EXPECT_EQ(in.Count(), 300u);
    int16_t sample;
    EXPECT_FALSE(in.Read(&sample, 1));  // only 16-bit samples are handed out
}

TEST(WavSlices, DamagedFilesAreRefusedWithAReason) {
    TempDir dir;
    const Bytes fmt = FmtRecord(1, 1, 8000, 16);
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        // The data chunk says 2000 bytes, the file holds 1000 of them.
        {"short", riff_test::RiffBuilder().Chunk("fmt ", fmt).RawChunk("data", 2000, Bytes(1000, 1)).Build(),
         "runs past the end"},
        // 1001 bytes: half a sample at the end.
        {"odd", riff_test::RiffBuilder().Chunk("fmt ", fmt).Chunk("data", Bytes(1001, 1)).Build(), "whole number"},
        {"no wave", Bytes(64, 'x'), ""},
        {"no format", riff_test::RiffBuilder().Chunk("data", Bytes(100, 1)).Build(), ""},
        {"rate 0", riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 0, 16)).Chunk("data", Bytes(100, 1)).Build(),
         "sample rate 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(dir, std::string(c.name) + ".wav", c.file);
        C_WavSliceReader in;
        bool opened = true;
        std::string error;
        try {
            opened = in.Open(path.c_str());
            error = in.Error();
        } catch (const C_WavFormatError& e) {
            opened = false;  // C_WavFile's own refusal of a format it cannot read
            error = e.what();
        }
        EXPECT_FALSE(opened);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The reader of an opened file reads that file, also after another was saved over its name.
TEST(WavSlices, AnOpenedFileIsReadEvenWhenItsNameHoldsAnotherLater) {
    TempDir dir;
    const std::vector<int16_t> sound = LongSound(70001);
    const std::string path =
        Write(dir, "in.wav",
              riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 16000, 16)).Chunk("data", Pcm16(sound)).Build());
    const platform::OpenedFilePtr file = platform::OpenedFile::Open(path);
    ASSERT_TRUE(file);
    Write(dir, "other.wav",
          riff_test::RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).Chunk("data", Pcm16(Ramp(10))).Build());
    std::filesystem::rename(dir.file("other.wav"), path);
    C_WavSliceReader in;
    ASSERT_TRUE(in.Open(file)) << in.Error();
    EXPECT_EQ(in.Rate(), 16000u);
    EXPECT_EQ(ReadInSlices(in, 4093), sound);
    C_WavSliceReader byName;
    ASSERT_TRUE(byName.Open(path.c_str())) << byName.Error();
    EXPECT_EQ(byName.Count(), 10u);
}
