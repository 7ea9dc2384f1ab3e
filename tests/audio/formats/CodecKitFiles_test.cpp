// The files coded by the codec kits: codec options, pause marks and pending events, the frame
// copies of WLPC, SBD and ESB from hand-built frame files, the boxes of a missing kit or
// procedure, and the bit-rate warning, with the kit stand-ins of the build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BoxRecorder.h"
#include "ByteFields.h"
#include "tests/audio/FrameFileRun.h"
#include "testkit/SoundBuilder.h"
#include "testkit/WavFileBuilder.h"
#include "audio/formats/CodecKitFiles.h"
#include "audio/formats/MpmFormatBase.h"
#include "audio/model/WavFile.h"
#include "common/CUDllFile.h"
#include "common/LeBytes.h"
#include "interfaces/CodecKitExports.h"
#include "platform/DynamicLoader.h"
#include "platform/MessageBox.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using Bytes = std::vector<uint8_t>;

using testing_support::shownBoxes;

// Records the boxes shown and lets the library find its kits in `folder` (the program's folder,
// which holds none, when empty); both undone at the end.
struct KitScope {
    testing_support::BoxRecorder boxes{platform::IDOK};
    ModuleHandle oldModule = g_CULibModule;
    explicit KitScope(const std::string& kitPath = {}) {
        g_CULibModule = kitPath.empty() ? nullptr : platform::LoadModule(kitPath);
    }
    ~KitScope() { g_CULibModule = oldModule; }
};

std::string BuiltKit(const char* name) { return std::string(TEST_BUILD_DIR) + "/bin/" + name + ".so"; }

struct Owner : platform::MessageTarget {
    platform::LRESULT HandleMessage(std::uint32_t, platform::WPARAM, platform::LPARAM) override { return 0; }
};

// Opens the protected steps of each class for the tests.
template <class File>
struct Probe : File {
    using C_MpmFile::m_entries;
    using C_MpmFile::m_stream;
    using File::File;
    using File::FlushPendingEvent;
};

struct WlpcProbe : Probe<C_WlpcFile> {
    WlpcProbe() : Probe<C_WlpcFile>(29, "WLPC") {}
};

template <class File>
struct FrameProbe : Probe<File> {
    void SetFramePath(const std::string& p) { this->m_framePath = p; }
};

using testing_support::Append16;

// CopyFrames over frame bytes: its result and what it wrote.
template <class File>
std::pair<int, Bytes> Copy(File& file, const Bytes& frames, uint32_t start, uint32_t count,
                           const std::vector<S_McmdEntry>& events) {
    return RunOverFrames(frames, [&](std::FILE* in, std::FILE* out) {
        return file.CopyFrames(in, out, 3, start, count, events.data(), static_cast<int>(events.size()));
    });
}

C_WavData* Speechlike(uint32_t count) {
    std::vector<int32_t> v(count);
    for (uint32_t i = 0; i < count; ++i) v[i] = static_cast<int32_t>(6000 * std::sin(i * 0.21) * std::sin(i * 0.004));
    Format f = Mono16();
    f.rate = 8000;
    return FromValues(f, v);
}

}  // namespace

TEST(CodecKitFiles, CodecOptions) {
    EXPECT_EQ(C_MclpFile::CodecMode(0), 0);
    EXPECT_EQ(C_MclpFile::CodecMode(1), 1);
    EXPECT_EQ(C_MclpFile::CodecMode(2), 0);
    EXPECT_EQ(C_MclpFile::CodecMode(-1), 0);

    struct SbdRow {
        int32_t option, rate, flag;
    } sbd[] = {{0, 16000, 0}, {65536, 0, 1}, {12000, 12000, 0}, {0x1FA0, 8096, 0}, {0x12EE0, 12000, 1}};
    for (const SbdRow& r : sbd) {
        SCOPED_TRACE(r.option);
        EXPECT_EQ(C_SbdFile::BitRateOf(r.option).bitRate, r.rate);
        EXPECT_EQ(C_SbdFile::BitRateOf(r.option).flag, r.flag);
    }
    const auto esb = C_EsbFile::SettingOf(160);
    EXPECT_EQ(esb.bitRate, 16000);
    EXPECT_EQ(esb.parameter, 0.0f);
    EXPECT_EQ(esb.flag, 0.0f);
    const auto flagged = C_EsbFile::SettingOf(static_cast<int32_t>(0x80030050u));
    EXPECT_EQ(flagged.bitRate, 8000);
    EXPECT_EQ(flagged.parameter, 3.0f);
    EXPECT_EQ(flagged.flag, 1.0f);
    EXPECT_EQ(C_EsbFile::SettingOf(0).bitRate, 16000);
}

TEST(CodecKitFiles, PauseMarksAndPendingEvents) {
    Probe<C_MclpFile> file;
    file.m_entries = {{0, 0x12, 0x25}};  // value 0x1294
    // An event mark of 100 then a pause of 50: the pause 99, the event record, the pause 51.
    file.WriteMarker(2, 100, 0);
    file.WriteMarker(1, 50, -1);
    EXPECT_EQ(file.m_stream, (Bytes{0x31, 0x06, 0x13, 0x00, 0x12, 0x25, 0x31, 0x03}));

    // Pause marks hold 12 bits: 10000 samples take three marks.
    file.m_stream.clear();
    file.WriteMarker(1, 10000, -1);
    EXPECT_EQ(file.m_stream, (Bytes{0xF1, 0xFF, 0xF1, 0xFF, 0x21, 0x71}));  // 4095, 4095, 1810

    // The event pending at the end of the stream is written before the end word.
    file.m_stream.clear();
    file.WriteMarker(2, 2, 0);
    file.WriteEndMarker();
    EXPECT_EQ(file.m_stream, (Bytes{0x11, 0x00, 0x13, 0x00, 0x12, 0x25, 0xFF, 0xFF}));
}

TEST(CodecKitFiles, WlpcCopiesShortAndLongFramesWithMarkBlocks) {
    Bytes frames = {0};
    Append16(frames, 10);                                       // long frame bytes
    Append16(frames, 6);                                        // short frame bytes
    Append16(frames, 192);                                      // samples per frame
    const Bytes shortFrame = {1, 1, 1, 1, 0x08, 1};             // bit 3 of byte 4 set: short
    const Bytes longFrame = {2, 2, 2, 2, 0x00, 2, 2, 2, 2, 2};  // clear: long
    for (const Bytes* f : {&shortFrame, &longFrame, &shortFrame}) frames.insert(frames.end(), f->begin(), f->end());
    const std::vector<S_McmdEntry> events = {{10, 1, 1},  {192, 2, 1}, {200, 2, 2}, {384, 3, 1},
                                             {390, 3, 2}, {400, 3, 3}, {401, 3, 4}};
    WlpcProbe file;
    auto [result, out] = Copy(file, frames, 0, 576, events);
    ASSERT_EQ(result, 1);
    Bytes expected = {0x03, 10, 1, 1};
    expected.insert(expected.end(), shortFrame.begin(), shortFrame.end());
    expected.insert(expected.end(), {0x13, 0, 2, 1, 8, 2, 2});
    expected.insert(expected.end(), longFrame.begin(), longFrame.end());
    expected.insert(expected.end(), {0x23, 0, 3, 1, 6, 3, 2, 16, 3, 3});  // the fourth event is not written
    expected.insert(expected.end(), shortFrame.begin(), shortFrame.end());
    EXPECT_EQ(out, expected);

    EXPECT_EQ(Copy(file, {0, 10, 0}, 0, 0, {}).first, 0);  // a header cut short
    Bytes cut = frames;
    cut.resize(cut.size() - 3);  // the file ends inside a frame: the copy ends
    EXPECT_EQ(Copy(file, cut, 0, 576, {}).first, 1);
}

TEST(CodecKitFiles, SbdCopiesFramesByTheirLengthFile) {
    TempDir dir;
    FrameProbe<C_SbdFile> file;
    const std::string framePath = dir.file("frames");
    file.SetFramePath(framePath);
    Bytes fpt;
    for (uint16_t w : {2, 3, 0}) Append16(fpt, w);  // 4 bytes, 6 bytes, then the rest
    WriteFileBytes(framePath + ".fpt", fpt);
    Bytes frames(20, 0xEE);  // codec header, not copied
    for (uint8_t b = 1; b <= 14; ++b) frames.push_back(b);
    const std::vector<S_McmdEntry> events = {{100, 1, 1},  {1024, 2, 1}, {1030, 2, 2}, {2048, 3, 1},
                                             {2049, 3, 2}, {2050, 3, 3}, {2051, 3, 4}, {2052, 3, 5}};
    auto [result, out] = Copy(file, frames, 0, 3072, events);
    ASSERT_EQ(result, 1);
    // The codec header {16000, 13, 0} once, then marks and frames; positions scaled by 4.
    Bytes expected = {0x80, 0x3E, 0x0D, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), {0x90, 25, 1, 1, 1, 2, 3, 4});
    expected.insert(expected.end(), {0x91, 0, 2, 1, 1, 2, 2, 0, 5, 6, 7, 8, 9, 10});
    expected.insert(expected.end(), {0x92, 0, 3, 1, 0, 3, 2, 0, 3, 3, 11, 12, 13, 14});
    EXPECT_EQ(out, expected);
    EXPECT_EQ(file.CodedByteCount(), 14u);

    // The header goes once per save: a second run starts with its frames.
    WriteFileBytes(framePath + ".fpt", fpt);
    EXPECT_EQ(Copy(file, frames, 0, 3072, {}).second.size(), 14u);
    std::filesystem::remove(framePath + ".fpt");
    EXPECT_EQ(Copy(file, frames, 0, 3072, {}).first, 0);  // no frame-length file
}

TEST(CodecKitFiles, EsbSwapsBytePairsAndReadsByteLengths) {
    TempDir dir;
    FrameProbe<C_EsbFile> file;
    const std::string framePath = dir.file("frames");
    file.SetFramePath(framePath);
    WriteFileBytes(framePath + ".fpt", Bytes{0x7F, 1, 0});  // lead byte, 2 bytes, the rest
    Bytes frames(44, 0xEE);
    for (uint8_t b = 1; b <= 6; ++b) frames.push_back(b);
    auto [result, out] = Copy(file, frames, 0, 256, {{0, 7, 9}});
    ASSERT_EQ(result, 1);
    // No codec header; the mark block {0x90, 0, 7, 9} and the frames swapped in pairs.
    EXPECT_EQ(out, (Bytes{0, 0x90, 9, 7, 2, 1, 4, 3, 6, 5}));
}

TEST(CodecKitFiles, AMissingKitOrProcedureFailsTheSaveWithItsBox) {
    TempDir dir;
    SoundRef sound(Speechlike(2000));
    {
        KitScope scope;  // the test program's folder holds no kit
        const std::string path = dir.file("missing.wmcp");
        EXPECT_FALSE(SaveWith<C_MclpFile>(sound.get(), path));
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_FALSE(shownBoxes.empty());
        EXPECT_EQ(shownBoxes[0].caption, "WaveFileUtil");
        EXPECT_EQ(shownBoxes[0].text.rfind("Load '", 0), 0u) << shownBoxes[0].text;
        EXPECT_NE(shownBoxes[0].text.find("Mcpkit.so' failed !\r\nError Code "), std::string::npos)
            << shownBoxes[0].text;
    }
    {
        // A kit without the procedure: another kit under Mcpkit's name.
        std::filesystem::copy_file(BuiltKit("Sbkit"), dir.file("Mcpkit.so"));
        KitScope scope(dir.file("Mcpkit.so"));
        const std::string path = dir.file("noproc.wmcp");
        EXPECT_FALSE(SaveWith<C_MclpFile>(sound.get(), path));
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_FALSE(shownBoxes.empty());
        EXPECT_EQ(shownBoxes[0].caption, "WaveFileUtil");
        EXPECT_EQ(shownBoxes[0].text.rfind("Get 'MCP_GetFrameSize()' address from '", 0), 0u) << shownBoxes[0].text;
    }
    {
        KitScope scope;
        const std::string path = dir.file("missing.wsbd");
        EXPECT_FALSE(SaveWith<C_SbdFile>(sound.get(), path));
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_FALSE(shownBoxes.empty());
        EXPECT_NE(shownBoxes[0].text.find("Sbkit.so' failed"), std::string::npos) << shownBoxes[0].text;
    }
}

TEST(CodecKitFiles, BitRateWarningOnlyWithAnOwnerWindow) {
    KitScope scope(BuiltKit("Sbkit"));
    TempDir dir;
    SoundRef sound(Speechlike(4000));
    sound->GetWriteParam()->SetCodecOption(12000);
    const std::string path = dir.file("rate.wsbd");
    ASSERT_TRUE(SaveWith<C_SbdFile>(sound.get(), path));
    EXPECT_TRUE(shownBoxes.empty());

    Owner owner;
    C_SbdFile file;
    file.SetOwnerWindow(&owner);
    file.AttachWavData(sound.get());
    ASSERT_EQ(file.Save(path.c_str()), 1) << file.GetLastError();
    file.DetachWavData();
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].caption, "Warning");
    EXPECT_TRUE(shownBoxes[0].owned);
    const std::string head = "Specified bit rate (12.000000 Kbps) could not be achieved while encoding to '" + path +
                             "'.\nActual bit rate = ";
    EXPECT_EQ(shownBoxes[0].text.rfind(head, 0), 0u) << shownBoxes[0].text;
    EXPECT_EQ(shownBoxes[0].text.substr(shownBoxes[0].text.size() - 5), " Kbps");
}

// A run longer than the slices in which the run's WAV files pass: the decoded-back words are the
// kit's decode of the whole run, with its WAV files written and read whole, then silence to the
// run's end (SBD) or to its last whole frame (ESB).
TEST(CodecKitFiles, BlockKitRunsLongerThanAWavSliceComeBackWhole) {
    TempDir dir;
    const uint32_t count = 150001;  // two 64 Ki slices and a part, a partial frame at the end
    SoundRef sound(Speechlike(count));
    std::vector<int16_t> samples;
    for (int32_t v : Values(sound.get())) samples.push_back(static_cast<int16_t>(v));
    const Bytes wav = riff_test::RiffBuilder()
                          .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 16))
                          .Chunk("data", wav_test::Pcm16(samples))
                          .Build();
    const std::string input = dir.file("run.wav");
    WriteFileBytes(input, wav);

    struct Case {
        const char* kit;
        bool esb;
        uint32_t decodedWords;
    } cases[] = {{"Sbkit", false, count}, {"Esbkit", true, (count + 127) / 128 * 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kit);
        KitScope scope(BuiltKit(c.kit));
        const std::string path = dir.file(std::string(c.kit) + ".out");
        ASSERT_TRUE(c.esb ? SaveWith<C_EsbFile>(sound.get(), path) : SaveWith<C_SbdFile>(sound.get(), path));
        const Bytes file = ReadFileBytes(path);
        S_MpmHeader h;
        LeReader r(file.data(), file.size());
        MpmHeaderFields(r, h);
        ASSERT_TRUE(r.Ok());
        ASSERT_EQ(h.decodedCount, c.decodedWords);
        ASSERT_LE(uint64_t{h.decodedOffset} + 2 * h.decodedCount, file.size());

        // The kit called directly on the whole run's WAV; its decoded WAV read whole.
        ModuleHandle kit = platform::LoadModule(BuiltKit(c.kit));
        ASSERT_NE(kit, nullptr);
        const std::string frames = dir.file("frames"), back = dir.file("back.wav");
        const int32_t coded = c.esb ? reinterpret_cast<EsbEncodeFn>(platform::ModuleSymbol(kit, "ESB_Encode"))(
                                          input.c_str(), frames.c_str(), (frames + ".fpt").c_str(), 16000, 0.0f, 0.0f)
                                    : reinterpret_cast<SbEncodeFn>(platform::ModuleSymbol(kit, "EncodeByBitRate"))(
                                          input.c_str(), frames.c_str(), 16000, 13, 0);
        ASSERT_GE(coded, 0);
        ASSERT_GE(reinterpret_cast<SbDecodeFn>(platform::ModuleSymbol(kit, c.esb ? "ESB_Decode" : "Decode"))(
                      frames.c_str(), back.c_str(), 0),
                  0);
        platform::FreeModule(kit);
        C_WavFile whole;
        ASSERT_TRUE(whole.OpenWithData(back.c_str(), 0));
        ASSERT_EQ(whole.GetWavInfo()->GetSampleCount(), count);
        std::vector<uint16_t> expected(c.decodedWords, 0);
        for (uint32_t i = 0; i < count; ++i)
            expected[i] = static_cast<uint16_t>(whole.GetWavData()->GetBuffer()->GetSample(i, 0));
        std::vector<uint16_t> decoded(h.decodedCount);
        for (uint32_t i = 0; i < h.decodedCount; ++i) decoded[i] = le::Get16(file.data() + h.decodedOffset + 2 * i);
        EXPECT_EQ(decoded, expected);
    }
}
