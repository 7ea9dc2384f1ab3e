// ROM-bin blobs: hand-built records of every kind (lengths, samples, events, end markers, broken
// bodies), the blob file class (format id 15 for every tag, header-only formats, events), and the
// coded streams our container writers produce decoded back through the blob decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Samples.h"
#include "testkit/SoundBuilder.h"
#include "WavContents.h"
#include "audio/formats/E2aFile.h"
#include "audio/formats/MdpcmContainerFiles.h"
#include "audio/formats/RBFFile.h"
#include "audio/formats/RomBinDecoders.h"
#include "audio/formats/W374MpmFile.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Blob(const char* tag, const Bytes& body, uint16_t rate = 8000) {
    Bytes b(tag, tag + 4);
    b.push_back(static_cast<uint8_t>(rate));
    b.push_back(static_cast<uint8_t>(rate >> 8));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

struct Decoded {
    bool ok = false;
    std::vector<uint16_t> samples;
    std::vector<S_RomBinEvent> events;
};

Decoded DecodeBlob(const Bytes& blob) {
    Decoded d;
    auto decoder = C_RBFDecoder::DetectDecoder(blob.data(), blob.size());
    if (!decoder) return d;
    d.ok = decoder->Decode(blob.data() + 6, blob.size() - 6, &d.samples);
    d.events = decoder->Events();
    return d;
}

Bytes Words(std::initializer_list<uint16_t> words) {
    Bytes b;
    for (uint16_t w : words) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    return b;
}

std::vector<uint16_t> RomBinDecodersTone(uint32_t n) { return testing_support::Tone12(n, 800, 0.19); }

}  // namespace

TEST(RomBinDecoders, MdmRecords) {
    // A silence of 10 with an event (type 5: event pair S, M after the code, then the count),
    // then a long frame with event (type 1, step index 2 -> step 24): 44 bytes, 65 samples.
    Bytes body = {5, 0x0C, 9, 10, 0};
    Bytes frame = {static_cast<uint8_t>(1 | 2 << 3 | 0x80), 100, 0x04, 4};  // first 100 x 16 + 8 = 1608
    for (int g = 0; g < 8; ++g) {
        frame.push_back(g == 0 ? 0x02 : 0x00);              // code 1 of the first group negative
        for (int k = 0; k < 4; ++k) frame.push_back(0x11);  // magnitudes 1
    }
    ASSERT_EQ(frame.size(), 44u);
    body.insert(body.end(), frame.begin(), frame.end());
    body.push_back(255);
    C_MDMDecoder mdm;
    EXPECT_EQ(mdm.FindRecordBoundary(body.data(), body.size(), 1000), 5u + 44u);
    EXPECT_EQ(mdm.FindRecordBoundary(body.data(), body.size(), 48), 5u);
    const Decoded d = DecodeBlob(Blob("WMdM", body));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.samples.size(), 10u + 65u);
    EXPECT_EQ(d.samples[9], 2048);
    EXPECT_EQ(d.samples[10], 1608);
    EXPECT_EQ(d.samples[11], 1608 + 24);
    EXPECT_EQ(d.samples[12], 1608);  // the negative code
    EXPECT_EQ(d.samples[74], 1608 + 62 * 24);
    // Sub indexes come back rotated right by two (0x0C -> 3, 0x04 -> 1).
    EXPECT_EQ(d.events, (std::vector<S_RomBinEvent>{{0, 9, 3}, {10, 4, 1}}));

    // Only the end byte: an empty sound. A frame cut short, an unknown end: failures.
    EXPECT_TRUE(DecodeBlob(Blob("WMdM", {255})).ok);
    EXPECT_TRUE(DecodeBlob(Blob("WMdM", {255})).samples.empty());
    EXPECT_FALSE(DecodeBlob(Blob("WMdM", Bytes(frame.begin(), frame.begin() + 30))).ok);
    EXPECT_FALSE(DecodeBlob(Blob("WMdM", {4, 10, 0})).ok);         // no end byte
    EXPECT_FALSE(DecodeBlob(Blob("WMdM", {6, 1, 200, 1, 2})).ok);  // a raw run past the body
}

TEST(RomBinDecoders, Md4ApmW374AndE2aRecords) {
    // MD4: a silence of 3 (type 1), a raw run of 2 (type 3), end 0.
    Decoded md4 = DecodeBlob(Blob("WMD4", {1, 3, 0, 3, 10, 1, 20, 0}));
    ASSERT_TRUE(md4.ok);
    EXPECT_EQ(md4.samples, (std::vector<uint16_t>{2048, 2048, 2048, 160, 320}));
    EXPECT_FALSE(DecodeBlob(Blob("WMD4", {9})).ok);  // a record kind that does not exist

    // APM: a silence record with n = 1 is 16 samples of 2048.
    Decoded apm = DecodeBlob(Blob("WADM", {0x04, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(apm.ok);
    EXPECT_EQ(apm.samples, std::vector<uint16_t>(16, 2048));
    EXPECT_FALSE(DecodeBlob(Blob("WADM", {0x03, 0x10, 0x80})).ok);  // a full frame cut short

    // W374: 0x0210, 0x0211, 0x0212 select steps 16, 32 and 2; a code pair (1, -1) moves by
    // step x 8 each; 0x0201 n is 2n samples of the value; 0x0202 S K an event; 0x0208 ends.
    const uint16_t pair = 1 | (31 << 5);
    Decoded w = DecodeBlob(
        Blob("W74M", Words({0x0210, pair, 0x0211, pair, 0x0212, 1, 0x0201, 2, 0x0202, 0x0C, 0x0110, 0x0208})));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.samples, (std::vector<uint16_t>{2048 + 128, 2048, 2048 + 256, 2048, 2048 + 16, 2048 + 16, 2064, 2064,
                                                2064, 2064}));
    EXPECT_EQ(w.events, (std::vector<S_RomBinEvent>{{10, 2, 0x0C}}));
    EXPECT_TRUE(DecodeBlob(Blob("W74M", Words({0x0208}))).ok);
    EXPECT_FALSE(DecodeBlob(Blob("W74M", Words({0x0201}))).ok);

    // E2A: a silence resets the predictor, so a frame after it decodes as it does at the start.
    const Bytes frame = {static_cast<uint8_t>(1 | 4 << 2), 0x05 | 0x40, 0x90, 0x00 | 63 << 2, 0x04 | 0x20, 0x12, 0x9A};
    Bytes fresh = frame, later = {0x02, 7, 0x34, 0x12, 0x04, 0x00};
    fresh.insert(fresh.end(), {0, 0});
    later.insert(later.end(), frame.begin(), frame.end());
    later.insert(later.end(), {0, 0});
    const Decoded a = DecodeBlob(Blob("WE2A", fresh)), b = DecodeBlob(Blob("WE2A", later));
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(a.samples.size(), 5u);
    ASSERT_EQ(b.samples.size(), 1u + 1u + 5u);
    EXPECT_EQ(b.samples[0], 0x1234);
    EXPECT_EQ(b.samples[1], 0x8000);
    EXPECT_TRUE(std::equal(a.samples.begin(), a.samples.end(), b.samples.begin() + 2));
    EXPECT_EQ(a.samples[0], 0x9040);
}

TEST(RBFFile, OpensEveryTagAsFormat15) {
    TempDir dir;
    struct Case {
        const char* tag;
        Bytes body;
        int bits;
    } cases[] = {
        {"WMdM", {255}, 12},           {"NMDR", {255}, 12},  {"WMD4", {1, 4, 0, 0}, 12},
        {"W74M", Words({0x0208}), 12}, {"WADM", {0, 0}, 12}, {"WE2A", {0x08, 0, 0, 0}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string path = dir.file(std::string(c.tag) + ".bin");
        const Bytes blob = Blob(c.tag, c.body, 11025);
        testing_support::WriteFileBytes(path, std::vector<unsigned char>(blob.begin(), blob.end()));
        C_RBFFile header;
        ASSERT_EQ(header.Load(path.c_str(), 1, nullptr), 1);
        EXPECT_EQ(header.GetFormatId(), 15);
        // The header-only look reports what the decoder produces: unsigned, 16 bits for "WE2A".
        EXPECT_EQ(header.GetWavData()->GetWavInfo()->GetBitsPerSample(), c.bits);
        EXPECT_EQ(header.GetWavData()->GetWavInfo()->IsSigned(), 0);
        C_RBFFile file;
        ASSERT_EQ(file.OpenWithData(path.c_str(), 0), 1) << file.GetLastError();
        EXPECT_EQ(file.GetFormatId(), 15);
        EXPECT_EQ(file.GetWavData()->GetWavInfo()->GetSampleRate(), 11025u);
    }
    // audiotool reads blobs too: info opens one as id 15, decode writes its samples and events.
    const std::string blob = dir.file("WMdM.bin"), wav = dir.file("blob.wav");
    const Bytes silence = Blob("WMdM", {5, 0x0C, 9, 10, 0, 255});
    testing_support::WriteFileBytes(blob, std::vector<unsigned char>(silence.begin(), silence.end()));
    testing_support::RunResult r = testing_support::RunProgram(testing_support::AudioToolPath(), {"info", blob});
    EXPECT_NE(r.output.find("(opened as id 15)"), std::string::npos) << r.output;
    r = testing_support::RunProgram(testing_support::AudioToolPath(), {"decode", blob, wav});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const testing_support::WavContents back = testing_support::ReadWavContents(wav);
    EXPECT_EQ(back.samples.size(), 10u);
    EXPECT_EQ(back.events, (std::vector<testing_support::WavEvent>{{9, 3, 0}}));

    // Not a blob, a path over 4096 bytes: refused with a reason.
    C_RBFFile other;
    testing_support::WriteFileText(dir.file("x.bin"), "RIFFxxxx");
    EXPECT_EQ(other.Load(dir.file("x.bin").c_str(), 1, nullptr), 0);
    EXPECT_EQ(other.Load(std::string(5000, 'a').c_str(), 1, nullptr), 0);
    EXPECT_FALSE(other.GetLastError().empty());
}

TEST(RBFFile, OurContainerStreamsDecodeBehindThePreamble) {
    TempDir dir;
    std::vector<uint16_t> samples = RomBinDecodersTone(1500);
    std::fill(samples.begin() + 600, samples.begin() + 800, 2048);  // a pause
    SoundRef sound(ChipSound(samples));
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 300, nullptr, 2);
    // The stream and decoded-back words of a container file.
    auto save = [&](auto* file, const char* name, Bytes& stream, std::vector<uint16_t>& back) {
        file->AttachWavData(sound.get());
        ASSERT_EQ(file->Save(dir.file(name).c_str()), 1) << file->GetLastError();
        file->DetachWavData();
        const Bytes f = ReadFileBytes(dir.file(name));
        const uint32_t n = le::Get32(f.data() + 72), at = le::Get32(f.data() + 48), words = le::Get32(f.data() + 52);
        stream.assign(f.begin() + 76, f.begin() + 76 + n);
        back.clear();
        for (uint32_t i = 0; i < words; ++i) back.push_back(le::Get16(f.data() + at + 2 * i));
    };
    struct Case {
        const char* tag;
        C_MpmFile* file;
    } cases[] = {{"WMdM", new C_MdmFile}, {"WMD4", new C_Md4File}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        std::unique_ptr<C_MpmFile> owned(c.file);
        Bytes stream;
        std::vector<uint16_t> back;
        save(c.file, "c.bin", stream, back);
        const Decoded d = DecodeBlob(Blob(c.tag, stream));
        ASSERT_TRUE(d.ok);
        // Frames, pauses (2048) and runs decode exactly to the container's decoded-back words.
        EXPECT_EQ(d.samples, back);
        // The event rides on the first frame of the run that ends at it.
        ASSERT_EQ(d.events.size(), 1u);
        EXPECT_EQ(d.events[0].main, 3);
        EXPECT_EQ(d.events[0].sub, 2);
        EXPECT_LE(d.events[0].position, 300);
    }
    // "W74M": the first coded stretch decodes to its decoded-back words (each segment then
    // returns to the midpoint in units the container does not count as sound).
    C_W374MpmFile w374;
    Bytes stream;
    std::vector<uint16_t> back;
    save(&w374, "w.bin", stream, back);
    const Decoded d = DecodeBlob(Blob("W74M", stream));
    ASSERT_TRUE(d.ok);
    ASSERT_GT(d.samples.size(), 290u);
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.begin() + 290, back.begin()));
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].main, 3);
    EXPECT_EQ(d.events[0].sub, 2);
}

// Every blob kind our writers make, from a speech clip with pauses and an event: the container's
// coded stream behind the blob preamble decodes at the sound's own length and timing (the
// chip plays it as the sound), at least at the writer's own quality.
TEST(RBFFile, BlobsCutFromOurWritersPlayTheSound) {
    TempDir dir;
    std::vector<uint16_t> samples;
    for (const int16_t s :
         testing_support::ReadWavContents(testing_support::SourceDir() + "/tests/data/speech/speech2_8k.wav").samples)
        samples.push_back(static_cast<uint16_t>((s + 32768) >> 4));
    std::fill(samples.begin() + 4000, samples.begin() + 4800, 2048);  // a pause inside the speech
    SoundRef sound(ChipSound(samples));
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 6000, nullptr, 2);
    // "WE2A" plays 16-bit offset-binary samples, the others 12-bit ones.
    auto snr = [&](const std::vector<uint16_t>& decoded, int shift) {
        double signal = 0, error = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            const double s = double(samples[i]) - 2048, e = double(samples[i]) - (decoded[i] >> shift);
            signal += s * s;
            error += e * e;
        }
        return 10 * std::log10(signal / std::max(error, 1.0));
    };
    struct Case {
        const char* tag;
        std::unique_ptr<C_MpmFile> file;
        double floor;  // dB
    } cases[] = {{"WMdM", std::make_unique<C_MdmFile>(), 20},
                 {"NMDR", std::make_unique<C_MdrFile>(), 20},
                 {"WMD4", std::make_unique<C_Md4File>(), 12},
                 {"W74M", std::make_unique<C_W374MpmFile>(), 20},
                 {"WE2A", std::make_unique<C_E2aFile>(), 20}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.tag);
        c.file->AttachWavData(sound.get());
        const std::string path = dir.file(std::string(c.tag) + ".bin");
        ASSERT_EQ(c.file->Save(path.c_str()), 1) << c.file->GetLastError();
        c.file->DetachWavData();
        const Bytes f = ReadFileBytes(path);
        const uint32_t n = le::Get32(f.data() + 72);
        const Decoded d = DecodeBlob(Blob(c.tag, Bytes(f.begin() + 76, f.begin() + 76 + n)));
        ASSERT_TRUE(d.ok);
        // The end of the stream may close with a few samples of its own.
        ASSERT_GE(d.samples.size(), samples.size());
        EXPECT_LE(d.samples.size(), samples.size() + 64);
        const double db = snr(d.samples, std::string(c.tag) == "WE2A" ? 4 : 0);
        EXPECT_GT(db, c.floor);
        ASSERT_EQ(d.events.size(), 1u);
        EXPECT_EQ(d.events[0].main, 3);
        EXPECT_EQ(d.events[0].sub, 2);
        // The MDPCM family puts an event on the first frame of the run that ends at it.
        EXPECT_LE(d.events[0].position, 6016);
        EXPECT_GE(d.events[0].position, std::string(c.tag) == "W74M" ? 5984 : 0);
    }
}
