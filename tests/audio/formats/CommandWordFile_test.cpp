// The command-word containers ("W74M", "W74P", "W74R", "N34P", "N34R", "W74D", "W74N") and the
// MD4S byte stream: the words and bytes of pauses, runs, events and stream ends, the event code
// words, the PWM words, the once-per-class warnings and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "BoxRecorder.h"
#include "tests/audio/FakePinSource.h"
#include "GoldenHash.h"
#include "OneProcessor.h"
#include "testkit/SoundBuilder.h"
#include "testkit/SpeechLikeSignal.h"
#include "audio/codecs/md4/QuarterTapStream.h"
#include "audio/dsp/Companding.h"
#include "audio/formats/MD4SFile.h"
#include "audio/formats/N434Md4File.h"
#include "audio/formats/W374MpmFile.h"
#include "common/LeBytes.h"
#include "platform/MessageBox.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using WordList = std::vector<uint16_t>;

namespace {

// A tone that never rests on the midpoint, so only the silences we build are silent.
std::vector<uint16_t> CommandWordFileTone(uint32_t n, uint32_t phase = 0) {
    std::vector<uint16_t> s(n);
    for (uint32_t i = 0; i < n; ++i)
        s[i] = static_cast<uint16_t>(2048 + std::lround(600 + 500 * std::cos((i + phase) * 0.21)));
    return s;
}

struct Saved {
    std::vector<uint8_t> file;
    WordList words;  // the coded stream as 16-bit words
    std::vector<uint8_t> bytes;
    uint32_t entries = 0;
};

template <class File>
Saved Save(I_WavData* sound, const std::string& path) {
    Saved out;
    EXPECT_TRUE(SaveWith<File>(sound, path));
    out.file = ReadFileBytes(path);
    if (out.file.size() < 76) return out;
    const uint32_t n = le::Get32(out.file.data() + 72);
    out.bytes.assign(out.file.begin() + 76, out.file.begin() + 76 + n);
    for (uint32_t i = 0; i + 1 < n; i += 2) out.words.push_back(le::Get16(out.bytes.data() + i));
    out.entries = le::Get32(out.file.data() + le::Get32(out.file.data() + 20) + 10);
    return out;
}

bool Contains(const WordList& words, const WordList& part) {
    return std::search(words.begin(), words.end(), part.begin(), part.end()) != words.end();
}
size_t Count(const WordList& words, uint16_t w) {
    return static_cast<size_t>(std::count(words.begin(), words.end(), w));
}

// The file classes with their streams open to the test.
template <class File>
struct CommandWordFileProbe : File {
    using File::m_stream;
    WordList StreamWords() const {
        WordList w;
        for (size_t i = 0; i + 1 < m_stream.size(); i += 2) w.push_back(le::Get16(m_stream.data() + i));
        return w;
    }
};

// A sound of `lead` silent samples, then a tone, then `tail` silent samples.
C_WavData* Framed(uint32_t lead, uint32_t tone, uint32_t tail = 0) {
    std::vector<uint16_t> s(lead, 2048);
    const std::vector<uint16_t> t = CommandWordFileTone(tone);
    s.insert(s.end(), t.begin(), t.end());
    s.insert(s.end(), tail, 2048);
    return ChipSound(s);
}

// The boxes shown, each as "caption|text".
std::vector<std::string> CaptionedBoxes() {
    std::vector<std::string> boxes;
    for (const testing_support::ShownBox& box : testing_support::shownBoxes)
        boxes.push_back(box.caption + "|" + box.text);
    return boxes;
}

}  // namespace

TEST(CommandWordFile, EventCodeWords) {
    using S = C_CommandWordFile::E_WordSet;
    struct Case {
        uint8_t code;
        int w374, n434;  // -1: no word
    } cases[] = {
        {0, 0x0000, 0x0100},   {1, 0x0001, 0x0101},   {5, 0x0020, 0x0120},   {35, 0x0070, 0x0170},
        {36, -1, -1},          {100, -1, -1},         {217, -1, -1},         {218, 0x0270, 0x0270},
        {252, 0x0201, 0x0201}, {253, 0x0200, 0x0200}, {254, 0x0300, 0x0300}, {255, 0x0100, 0x0000},
    };
    // Within a set, no two codes share a word (255 stays apart from code 0).
    for (const S set : {S::W374, S::N434}) {
        std::set<uint16_t> words;
        int count = 0;
        for (int code = 0; code < 256; ++code) {
            if (const auto w = C_CommandWordFile::EventCodeWord(static_cast<uint8_t>(code), set)) {
                words.insert(*w);
                ++count;
            }
        }
        EXPECT_EQ(words.size(), static_cast<size_t>(count));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.code});
        const auto w = C_CommandWordFile::EventCodeWord(c.code, S::W374);
        const auto n = C_CommandWordFile::EventCodeWord(c.code, S::N434);
        EXPECT_EQ(w ? int{*w} : -1, c.w374);
        EXPECT_EQ(n ? int{*n} : -1, c.n434);
    }
}

TEST(CommandWordFile, W374StreamsBeginAndEndAsTheChipExpects) {
    TempDir dir;
    // 10 silent samples first; the write parameters' range (8 samples, threshold 1) finds them.
    SoundRef sound(Framed(10, 300));
    sound->GetWriteParam()->SetRange(8, 1);
    Saved m = Save<C_W374MpmFile>(sound.get(), dir.file("a.w74m"));
    ASSERT_GE(m.words.size(), 7u);
    EXPECT_EQ(WordList(m.words.begin(), m.words.begin() + 5), (WordList{0x0212, 0x0000, 0x0201, 3, 0x0000}));
    EXPECT_EQ(WordList(m.words.end() - 2, m.words.end()), (WordList{0x0000, 0x0208}));

    Saved p = Save<C_W374PcmFile>(sound.get(), dir.file("a.w74p"));
    // The first pause: 0x0100 for its first sample, then the silence of the other 9.
    EXPECT_EQ(WordList(p.words.begin(), p.words.begin() + 4), (WordList{0x0100, 0x0201, 8, 256}));
    const uint16_t last = p.words[p.words.size() - 3];
    EXPECT_EQ(WordList(p.words.end() - 2, p.words.end()), (WordList{last, 0x0208}));
    EXPECT_EQ(le::Get16(p.file.data() + 10), 9);  // coding code
    EXPECT_EQ(le::Get16(p.file.data() + 60), 5);  // stream coding

    Saved r = Save<C_W374PcrFile>(sound.get(), dir.file("a.w74r"));
    EXPECT_EQ(WordList(r.words.begin(), r.words.begin() + 5), (WordList{0x0208, 0x0100, 0x0201, 8, 0x0201}));
    EXPECT_EQ(WordList(r.words.end() - 8, r.words.end()),
              (WordList{0x0202, 0x0000, 0x0100, 0x0202, last, last, last, 0x0208}));

    Saved np = Save<C_N434HPcmFile>(sound.get(), dir.file("a.n34p"));
    EXPECT_EQ(WordList(np.words.begin(), np.words.begin() + 4), (WordList{0x0100, 0x0237, 9, 256}));
    EXPECT_EQ(WordList(np.words.end() - 3, np.words.end()), (WordList{last, last, 0x023F}));

    Saved nr = Save<C_N434HPcrFile>(sound.get(), dir.file("a.n34r"));
    EXPECT_EQ(WordList(nr.words.begin(), nr.words.begin() + 6), (WordList{0x023F, 0x0100, 0x0237, 9, 0x0237, 256}));
    EXPECT_EQ(WordList(nr.words.end() - 8, nr.words.end()),
              (WordList{0x0227, 0x0300, 0x0000, 0x0227, last, last, last, 0x023F}));

    // PCM words are the samples' top 9 bits.
    const std::vector<uint16_t> tone = CommandWordFileTone(300);
    EXPECT_EQ(p.words[4], tone[0] >> 3);
}

TEST(CommandWordFile, EventCommandsAndTheDroppedFirstOne) {
    TempDir dir;
    SoundRef sound(ChipSound(CommandWordFileTone(400)));
    sound->GetActionEventMgr()->AddEventBySamplePos(1, 50, nullptr, 2);
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 120, nullptr, 4);

    Saved p = Save<C_W374PcmFile>(sound.get(), dir.file("e.w74p"));
    EXPECT_EQ(p.entries, 2u);
    EXPECT_TRUE(Contains(p.words, {0x0202, 2, 0x0001}));
    EXPECT_TRUE(Contains(p.words, {0x0202, 4, 0x0002}));
    // The command follows the event's own sample word: 51 sample words before it.
    EXPECT_EQ(p.words[51], 0x0202);

    Saved r = Save<C_W374PcrFile>(sound.get(), dir.file("e.w74r"));
    EXPECT_TRUE(Contains(r.words, {0x0202, 2, 0x0001, 0x0202}));

    // N34P leaves out its first event command; the "MCMD" block keeps both events.
    Saved n = Save<C_N434HPcmFile>(sound.get(), dir.file("e.n34p"));
    EXPECT_EQ(n.entries, 2u);
    EXPECT_EQ(Count(n.words, 0x0227), 1u);
    EXPECT_TRUE(Contains(n.words, {0x0227, 0x0304, 0x0102}));
    Saved nr = Save<C_N434HPcrFile>(sound.get(), dir.file("e.n34r"));
    EXPECT_TRUE(Contains(nr.words, {0x0227, 0x0304, 0x0102, 0x0227}));

    // "W74M" writes the commands between its code-pair words.
    Saved m = Save<C_W374MpmFile>(sound.get(), dir.file("e.w74m"));
    EXPECT_TRUE(Contains(m.words, {0x0202, 2, 0x0001}));
    EXPECT_TRUE(Contains(m.words, {0x0202, 4, 0x0002}));

    // "W74D" puts them between its code-word pairs.
    Saved d = Save<C_N434Md4File>(sound.get(), dir.file("e.w74d"));
    EXPECT_TRUE(Contains(d.words, {0x0227, 0x0302, 0x0101}));
    EXPECT_TRUE(Contains(d.words, {0x0227, 0x0304, 0x0102}));
}

TEST(CommandWordFile, AnEventCodeWithoutAWordFailsTheSave) {
    TempDir dir;
    SoundRef sound(ChipSound(CommandWordFileTone(300)));
    sound->GetActionEventMgr()->AddEventBySamplePos(100, 50, nullptr, 0);
    const std::string path = dir.file("keep");
    testing_support::WriteFileText(path, "keep");
    C_W374PcmFile file;
    file.AttachWavData(sound.get());
    EXPECT_EQ(file.Save(path.c_str()), 0);
    EXPECT_NE(file.GetLastError().find("event code 100"), std::string::npos) << file.GetLastError();
    file.DetachWavData();
    C_N434Md4File n434;
    n434.AttachWavData(sound.get());
    EXPECT_EQ(n434.Save(path.c_str()), 0);
    EXPECT_NE(n434.GetLastError().find("event code 100"), std::string::npos) << n434.GetLastError();
    n434.DetachWavData();
    EXPECT_EQ(testing_support::ReadFileText(path), "keep");
}

TEST(CommandWordFile, PwmWordsOfBothKinds) {
    TempDir dir;
    SoundRef sound(ChipSound(CommandWordFileTone(400)));
    FakePinSource pins(2);
    sound->GetWriteParam()->SetExtraObject(&pins);
    I_ActionEventMgr* events = sound->GetActionEventMgr();
    // Key 0: the fixed pair (255 high, 254 low); key 1: the running pair (251 high, 250 low).
    events->AddEventBySamplePos(255, 40, nullptr, 0x12);
    events->AddEventBySamplePos(254, 40, nullptr, 0x34);
    events->AddEventBySamplePos(251, 200, nullptr, 0x56);
    events->AddEventBySamplePos(250, 200, nullptr, 0x78);
    Saved p = Save<C_W374PcmFile>(sound.get(), dir.file("pwm.w74p"));
    Saved d = Save<C_N434Md4File>(sound.get(), dir.file("pwm.w74d"));
    sound->GetWriteParam()->SetExtraObject(nullptr);
    // Each pair is one entry {first = low 0x34, second = high 0x12} with both values set (word B's
    // high byte 0b10). Kind 0 complements data (0x12 -> 0xED) and code (0x34 -> 0xCB), kind 1
    // keeps them; bit 9 of B brings word C (N434 kind 0 marks it with 0x0100).
    ASSERT_EQ(p.entries, 2u);
    EXPECT_TRUE(Contains(p.words, {0x0202, 0x02ED, 0x00CB}));
    EXPECT_TRUE(Contains(p.words, {0x0204, 0x0256, 0x0078}));
    EXPECT_TRUE(Contains(d.words, {0x0222, 0x02ED, 0x01CB}));
    EXPECT_TRUE(Contains(d.words, {0x0224, 0x0256, 0x0078}));
}

TEST(N434Md4File, PausesAndTheFiveSampleGrid) {
    CommandWordFileProbe<C_N434Md4File> file;
    file.WriteMarker(1, 12, -1);
    file.WriteMarker(1, 2, -1);
    // The lead-in comes once, before any codec frame; a pause of 2 samples has no words.
    EXPECT_EQ(file.StreamWords(), (WordList{0x0201, 0x0001, 0x0000, 0x0237, 4, 0x0000}));

    // 63 samples are coded as 65: the last sample twice more.
    TempDir dir;
    const std::vector<uint16_t> tone = CommandWordFileTone(63);
    SoundRef sound(ChipSound(tone));
    std::vector<uint16_t> padded = tone;
    padded.insert(padded.end(), 2, tone.back());
    for (bool nm4 : {false, true}) {
        Saved s = nm4 ? Save<C_N434NM4File>(sound.get(), dir.file("t.w74n"))
                      : Save<C_N434Md4File>(sound.get(), dir.file("t.w74d"));
        std::unique_ptr<C_N434MD4EncDec> codec =
            nm4 ? std::make_unique<C_N434NM4EncDec>(8) : std::make_unique<C_N434MD4EncDec>(8);
        WordList expected(4 * padded.size());
        expected.resize(codec->EncodeWithAnalysis(65, 15, 65, padded.data(), expected.data(),
                                                  static_cast<uint32_t>(expected.size()), 0, 2048, nullptr));
        // One long frame: its two header words (the first 0x0200 | step + 1) lead the stream.
        ASSERT_EQ(codec->FrameStarts(), std::vector<uint32_t>{0});
        EXPECT_EQ(expected[0] & 0x3E0, 0x200);
        EXPECT_EQ(expected.size(), 2u + 2u * 13u);
        expected.push_back(0x023F);
        EXPECT_EQ(s.words, expected) << nm4;
        // No decoded-back words: the file opens with its source words at full length.
        EXPECT_EQ(le::Get32(s.file.data() + 52), 0u);
        std::unique_ptr<C_N434Md4File> back =
            nm4 ? std::make_unique<C_N434NM4File>() : std::make_unique<C_N434Md4File>();
        ASSERT_TRUE(back->OpenWithData(dir.file(nm4 ? "t.w74n" : "t.w74d").c_str(), 0)) << back->GetLastError();
        EXPECT_EQ(back->GetWavData()->GetWavInfo()->GetSampleCount(), 63u);
    }
}

// Silences of every length around the five-sample grid (their ends lowered, the audio after them
// raised), a long one, events among them: the whole file pinned, held as chip words and read in
// pieces from a 16-bit sound alike.
TEST(N434Md4File, SilencesAroundTheGridArePinned) {
    std::vector<uint16_t> words;
    uint32_t phase = 0;
    for (uint32_t gap : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 12u, 1300u, 3u, 40u}) {
        const std::vector<uint16_t> tone = CommandWordFileTone(37 + 11 * gap % 23, phase);
        words.insert(words.end(), tone.begin(), tone.end());
        words.insert(words.end(), gap, 2048);
        phase += 7;
    }
    const std::vector<uint16_t> tail = CommandWordFileTone(151, 3);
    words.insert(words.end(), tail.begin(), tail.end());
    std::vector<int32_t> values(words.size());
    for (size_t i = 0; i < words.size(); ++i) values[i] = (int32_t{words[i]} - 2048) * 16;
    SoundRef chip(ChipSound(words)), wide(FromValues(Mono16(), values));
    for (SoundRef* s : {&chip, &wide}) {
        (*s)->GetActionEventMgr()->AddEventBySamplePos(1, 40, nullptr, 1);
        (*s)->GetActionEventMgr()->AddEventBySamplePos(2, 300, nullptr, 1);
    }
    TempDir dir;
    for (bool nm4 : {false, true}) {
        for (SoundRef* s : {&chip, &wide}) {
            const Saved saved = nm4 ? Save<C_N434NM4File>(s->get(), dir.file("g.w74n"))
                                    : Save<C_N434Md4File>(s->get(), dir.file("g.w74d"));
            EXPECT_GT(Count(saved.words, 0x0237), 0u);  // long pauses
            EXPECT_EQ(Count(saved.words, 0x0227), 2u);
            EXPECT_EQ(testing_support::Fnv1a(saved.words), nm4 ? 0x6af40101a8328333ull : 0x69d47f04282d3063ull)
                << nm4 << (s == &wide);
        }
    }
}

// An event inside a silence off the 5-sample grid leaves every later sample on its place: the
// sound the stream plays is as close to the source as with the event on the grid.
TEST(N434Md4File, EventsOffTheGridInASilenceKeepLaterSamplesInPlace) {
    std::vector<uint16_t> source = speech_like::Make(24000, 16000);
    std::fill(source.begin() + 11500, source.begin() + 12500, uint16_t{2048});
    TempDir dir;
    for (bool nm4 : {false, true}) {
        auto playedSnr = [&](uint32_t eventAt) {
            SoundRef sound(ChipSound(source, 16000));
            sound->GetActionEventMgr()->AddEventBySamplePos(3, eventAt, nullptr, 1);
            const std::string path = dir.file(nm4 ? "e.w74n" : "e.w74d");
            const Saved saved = nm4 ? Save<C_N434NM4File>(sound.get(), path) : Save<C_N434Md4File>(sound.get(), path);
            EXPECT_GE(Count(saved.words, 0x0227), 1u);
            std::unique_ptr<C_N434Md4File> back =
                nm4 ? std::make_unique<C_N434NM4File>() : std::make_unique<C_N434Md4File>();
            EXPECT_TRUE(back->OpenWithData(path.c_str(), 0)) << back->GetLastError();
            const std::vector<uint16_t> played = Words(back->GetWavData());
            EXPECT_EQ(played.size(), source.size());
            return speech_like::SnrDb(source, played.data(), std::min(played.size(), source.size()), 2048);
        };
        const double onGrid = playedSnr(12005);
        EXPECT_GT(onGrid, 5.0) << nm4;
        for (uint32_t at = 12001; at <= 12004; ++at)
            EXPECT_NEAR(playedSnr(at), onGrid, 1.0) << nm4 << " event at " << at;
    }
}

TEST(N434Md4File, WrongMethodFailsEverySave) {
    TempDir dir;
    SoundRef sound(ChipSound(CommandWordFileTone(100)));
    FakePinSource pins(7);
    sound->GetWriteParam()->SetExtraObject(&pins);
    testing_support::BoxRecorder recorder(platform::IDOK);
    for (int i = 0; i < 2; ++i) {
        C_N434Md4File file;
        file.AttachWavData(sound.get());
        EXPECT_EQ(file.Save(dir.file("x").c_str()), 0);
        EXPECT_EQ(file.GetLastError(), "Wrong Converting Method:7(N434Md4File:1083)");
        file.DetachWavData();
    }
    const std::vector<std::string> boxes = CaptionedBoxes();
    sound->GetWriteParam()->SetExtraObject(nullptr);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error|Wrong Converting Method:7(N434Md4File:1083)"}));
}

TEST(CommandWordFile, UnexpectedMethodWarnsOncePerClass) {
    TempDir dir;
    SoundRef sound(ChipSound(CommandWordFileTone(600)));
    FakePinSource pins(3, 50);
    pins.UsePin(0, 0);
    sound->GetWriteParam()->SetExtraObject(&pins);
    sound->GetActionEventMgr()->AddEventBySamplePos(253, 100, nullptr, 1);
    testing_support::BoxRecorder recorder(platform::IDOK);
    auto saveTwice = [&](auto make) {
        for (int i = 0; i < 2; ++i) {
            auto file = make();
            file->AttachWavData(sound.get());
            // The pin-image records' codes have no command word: the save fails with that reason.
            EXPECT_EQ(file->Save(dir.file("w").c_str()), 0);
            EXPECT_NE(file->GetLastError().find("has no command word"), std::string::npos) << file->GetLastError();
            file->DetachWavData();
        }
    };
    saveTwice([] { return std::make_unique<C_W374MpmFile>(); });
    saveTwice([] { return std::make_unique<C_W374PcrFile>(); });
    saveTwice([] { return std::make_unique<C_N434HPcmFile>(); });
    const std::vector<std::string> boxes = CaptionedBoxes();
    sound->GetWriteParam()->SetExtraObject(nullptr);
    const std::string w = "Warning!|An unexpected convert format 3 found. Use normal way instead. (W374MpmFile:";
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], w + "158)");
    EXPECT_EQ(boxes[1], "Warning!|An sunexpected convert format 3 found. Use normal way instead. (W374MpmFile:916)");
    EXPECT_EQ(boxes[2], w + "1067)");
}

TEST(MD4SFile, ItemsOfTheByteStream) {
    CommandWordFileProbe<C_MD4SFile> file;
    const std::vector<uint16_t> run = {3000, 1000, 2048};
    file.WriteRawValues(run, -1);
    const std::vector<uint8_t> expected = {0x20, Compand8((3000 - 2048) * 16), 2, Compand8((1000 - 2048) * 16),
                                           Compand8(0)};
    EXPECT_EQ(file.m_stream, expected);
    file.m_stream.clear();
    file.WriteMarker(1, 300, -1);
    EXPECT_EQ(file.m_stream, (std::vector<uint8_t>{0x40, 0x2C, 0x01}));

    // Coded runs are the codec's own bytes; nothing goes to the decoded-back words, so the file
    // opens at its full length from its source words.
    TempDir dir;
    SoundRef sound(ChipSound(CommandWordFileTone(500)));
    sound->GetActionEventMgr()->AddEventBySamplePos(2, 130, nullptr, 1);
    for (bool nm4s : {false, true}) {
        const std::string path = dir.file(nm4s ? "t.nm4s" : "t.md4s");
        Saved s = nm4s ? Save<C_NM4SFile>(sound.get(), path) : Save<C_MD4SFile>(sound.get(), path);
        ASSERT_FALSE(s.bytes.empty());
        EXPECT_EQ(s.bytes.back(), 0);
        EXPECT_EQ(std::string(s.file.begin(), s.file.begin() + 4), nm4s ? "NM4S" : "MD4S");
        EXPECT_LT(le::Get32(s.file.data() + 52), 500u);
        std::unique_ptr<C_MD4SFile> back = nm4s ? std::make_unique<C_NM4SFile>() : std::make_unique<C_MD4SFile>();
        ASSERT_TRUE(back->OpenWithData(path.c_str(), 0)) << back->GetLastError();
        EXPECT_EQ(back->GetWavData()->GetWavInfo()->GetSampleCount(), 500u);
        EXPECT_EQ(s.entries, 1u);
    }
}

// Long sounds are coded side by side where there are processors for it (the N434 files' segments
// at once, a long run in stretches): the files are those one processor writes.
TEST(CommandWordFile, SpeechFilesOfOneProcessorAndOfAll) {
    // Tones of differing lengths and pitches between silences, events in some of them, and a long
    // swelling tone with a stretch of full-scale noise in it, from where the second stretch starts.
    // The tone is just long enough for two stretches of the least length, each a little longer
    // than a read window (65536 samples both): a longer one would code more, not cross more.
    std::vector<uint16_t> s;
    std::vector<uint32_t> events;
    for (uint32_t k = 0; k < 12; ++k) {
        const std::vector<uint16_t> t = CommandWordFileTone(900 + 131 * k, 7 * k);
        if (k % 7 == 3) events.push_back(static_cast<uint32_t>(s.size()) + 400);
        s.insert(s.end(), t.begin(), t.end());
        s.insert(s.end(), 700, 2048);
    }
    uint32_t noise = 99;
    constexpr uint32_t kLong = 2 * kQuarterTapLeastStretch + 4000;
    for (uint32_t i = 0; i < kLong; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const bool loud = i >= kLong / 2 && i < kLong / 2 + 10'000;
        s.push_back(loud ? static_cast<uint16_t>(noise >> 20)
                         : static_cast<uint16_t>(2048 + std::lround((350 + 250 * std::sin(i * 0.0011)) *
                                                                    std::sin(i * (0.05 + 0.02 * std::sin(i * 1e-4))))));
    }
    SoundRef sound(ChipSound(s, 16000));
    for (uint32_t at : events) sound->GetActionEventMgr()->AddEventBySamplePos(2, at, nullptr, 1);

    TempDir dir;
    auto both = [&](auto save) {
        std::vector<uint8_t> one;
        {
            testing_support::OneProcessor pin;
            EXPECT_TRUE(pin.Pinned());
            one = save("one").file;
        }
        EXPECT_GT(one.size(), 100'000u);
        EXPECT_EQ(save("all").file, one);
    };
    both([&](const std::string& name) { return Save<C_N434Md4File>(sound.get(), dir.file(name + ".w74d")); });
    both([&](const std::string& name) { return Save<C_N434NM4File>(sound.get(), dir.file(name + ".w74n")); });
    both([&](const std::string& name) { return Save<C_MD4SFile>(sound.get(), dir.file(name + ".md4s")); });
}
