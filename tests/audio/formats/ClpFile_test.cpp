// The CLP files: the padding ramp, the header values, the chip stream of a save, the pause and
// event words, loading back, and that a save leaves no temporary file (a failed one included).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "audio/formats/ClpFile.h"
#include "audio/formats/MpmFormatBase.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "PrivateTempFolder.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

// The coded stream of a saved container, as the container reader finds it.
std::vector<uint8_t> StreamOf(const std::vector<uint8_t>& file) {
    S_MpmContents contents;
    std::string error;
    EXPECT_TRUE(ReadMpmContents(file, std::string(file.begin(), file.begin() + 4), contents, error)) << error;
    return contents.coded;
}

std::vector<int32_t> ClpFileTone(uint32_t count) {
    std::vector<int32_t> v(count);
    for (uint32_t i = 0; i < count; ++i)
        v[i] = static_cast<int32_t>(8000 * std::sin(i * 0.3) + 3000 * std::sin(i * 0.05));
    return v;
}

C_WavData* ToneSound(uint32_t count) {
    Format f = Mono16();
    f.rate = 8000;
    return FromValues(f, ClpFileTone(count));
}

// The writer's pause and event words without a whole save.
struct MarkerProbe : C_Clp1File {
    using C_MpmFile::m_entries;
    using C_MpmFile::m_stream;
    std::vector<uint16_t> Words() const {
        std::vector<uint16_t> w;
        for (size_t i = 0; i + 1 < m_stream.size(); i += 2) w.push_back(le::Get16(m_stream.data() + i));
        return w;
    }
};

}  // namespace

TEST(ClpFile, PaddingFallsLinearlyToZero) {
    std::vector<int16_t> run(200, 0);
    run.back() = 1000;
    const std::vector<int16_t> padded = C_ClpFile::PadToFrames(run.data(), 200, 192);
    ASSERT_EQ(padded.size(), 384u);  // 184 samples more
    for (uint32_t k = 1; k <= 184; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(padded[199 + k], static_cast<int16_t>(std::trunc(1000.0 - k * (1000.0 / 184))));
    }
    EXPECT_EQ(padded.back(), 0);
    EXPECT_EQ(C_ClpFile::PadToFrames(run.data(), 192, 192).size(), 192u);
}

TEST(ClpFile, SavesChipFramesInTheContainer) {
    TempDir dir;
    struct Case {
        std::unique_ptr<C_ClpFile> file;
        const char* tag;
        int id;
        int mode;
        size_t frameBytes;
    };
    Case cases[3] = {{std::make_unique<C_Clp1File>(), "WCP1", 22, 1, 14},
                     {std::make_unique<C_Clp2File>(), "WCP2", 23, 2, 20},
                     {std::make_unique<C_Clp3File>(), "WCP3", 16, 3, 26}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.tag);
        SoundRef sound(ToneSound(200));
        const std::string path = dir.file(std::string(c.tag) + ".bin");
        c.file->AttachWavData(sound.get());
        ASSERT_EQ(c.file->Save(path.c_str()), 1) << c.file->GetLastError();
        c.file->DetachWavData();
        EXPECT_EQ(c.file->PaddingCount(), 184);
        const auto f = ReadFileBytes(path);
        EXPECT_EQ(std::string(f.begin(), f.begin() + 4), c.tag);
        EXPECT_EQ(le::Get16(f.data() + 10), c.mode);
        EXPECT_EQ(le::Get16(f.data() + 36), 16);
        EXPECT_EQ(le::Get16(f.data() + 46), 16);
        EXPECT_EQ(le::Get16(f.data() + 60), 6);
        // 200 samples padded to 384: two chip frames, then the end byte.
        const auto stream = StreamOf(f);
        ASSERT_EQ(stream.size(), 2 * c.frameBytes + 1);
        EXPECT_EQ(le::Get16(stream.data()) >> 13 & 3, c.mode);
        EXPECT_EQ(le::Get16(stream.data()) & 0x8000, 0);
        EXPECT_EQ(stream.back(), 0);
        EXPECT_EQ(le::Get32(f.data() + 52), 384u);  // decoded-back words of the padded run

        C_WavFileFormat registry;
        EXPECT_EQ(registry.DetectFormat(path.c_str()), c.id);
        std::unique_ptr<I_WavFile> opened(registry.Open(path.c_str(), 1, 0));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->GetFormatId(), c.id);
        EXPECT_EQ(opened->GetCodecKind(), 4);
        EXPECT_EQ(opened->GetWavInfo()->GetSampleCount(), 200u);
    }
}

TEST(ClpFile, PauseAndEventWords) {
    MarkerProbe probe;
    probe.m_entries = {{0, 0x12, 0x25}};
    probe.WriteMarker(1, 2500, -1);
    EXPECT_EQ(probe.Words(), (std::vector<uint16_t>{0x8000, 0x8000, 0x81C4}));  // 1024 + 1024 + 452
    probe.m_stream.clear();
    probe.WriteMarker(2, 100, 0);
    EXPECT_EQ(probe.Words(), (std::vector<uint16_t>{0x8464, 0x25 << 8 | 0x12}));
    probe.m_stream.clear();
    probe.WriteMarker(2, 1024, 0);  // 1024 is written as 0
    EXPECT_EQ(probe.Words(), (std::vector<uint16_t>{0x8400, 0x25 << 8 | 0x12}));
    probe.m_stream.clear();
    probe.WriteMarker(1, 0, -1);
    EXPECT_TRUE(probe.m_stream.empty());
}

TEST(ClpFile, EventsAndSilenceBetweenRuns) {
    // Sound, then 2000 samples of silence, then sound: a run, pause words, a run.
    TempDir dir;
    std::vector<int32_t> values = ClpFileTone(4000);
    for (int i = 1000; i < 3000; ++i) values[static_cast<size_t>(i)] = 0;
    Format f = Mono16();
    f.rate = 8000;
    SoundRef sound(FromValues(f, values));
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 100, nullptr, 1);
    sound->SetSilenceRegionsFromSegments(sound->DetectSilence(1, 64));
    const std::string path = dir.file("events.wcp");
    ASSERT_TRUE(SaveWith<C_Clp2File>(sound.get(), path));
    const auto stream = StreamOf(ReadFileBytes(path));
    // The first run: 1000 samples extended to 1152 (6 frames), the event in its first frame.
    ASSERT_GT(stream.size(), 6 * 20u + 2);
    EXPECT_EQ(le::Get16(stream.data()) >> 10 & 7, 1);
    EXPECT_EQ(le::Get16(stream.data() + 20), 3 | 1 << 8 | 2 << 14);  // (100 + 32) / 64 = 2
    size_t at = 22 + 5 * 20;
    uint32_t paused = 0;
    while (at + 1 < stream.size() && (le::Get16(stream.data() + at) & 0x8000)) {
        const uint32_t n = le::Get16(stream.data() + at) & 0x3FF;
        paused += n ? n : 1024;
        at += 2;
    }
    EXPECT_EQ(paused, 3000u - 1152u);
    EXPECT_EQ(le::Get16(stream.data() + at) >> 13 & 3, 2);  // the second run's first frame

    C_WavFileFormat registry;
    std::unique_ptr<I_WavFile> opened(registry.Open(path.c_str(), 1, 0));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetWavInfo()->GetSampleCount(), 4000u);
}

TEST(ClpFile, SavesLeaveNoTemporaryFile) {
    TempDir dir;
    testing_support::PrivateTempFolder temp;
    SoundRef sound(ToneSound(1000));
    ASSERT_TRUE(SaveWith<C_Clp3File>(sound.get(), dir.file("ok.wcp")));
    EXPECT_TRUE(temp.Empty());

    // A codec that fails: the save answers 0, keeps the old file and leaves nothing behind.
    struct FailingClp : C_Clp3File {
        int DecodeFrameFile(const char*, int, int16_t*, uint32_t*) override { return 0; }
    };
    const std::string kept = dir.file("ok.wcp");
    const auto before = ReadFileBytes(kept);
    EXPECT_FALSE(SaveWith<FailingClp>(sound.get(), kept));
    EXPECT_EQ(ReadFileBytes(kept), before);
    EXPECT_TRUE(temp.Empty());
}

// A run longer than the coder's pieces (its last frame partial or whole, events inside) gives the
// file the frame-file road gives for the run whole.
template <class File>
struct WholeRoad : File {
    bool CodesInPieces() const override { return false; }
};

TEST(ClpFile, LongRunsCodedInPiecesGiveTheWholeRunsFile) {
    constexpr uint32_t kPiece = 1024 * 192;
    struct Case {
        uint32_t count;
        bool (*pieces)(I_WavData*, const std::string&);
        bool (*whole)(I_WavData*, const std::string&);
    };
    const Case cases[] = {{2 * kPiece + 1000, SaveWith<C_Clp3File>, SaveWith<WholeRoad<C_Clp3File>>},
                          {2 * kPiece, SaveWith<C_Clp1File>, SaveWith<WholeRoad<C_Clp1File>>}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TempDir dir;
        SoundRef sound(ToneSound(c.count));
        sound->GetActionEventMgr()->AddEventBySamplePos(2, kPiece - 10, nullptr, 1);
        sound->GetActionEventMgr()->AddEventBySamplePos(5, c.count - 50, nullptr, 3);
        ASSERT_TRUE(c.pieces(sound.get(), dir.file("pieces.wcp")));
        ASSERT_TRUE(c.whole(sound.get(), dir.file("whole.wcp")));
        const auto pieces = ReadFileBytes(dir.file("pieces.wcp"));
        EXPECT_GT(StreamOf(pieces).size(), 2 * kPiece / 192 * 14u);
        EXPECT_TRUE(pieces == ReadFileBytes(dir.file("whole.wcp")));
    }
}
