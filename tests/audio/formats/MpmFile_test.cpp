// The MPM container: the header and block layout byte by byte, the coded stream's items (frames,
// uncoded runs, pauses, event data, the end byte), event methods 1-3, the segment records and
// what a failed save or a bad file does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <typeinfo>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/audio/FakePinSource.h"
#include "Samples.h"
#include "testkit/SoundBuilder.h"
#include "testkit/SpeechLikeSignal.h"
#include "audio/formats/EamFile.h"
#include "audio/formats/MdpcmContainerFiles.h"
#include "audio/formats/MpmFile.h"
#include "audio/formats/W374MpmFile.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

// A 12-bit speech-like ramp of n samples (no silence).
std::vector<uint16_t> MpmFileTone(uint32_t n, double amplitude = 900.0) {
    return testing_support::Tone12(n, amplitude, 0.21);
}

std::vector<uint8_t> SaveMpm(I_WavData* sound, const std::string& path) {
    EXPECT_TRUE(SaveWith<C_MpmFile>(sound, path));
    return ReadFileBytes(path);
}

uint32_t U32(const std::vector<uint8_t>& f, size_t at) { return le::Get32(f.data() + at); }
uint16_t U16(const std::vector<uint8_t>& f, size_t at) { return le::Get16(f.data() + at); }

// The coded bytes of a container file.
std::vector<uint8_t> MpmFileStream(const std::vector<uint8_t>& f) {
    return std::vector<uint8_t>(f.begin() + 76, f.begin() + 76 + U32(f, 72));
}

// The item types of a stream of method 1 events (u16 event data), walking it item by item.
std::vector<int> ItemTypes(const std::vector<uint8_t>& s, int longLength = 64, int shortLength = 16) {
    std::vector<int> types;
    for (size_t at = 0; at < s.size();) {
        const int type = s[at] & 15;
        types.push_back(type);
        if (type == 0) break;
        const bool event = type == 2 || type == 4 || type == 6 || type == 8;
        size_t size = 0;
        if (type <= 2) size = 3;
        else if (type <= 4) size = 4 + U16(s, at + 2);
        else size = 2 + 5 * (type >= 7 ? longLength : shortLength) / 8;
        at += size + (event ? 2 : 0);
    }
    return types;
}

TEST(MpmFile, HeaderAndBlocks) {
    TempDir dir;
    SoundRef sound(ChipSound(MpmFileTone(200)));
    sound->GetWriteParam()->SetRange(100, 7);  // 100 ms -> 800 samples at 8 kHz
    const std::vector<uint8_t> f = SaveMpm(sound.get(), dir.file("a.mpm"));
    ASSERT_GT(f.size(), 100u);
    const uint32_t coded = U32(f, 72);
    const uint32_t decoded = U32(f, 52);
    struct Field {
        size_t offset;
        int size;
        uint32_t want;
    } const fields[] = {
        {4, 2, 0x0110},
        {6, 2, 62},
        {8, 2, 1},
        {10, 2, 5},
        {12, 2, 8000},
        {14, 2, 3400},
        {24, 4, 14},  // no events: an "MCMD" block of its header only
        {28, 4, 62},
        {32, 4, 14 + coded},
        {36, 2, 12},
        {38, 4, 76 + coded + 2 * decoded},
        {42, 4, 200},
        {46, 2, 12},
        {48, 4, 76 + coded},
        {56, 2, 7},
        {58, 2, 800},
        {60, 2, 4},
        {20, 4, 76 + coded + 2 * decoded + 400},
        {16, 4, 76 + coded + 2 * decoded + 400 + 14},
        {66, 2, 14},
        {68, 4, 76},  // "MFRM": size, offset of the coded bytes
    };
    for (const Field& x : fields) EXPECT_EQ(x.size == 2 ? U16(f, x.offset) : U32(f, x.offset), x.want) << x.offset;
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "WMPM");
    EXPECT_EQ(std::string(f.begin() + 62, f.begin() + 66), "MFRM");
    const uint32_t mcmd = U32(f, 20), wsil = U32(f, 16);
    EXPECT_EQ(std::string(f.begin() + mcmd, f.begin() + mcmd + 4), "MCMD");
    EXPECT_EQ(U32(f, mcmd + 6), mcmd + 14);
    EXPECT_EQ(U32(f, mcmd + 10), 0u);
    EXPECT_EQ(std::string(f.begin() + wsil, f.begin() + wsil + 4), "WSIL");
    EXPECT_EQ(U16(f, wsil + 4), 16);
    EXPECT_EQ(U16(f, wsil + 6), 8);
    EXPECT_EQ(f.size(), wsil + 16u);

    // No silence: one coded segment, three long frames, the last 8 samples padded into a short
    // frame, then the single end byte.
    const std::vector<uint8_t> s = MpmFileStream(f);
    EXPECT_EQ(ItemTypes(s), (std::vector<int>{7, 7, 7, 5, 0}));
    EXPECT_EQ(s.size(), 3 * 42 + 12 + 1u);
    EXPECT_EQ(s[1], 2047 >> 4) << "the fill value precedes the first frame";
    EXPECT_EQ(decoded, 192 + 16u);
}

TEST(MpmFile, FramePacking) {
    // Codes as the MDPCM codec writes them (signed bytes) go into sign bits and nibbles.
    const uint8_t frame[17] = {0 | (5 << 1), 1, 0xFF, 7, 0xF9, 0, 15, 0xF1, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    struct Probe : C_MpmFile {
        using C_MpmFile::m_stream;
    };
    Probe probe;
    probe.WriteFrame(frame, 16, -1);
    const std::vector<uint8_t> want = {
        (5 << 4) | 5,
        2047 >> 4,
        0b01001010,
        0x11 /* 1, -1 */,
        0x77 /* 7, -7 */,
        0xF0 /* 0, 15 */,
        0x2F /* -15, 2 */,
        0x00,
        0x33,
        0x33,
        0x33,
        0x33,
    };
    EXPECT_EQ(probe.m_stream, want);
}

TEST(MpmFile, EventsRideTheirFramesAndShortenSilences) {
    TempDir dir;
    std::vector<uint16_t> samples = MpmFileTone(600);
    for (uint32_t i = 300; i < 400; ++i) samples[i] = 2048;  // a silence 300..399
    SoundRef sound(ChipSound(samples));
    I_SilenceSegmentList* detected = sound->DetectSilence(1, 64);
    ASSERT_EQ(detected->GetCount(), 1);
    ASSERT_EQ(detected->GetAt(0)->GetStart(), 300u);
    ASSERT_EQ(detected->GetAt(0)->GetEnd(), 399u);
    sound->GetActionEventMgr()->AddEventBySamplePos(5, 100, nullptr, 3);
    sound->GetActionEventMgr()->AddEventBySamplePos(9, 399, nullptr, 0x41);  // on the silence's last sample
    const std::vector<uint8_t> f = SaveMpm(sound.get(), dir.file("e.mpm"));

    // "MCMD": two entries; "WSIL": the silence one sample shorter.
    const uint32_t mcmd = U32(f, 20), wsil = U32(f, 16);
    EXPECT_EQ(U32(f, 24), 14 + 2 * 6u);
    EXPECT_EQ(U32(f, mcmd + 10), 2u);
    EXPECT_EQ(U32(f, mcmd + 14), 100u);
    EXPECT_EQ(f[mcmd + 18], 5);
    EXPECT_EQ(f[mcmd + 19], 3);
    EXPECT_EQ(U32(f, wsil + 12), 1u);
    EXPECT_EQ(U32(f, wsil + 16), 300u);
    EXPECT_EQ(U32(f, wsil + 20), 398u);

    // Samples 0..100 hold one long and two short frames (96 samples), the event on the last
    // with its value (5 << 8) | rotl2(3) = 0x050C; the 4 samples up to the silence follow.
    const std::vector<uint8_t> s = MpmFileStream(f);
    EXPECT_EQ(s[0] & 15, 7);
    EXPECT_EQ(s[42] & 15, 5);
    EXPECT_EQ(s[54] & 15, 6);
    EXPECT_EQ(U16(s, 54 + 12), 0x050C);
    const std::vector<int> types = ItemTypes(s);
    EXPECT_EQ(types.back(), 0);
    EXPECT_EQ(std::count(types.begin(), types.end(), 6) + std::count(types.begin(), types.end(), 8) +
                  std::count(types.begin(), types.end(), 2) + std::count(types.begin(), types.end(), 4),
              2);
    EXPECT_NE(std::find(types.begin(), types.end(), 1), types.end()) << "the silence is a pause";
}

TEST(MpmFile, WriteModeOneWritesUncodedRunsAndPauses) {
    TempDir dir;
    std::vector<uint16_t> samples = MpmFileTone(500);
    for (uint32_t i = 200; i < 300; ++i) samples[i] = 2048;
    SoundRef sound(ChipSound(samples));
    sound->DetectSilence(1, 64);
    sound->GetWriteParam()->SetWriteMode(1);
    const std::vector<uint8_t> f = SaveMpm(sound.get(), dir.file("w.mpm"));
    EXPECT_EQ(U16(f, 60), 5);
    for (int type : ItemTypes(MpmFileStream(f))) EXPECT_LE(type, 4);
    EXPECT_EQ(ItemTypes(MpmFileStream(f)), (std::vector<int>{3, 1, 3, 0}));
    // The last run ends with (last + 2047) / 2 and 2047, so the chip glides to the mid value.
    const std::vector<uint8_t> s = MpmFileStream(f);
    EXPECT_EQ(s[s.size() - 2], 2047 >> 4);
    EXPECT_EQ(s[s.size() - 3], ((samples.back() + 2047) / 2) >> 4);
}

TEST(MpmFile, LoadDataGivesDecodedBackOrSourceWords) {
    TempDir dir;
    const std::vector<uint16_t> samples = MpmFileTone(300);
    SoundRef sound(ChipSound(samples));
    const std::string path = dir.file("l.mpm");
    SaveMpm(sound.get(), path);
    C_MpmFile source, decoded;
    ASSERT_TRUE(source.OpenWithData(path.c_str(), 1));
    ASSERT_TRUE(decoded.OpenWithData(path.c_str(), 0));
    EXPECT_EQ(source.GetFormatId(), 6);
    EXPECT_EQ(source.GetCodecKind(), 1);
    const std::vector<uint16_t> exact = Words(source.GetWavData());
    const std::vector<uint16_t> coded = Words(decoded.GetWavData());
    EXPECT_EQ(exact, samples);
    ASSERT_EQ(coded.size(), samples.size());
    EXPECT_NE(coded, samples);
    double error = 0;
    for (size_t i = 0; i < samples.size(); ++i) error += std::abs(int(coded[i]) - int(samples[i]));
    EXPECT_LT(error / samples.size(), 40.0) << "decoded-back words follow the source";

    // A container with fewer decoded-back words than samples opens with its source words.
    std::vector<uint8_t> f = ReadFileBytes(path);
    le::Put32(f.data() + 52, 100);
    const std::string shortPath = dir.file("short.mpm");
    testing_support::WriteFileBytes(shortPath, std::vector<unsigned char>(f.begin(), f.end()));
    C_MpmFile fewer;
    ASSERT_TRUE(fewer.OpenWithData(shortPath.c_str(), 0));
    EXPECT_EQ(Words(fewer.GetWavData()), samples);
}

TEST(MpmFile, WrongMethodFailsEverySaveAndKeepsTheFile) {
    TempDir dir;
    SoundRef sound(ChipSound(MpmFileTone(100)));
    sound->GetActionEventMgr()->AddEventBySamplePos(5, 10, nullptr, 3);
    FakePinSource pins(7);
    sound->GetWriteParam()->SetExtraObject(&pins);
    const std::string path = dir.file("keep.mpm");
    testing_support::WriteFileText(path, "keep");
    for (int i = 0; i < 2; ++i) {
        C_MpmFile file;
        file.AttachWavData(sound.get());
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.Save(path.c_str()), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_NE(file.GetLastError().find("Wrong Converting Method:7(MpmFile:"), std::string::npos);
        file.DetachWavData();
        EXPECT_EQ(testing_support::ReadFileText(path), "keep");
    }
    // A frame rate of 0 with method 3 is a reason, not a division by zero.
    pins.SetMethod(3);
    pins.SetFrameRate(0);
    C_MpmFile file;
    file.AttachWavData(sound.get());
    EXPECT_EQ(file.Save(path.c_str()), 0);
    EXPECT_NE(file.GetLastError().find("frame rate"), std::string::npos);
    file.DetachWavData();
    sound->GetWriteParam()->SetExtraObject(nullptr);
}

TEST(MpmFile, AFileThatCannotBeWrittenIsAFailure) {
    // The file goes out in pieces: a target that cannot be created fails the save with a reason,
    // and a folder standing where the file should go is left as it was.
    TempDir dir;
    SoundRef sound(ChipSound(MpmFileTone(40000)));
    for (const std::string& path : {dir.file("missing/out.mpm"), dir.path().string()}) {
        C_MpmFile file;
        file.AttachWavData(sound.get());
        EXPECT_EQ(file.Save(path.c_str()), 0) << path;
        EXPECT_NE(file.GetLastError().find("cannot write"), std::string::npos) << file.GetLastError();
        file.DetachWavData();
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST(MpmFile, EncoderErrorsLeaveNoFile) {
    TempDir dir;
    SoundRef sound(ChipSound(MpmFileTone(3000)));
    FakePinSource pins(3, 50);  // 8000 / 50 + 2 = 162 samples a frame
    pins.UsePin(0, 0);
    sound->GetWriteParam()->SetExtraObject(&pins);
    I_ActionEventMgr* events = sound->GetActionEventMgr();
    events->AddEventBySamplePos(253, 1000, nullptr, 1);
    events->AddEventBySamplePos(253, 1500, nullptr, 0);
    // Positions are the list's order; an event kept by time lands out of order.
    I_ActionEvent* late = events->AddEventBySamplePos(253, 1600, nullptr, 1);
    late->SetSamplePos(1200);  // before the frame that began at 1500
    const std::string path = dir.file("bad.mpm");
    C_MpmFile file;
    file.AttachWavData(sound.get());
    EXPECT_THROW(file.Save(path.c_str()), std::runtime_error);
    file.DetachWavData();
    EXPECT_FALSE(std::filesystem::exists(path));
    // Through the registry the error reaches the caller too, and the sound is free again.
    C_WavFileFormat::InstallFormatWriter();
    EXPECT_THROW(sound->SaveAs(RT_MPM, path.c_str()), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(path));
    sound->GetWriteParam()->SetExtraObject(nullptr);
}

TEST(MpmFile, PinImagesAndDutyPairsThroughTheExtraObject) {
    TempDir dir;
    SoundRef sound(ChipSound(MpmFileTone(3000)));
    FakePinSource pins(3, 50);
    pins.UsePin(0, 0);
    pins.UsePin(1, 1);
    sound->GetWriteParam()->SetExtraObject(&pins);
    I_ActionEventMgr* events = sound->GetActionEventMgr();
    events->AddEventBySamplePos(253, 1000, nullptr, 0xFF);
    events->AddEventBySamplePos(252, 1050, nullptr, 0x0F);
    std::vector<uint8_t> f = SaveMpm(sound.get(), dir.file("bam.mpm"));
    uint32_t mcmd = U32(f, 20);
    ASSERT_EQ(U32(f, mcmd + 10), 2u);  // one 204 record at 1000, the end record at 2999
    EXPECT_EQ(U32(f, mcmd + 14), 1000u);
    EXPECT_EQ(f[mcmd + 18], 204);
    EXPECT_EQ(U32(f, mcmd + 20), 2999u);
    EXPECT_EQ(f[mcmd + 24], 205);
    // The 204 value in the stream is followed by its pin data: length 10, mask 1, used 0b11 and
    // the images (pin 0 high everywhere, pin 1 high in bytes 0-3).
    std::vector<uint8_t> s = MpmFileStream(f);
    const std::vector<uint8_t> record = {0x00, 0xCC, 10, 0x01, 0x03, 3, 3, 3, 3, 1, 1, 1, 1};
    EXPECT_NE(std::search(s.begin(), s.end(), record.begin(), record.end()), s.end());
    const std::vector<uint8_t> end = {0x00, 0xCD};
    EXPECT_NE(std::search(s.begin(), s.end(), end.begin(), end.end()), s.end());

    pins.SetMethod(2);
    events->ClearEvents();
    events->AddEventBySamplePos(251, 10, nullptr, 0x0F);
    events->AddEventBySamplePos(247, 100, nullptr, 0x0C);
    f = SaveMpm(sound.get(), dir.file("pwm.mpm"));
    mcmd = U32(f, 20);
    ASSERT_EQ(U32(f, mcmd + 10), 3u);
    EXPECT_EQ(U32(f, mcmd + 14 + 12), 100u);
    EXPECT_EQ(f[mcmd + 14 + 12 + 5], 0x03);
    sound->GetWriteParam()->SetExtraObject(nullptr);
}

// Speech over a soft tone: no stretch is silent in either sound's format (the silence rule of
// some writers looks at the sound itself). Long enough to spill its decoded words, and to leave
// after the last event a run long enough to be coded in parts (two of 65536 samples). Made once
// for the four file classes: the words are only read.
const std::vector<uint16_t>& MpmFileLongWords() {
    static const std::vector<uint16_t> words = [] {
        std::vector<uint16_t> w = speech_like::Make(C_WordSpool::kSpillAt + 50'000, 16000);
        const std::vector<uint16_t> tone = MpmFileTone(static_cast<uint32_t>(w.size()), 300.0);
        for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<uint16_t>(std::clamp(w[i] + tone[i] - 2048, 0, 4095));
        return w;
    }();
    return words;
}

// A long 16-bit mono sound is converted piece by piece as it is coded and written, and its
// decoded-back words pass through a spill file: the file is the one its 12-bit words give when
// they are held whole.
template <class File>
void MpmFileCheckConvertedInPiecesIsConvertedWhole(std::initializer_list<int> writeModes) {
    TempDir dir;
    const std::vector<uint16_t>& words = MpmFileLongWords();
    std::vector<int32_t> values(words.size());
    for (size_t i = 0; i < words.size(); ++i) values[i] = (int32_t{words[i]} - 2048) * 16;
    SoundRef wide(FromValues(Mono16(), values));
    SoundRef chip(ChipSound(words, 16000));
    for (SoundRef* s : {&wide, &chip}) {
        // Events inside the sound cut its runs and frames.
        (*s)->GetActionEventMgr()->AddEventBySamplePos(1, 700001, nullptr, 1);
        (*s)->GetActionEventMgr()->AddEventBySamplePos(2, 900000, nullptr, 1);
    }
    for (int writeMode : writeModes) {
        SCOPED_TRACE(typeid(File).name());
        wide->GetWriteParam()->SetWriteMode(writeMode);
        chip->GetWriteParam()->SetWriteMode(writeMode);
        const std::string inPieces = dir.file("pieces"), whole = dir.file("whole");
        ASSERT_TRUE(SaveWith<File>(wide.get(), inPieces));
        ASSERT_TRUE(SaveWith<File>(chip.get(), whole));
        const std::vector<uint8_t> a = ReadFileBytes(inPieces), b = ReadFileBytes(whole);
        ASSERT_EQ(U32(a, 42), words.size());
        EXPECT_GT(U32(a, 52), C_WordSpool::kSpillAt);
        EXPECT_TRUE(a == b) << "write mode " << writeMode << " first difference at "
                            << (std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin()) << " of "
                            << a.size() << ", " << b.size() << " bytes";
        for (size_t i = 0; i < words.size(); i += 4999) ASSERT_EQ(U16(a, U32(a, 38) + 2 * i), words[i]) << i;
    }
}

TEST(MpmFile, LongSoundsConvertedInPiecesGiveTheWholeWordsFile) {
    MpmFileCheckConvertedInPiecesIsConvertedWhole<C_MpmFile>({0, 1});
    MpmFileCheckConvertedInPiecesIsConvertedWhole<C_MdmFile>({0});
    MpmFileCheckConvertedInPiecesIsConvertedWhole<C_W374MpmFile>({0});
    MpmFileCheckConvertedInPiecesIsConvertedWhole<C_EamFile>({0});
}

TEST(MpmFile, SegmentRecords) {
    using R = C_MpmFile::S_SegmentRecord;
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> silences;
        int writeMode;
        std::vector<R> want;
    };
    const Case cases[] = {
        {{}, 0, {{1, 0, 100}}},
        {{{10, 19}}, 0, {{1, 0, 10}, {3, 10, 10}, {1, 20, 80}}},
        {{{0, 9}, {90, 150}}, 1, {{3, 0, 10}, {2, 10, 80}, {3, 90, 10}}},
        {{{1, 9}}, 0, {{1, 0, 1}, {3, 1, 9}, {1, 10, 90}}},  // one audio sample is still audio
    };
    for (const Case& c : cases) {
        const std::vector<R> got = C_MpmFile::SegmentRecords(c.silences, 100, c.writeMode);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.want[i].kind) << i;
            EXPECT_EQ(got[i].first, c.want[i].first) << i;
            EXPECT_EQ(got[i].length, c.want[i].length) << i;
        }
    }
}

TEST(MpmFile, LoadTrustsNoOffset) {
    TempDir dir;
    SoundRef sound(ChipSound(MpmFileTone(300)));
    sound->GetActionEventMgr()->AddEventBySamplePos(5, 10, nullptr, 3);
    const std::vector<uint8_t> good = SaveMpm(sound.get(), dir.file("good.mpm"));
    const uint32_t mcmd = U32(good, 20), wsil = U32(good, 16);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } const cases[] = {
        {"MCMD offset", 20, 0xFFFFFFF0u},       {"MCMD count", mcmd + 10, 0x40000000u},
        {"MFRM count", 72, 0x7FFFFFFFu},        {"decoded count", 52, 0x7FFFFFFFu},
        {"source count", 42, 0x7FFFFFFFu},      {"source offset", 38, 0xFFFFFFFFu},
        {"WSIL count", wsil + 12, 0x10000000u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        le::Put32(bad.data() + c.at, c.value);
        const std::string path = dir.file("bad.mpm");
        testing_support::WriteFileBytes(path, std::vector<unsigned char>(bad.begin(), bad.end()));
        C_MpmFile file;
        EXPECT_EQ(file.OpenWithData(path.c_str(), 0), 0) << c.what;
        EXPECT_FALSE(file.GetLastError().empty()) << c.what;
    }
    for (size_t cut : {size_t{10}, size_t{61}, good.size() - 1}) {
        const std::string path = dir.file("short.mpm");
        testing_support::WriteFileBytes(path, std::vector<unsigned char>(good.begin(), good.begin() + cut));
        C_MpmFile file;
        EXPECT_EQ(file.OpenWithData(path.c_str(), 0), 0) << cut;
    }
}

}  // namespace
