// Event chains laid out one event a line: the formatter leaves this file as it is.
// clang-format off
// Reading Standard MIDI Files into the melody model: event decoding (running status, SysEx,
// meta), the duration from the tempo map, texts and signatures, and refusal of bad files.
#include <sys/stat.h>

#include "services/melodyio/MelodyData.h"
#include "services/melodyio/MidiRead.h"
#include "ModelDump.h"
#include "testkit/SmfBuilder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

struct ReadResult {
    bool ok = false;
    std::string errors;  // what went to standard error
    std::string reason;  // the reader's reason
};

ReadResult Read(const Bytes& file, C_MelodyData& model, bool keepEvents = true) {
    testing::internal::CaptureStderr();
    C_MidiRead reader;
    ReadResult r;
    r.ok = reader.LoadBuffer(file) && ConvertToMelody(reader, keepEvents, model);
    r.errors = testing::internal::GetCapturedStderr();
    r.reason = reader.Reason().Text();
    return r;
}

// Two tracks with every kind of event: running status after a meta and after a SysEx event,
// one-data-byte messages, texts and signatures.
Bytes RichFile() {
    SmfTrack conductor;
    conductor.Delta(0).Tempo(500000)
        .Delta(0).Meta(0x58, {6, 3, 24, 8})
        .Delta(0).Meta(0x59, {0xFD, 1})
        .Delta(0).MetaText(0x03, "Tune")
        .Delta(0).MetaText(0x01, "line\n")
        .Delta(0).MetaText(0x01, "plain")
        .Delta(0).MetaText(0x02, "(c) us")
        .Delta(960).EndOfTrack();
    SmfTrack notes;
    notes.Delta(0).Put({0xC1, 0x05})           // program change: one data byte
        .Delta(0).Put({0x91, 0x3C, 0x64})
        .Delta(96).Put({0x3E, 0x64})            // running status
        .Delta(0).MetaText(0x01, "x")
        .Delta(0).Put({0x40, 0x64})             // running status across a meta event
        .Delta(10).SysEx(0xF0, {0x7E, 0x7F, 0xF7})
        .Delta(0).Put({0x3C, 0x00})             // and across a SysEx event
        .Delta(0).Put({0xD1, 0x22})
        .Delta(0).Put({0x11})                   // running status of a one-data-byte class
        .Delta(200).EndOfTrack();
    return Smf(1, 96, {conductor, notes});
}

TEST(MidiRead, ReadsEveryEventOfEveryTrack) {
    C_MelodyData model;
    ReadResult r = Read(RichFile(), model);
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(model.GetFormat(), 1u);
    EXPECT_EQ(model.GetDivision(), 96u);
    EXPECT_EQ(model.GetFileLength(), RichFile().size());
    ASSERT_EQ(model.GetTrackCount(), 2);

    const std::vector<uint8_t> sysex = {0x7E, 0x7F, 0xF7}, x = {'x'};
    const TrackDump notes = {
        {0, 0, 0xC1, 0x05, 0, 2, {}},
        {0, 96, 0x91, 0x3C, 0x64, 3, {}},
        {96, 0, 0x91, 0x3E, 0x64, 3, {}},
        {96, 0, 0xFF, 0x01, 0, 1, x},
        {96, 10, 0x91, 0x40, 0x64, 3, {}},
        {106, 0, 0xF0, 0, 0, 3, sysex},
        {106, 0, 0x91, 0x3C, 0x00, 3, {}},
        {106, 0, 0xD1, 0x22, 0, 2, {}},
        {106, 200, 0xD1, 0x11, 0, 2, {}},
        {306, 0, 0xFF, 0x2F, 0, 0, {}},
    };
    EXPECT_EQ(DumpTrack(model.GetTrack(1)), notes);
    const TrackDump conductor = DumpTrack(model.GetTrack(0));
    ASSERT_EQ(conductor.size(), 8u);
    EXPECT_EQ(conductor[7], (EventDump{960, 0, 0xFF, 0x2F, 0, 0, {}}));

    EXPECT_EQ(TextOrNone(model.GetSequenceName()), "Tune");
    EXPECT_EQ(TextOrNone(model.GetTextA()), "line\n");
    EXPECT_EQ(TextOrNone(model.GetTextB()), "x");  // later texts replace earlier ones
    EXPECT_EQ(TextOrNone(model.GetCopyright()), "(c) us");
    uint16_t num, den, sf, minor;
    model.GetTimeSignature(&num, &den);
    model.GetKeySignature(&sf, &minor);
    EXPECT_EQ(num, 6);
    EXPECT_EQ(den, 8);
    EXPECT_EQ(sf, 0xFD);  // three flats, as stored
    EXPECT_EQ(minor, 1);
    // One tempo of 500000 us a quarter to the latest end at tick 960, 96 ticks a quarter: ten
    // quarters, 5000 ms exactly (no tick length is cut to whole us on the way).
    EXPECT_EQ(model.GetDuration(), 5000u);
}

// Counting a track's events reads ahead and leaves the track where it stood; a track that breaks
// off is refused as reading it would be.
TEST(MidiRead, CountsATracksEventsAheadAndStaysPut) {
    C_MidiRead reader;
    ASSERT_TRUE(reader.LoadBuffer(RichFile()));
    size_t count = 99;
    ASSERT_TRUE(reader.CountEventsLeft(1, count));
    EXPECT_EQ(count, 10u);
    ASSERT_TRUE(reader.ReadEvent(1));
    EXPECT_EQ(reader.Current().status, 0xC1);
    ASSERT_TRUE(reader.CountEventsLeft(1, count));
    EXPECT_EQ(count, 9u);
    while (!reader.Track(1).ended) ASSERT_TRUE(reader.ReadEvent(1));
    ASSERT_TRUE(reader.CountEventsLeft(1, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(reader.CountEventsLeft(2, count));
    EXPECT_EQ(reader.Reason().Text(), "No track 3 in the file");

    SmfTrack broken;
    broken.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(5).Put({0x90, 0x3C});
    C_MidiRead brokenReader;
    ASSERT_TRUE(brokenReader.LoadBuffer(Smf(0, 96, {broken})));
    EXPECT_FALSE(brokenReader.CountEventsLeft(0, count));
    EXPECT_EQ(brokenReader.Reason().Text(), "Event truncated");
    ASSERT_TRUE(brokenReader.ReadEvent(0));
    EXPECT_EQ(brokenReader.Current().data1, 0x3C);
    EXPECT_EQ(brokenReader.Current().delta, 5u);
}

TEST(MidiRead, WithoutEventsKeepsPropertiesButNoTracks) {
    C_MelodyData model;
    ASSERT_TRUE(Read(RichFile(), model, false).ok);
    EXPECT_EQ(model.GetTrackCount(), 0);
    EXPECT_EQ(model.GetDuration(), 5000u);
    EXPECT_EQ(model.GetDivision(), 96u);
    EXPECT_EQ(TextOrNone(model.GetSequenceName()), "Tune");
}

using TempoList = std::vector<std::pair<uint32_t, uint32_t>>;  // (tick, us per quarter)

// The duration as a reference sums it: every tick's length in exact fractions of a microsecond
// (128 bits), 500,000 us a quarter before the first tempo, rounded once to the nearest ms.
uint64_t ExactMs(uint16_t division, const TempoList& tempos, uint32_t end) {
    unsigned __int128 numerator = 0;  // us x division
    uint32_t tick = 0, tempo = 500000;
    for (auto [at, next] : tempos) {
        numerator += static_cast<unsigned __int128>(at - tick) * tempo;
        tick = at;
        tempo = next;
    }
    numerator += static_cast<unsigned __int128>(end - tick) * tempo;
    const unsigned __int128 unit = static_cast<unsigned __int128>(division) * 1000;
    return static_cast<uint64_t>((2 * numerator + unit) / (2 * unit));
}

SmfTrack TempoTrack(const TempoList& tempos, uint32_t end) {
    SmfTrack t;
    uint32_t now = 0;
    for (auto [tick, tempo] : tempos) {
        t.Delta(tick - now).Tempo(tempo);
        now = tick;
    }
    t.Delta(end - now).EndOfTrack();
    return t;
}

TEST(MidiRead, DurationFollowsTheTempoMap) {
    TempoList perTick;  // a tempo on every tick, as a ritardando drawn in a sequencer gives
    for (uint32_t tick = 0; tick < 3000; ++tick) perTick.push_back({tick, 400000 + (tick * 7919) % 200001});
    struct Case {
        const char* name;
        uint16_t division;
        TempoList tempos;
        uint32_t end;
        uint32_t expectedMs;
        uint32_t expectedDivision;
    };
    const Case cases[] = {
        {"two tempos", 500, {{0, 500000}, {1000, 250000}}, 2000, 1500, 500},
        // Before the first tempo event a quarter lasts 500,000 us: 5000 / 96 quarters.
        {"no tempo", 96, {}, 5000, 26042, 96},
        {"first tempo late", 100, {{200, 1000000}}, 300, 2000, 100},
        {"division 0 counts as 100", 0, {{0, 100000}}, 300, 300, 100},
        {"a tempo per tick", 960, perTick, 3000, static_cast<uint32_t>(ExactMs(960, perTick, 3000)), 960},
        // 75 minutes at 120 BPM: past 2^32 us, where a 32-bit sum wraps.
        {"over 72 minutes", 96, {{0, 500000}}, 96 * 2 * 60 * 75, 4500000, 96},
        {"odd lengths sum before rounding", 7, {{0, 333333}, {1, 333334}, {2, 333333}}, 3, 143, 7},
        // SMPTE divisions: frames per second (negated high byte) and ticks per frame; tempos do
        // not count.
        {"SMPTE 25 fps, 40 ticks a frame", 0xE728, {{0, 500000}, {1000, 250000}}, 134000, 134000, 0xE728},
        {"SMPTE 30 fps, 4 ticks a frame", 0xE204, {}, 1200, 10000, 0xE204},
        {"SMPTE 24 fps, 2 ticks a frame", 0xE802, {}, 48, 1000, 0xE802},
        // 2997 frames of 1001/30000 s: 99999.9 ms.
        {"SMPTE drop-frame 29.97 fps, 100 ticks a frame", 0xE364, {}, 299700, 100000, 0xE364},
        {"SMPTE over 72 minutes", 0xE728, {}, 1000 * 60 * 80, 4800000, 0xE728},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!IsSmpteDivision(c.division) && c.division != 0) {
            EXPECT_EQ(ExactMs(c.division, c.tempos, c.end), c.expectedMs);
        }
        C_MelodyData model;
        ASSERT_TRUE(Read(Smf(0, c.division, {TempoTrack(c.tempos, c.end)}), model).ok);
        EXPECT_EQ(model.GetDuration(), c.expectedMs);
        EXPECT_EQ(model.GetDivision(), c.expectedDivision);
    }
    // A tempo event shorter than three bytes is no tempo event.
    SmfTrack t;
    t.Delta(0).Tempo(1000000).Delta(0).Meta(0x51, {0x01, 0x00}).Delta(100).EndOfTrack();
    C_MelodyData model;
    ASSERT_TRUE(Read(Smf(0, 100, {t}), model).ok);
    EXPECT_EQ(model.GetDuration(), 1000u);
}

TEST(MidiRead, LatestEndOfAllTracksCounts) {
    SmfTrack a, b;
    a.Delta(0).Tempo(1000000).Delta(100).EndOfTrack();
    b.Delta(400).EndOfTrack();
    C_MelodyData model;
    ASSERT_TRUE(Read(Smf(1, 100, {a, b}), model).ok);
    EXPECT_EQ(model.GetDuration(), 4000u);
}

TEST(MidiRead, TextGoesByItsOwnLastByte) {
    // The delta after the text is 10, a line-feed byte right behind the payload: it must not
    // make the text a line.
    SmfTrack t;
    t.Delta(0).MetaText(0x01, "no line").Delta(10).MetaText(0x01, "a line\n").Delta(10).EndOfTrack();
    C_MelodyData model;
    ASSERT_TRUE(Read(Smf(0, 96, {t}), model).ok);
    EXPECT_EQ(TextOrNone(model.GetTextB()), "no line");
    EXPECT_EQ(TextOrNone(model.GetTextA()), "a line\n");
}

TEST(MidiRead, FirstNameAndSignaturesWinEmptyTextsAreSkipped) {
    SmfTrack t;
    t.Delta(0).MetaText(0x03, "")
        .Delta(0).MetaText(0x03, "First")
        .Delta(0).MetaText(0x03, "Second")
        .Delta(0).MetaText(0x02, "")
        .Delta(0).Meta(0x58, {3})            // too short to be a time signature
        .Delta(0).Meta(0x58, {3, 20, 24, 8}) // 2^20 does not fit 16 bits
        .Delta(0).Meta(0x58, {4, 2, 24, 8})
        .Delta(0).Meta(0x59, {2, 0})
        .Delta(0).Meta(0x59, {5, 1})
        .Delta(0).EndOfTrack();
    C_MelodyData model;
    ASSERT_TRUE(Read(Smf(0, 96, {t}), model).ok);
    EXPECT_EQ(TextOrNone(model.GetSequenceName()), "First");
    EXPECT_EQ(model.GetCopyright(), nullptr);
    uint16_t num, den, sf, minor;
    model.GetTimeSignature(&num, &den);
    model.GetKeySignature(&sf, &minor);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(den, 0);
    EXPECT_EQ(sf, 2);
    EXPECT_EQ(minor, 0);
}

// What a chunk holds after its End of Track is not read; the model says so once a file, naming
// the first such track and how many more there are.
TEST(MidiRead, EndOfTrackEndsTheChunkEarly) {
    SmfTrack t;
    t.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(5).EndOfTrack().Put({0xF4, 0xF4, 0xF4});  // never read
    SmfTrack empty;                                                                      // length 0
    SmfTrack more;
    more.Delta(0).EndOfTrack().Put({0x00, 0x90, 0x3C, 0x64});
    C_MelodyData model;
    ReadResult r = Read(Smf(1, 96, {t, empty, more}), model);
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_EQ(r.errors, "");
    ASSERT_EQ(model.GetTrackCount(), 3);
    EXPECT_EQ(model.GetTrack(0)->GetEventList()->GetCount(), 2);
    EXPECT_EQ(model.GetTrack(1)->GetEventList()->GetCount(), 0);
    EXPECT_EQ(model.GetTrack(2)->GetEventList()->GetCount(), 1);
    // Track 1's data starts at 14 + 8 and its End of Track ends 8 bytes in; track 3's data at
    // 33 + 8 + 8 and its End of Track 4 bytes in.
    EXPECT_STREQ(model.GetReadWarning(),
                 "Track 1: 3 bytes after its End of Track (offset 30 on) are not read, nor those after the End of "
                 "Track of 1 more track");

    // Ever so many such tracks still make one line.
    std::vector<SmfTrack> many(300, more);
    C_MelodyData manyModel;
    ASSERT_TRUE(Read(Smf(1, 96, many), manyModel).ok);
    EXPECT_STREQ(manyModel.GetReadWarning(),
                 "Track 1: 4 bytes after its End of Track (offset 26 on) are not read, nor those after the End of "
                 "Track of 299 more tracks");

    C_MelodyData whole;
    ASSERT_TRUE(Read(RichFile(), whole).ok);
    EXPECT_EQ(whole.GetReadWarning(), nullptr);
}

// Track chunks after the count the header declares are not read, and the model says so once,
// with how many and where the first starts; chunks of other kinds there say nothing.
TEST(MidiRead, TrackChunksPastTheDeclaredCountAreNamed) {
    SmfTrack t;
    t.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x40}).Delta(0).EndOfTrack();
    const Bytes one = Smf(0, 96, {t});
    const Bytes two = Smf(1, 96, {t, t});
    const Bytes alien = {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2};
    auto withTail = [&](const Bytes& file, std::initializer_list<Bytes> tails) {
        Bytes out = file;
        for (const Bytes& tail : tails) out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    // The chunks of a second file's tracks, after its header.
    const Bytes chunk(two.begin() + static_cast<long>(one.size()), two.end());
    const struct {
        const char* name;
        Bytes file;
        const char* warning;  // null: none
    } cases[] = {
        {"one more track", withTail(one, {chunk}),
         "1 MTrk chunk after the 1 track the header declares (offset 34 on) is not read"},
        {"two more behind another chunk", withTail(one, {alien, chunk, chunk}),
         "2 MTrk chunks after the 1 track the header declares (offset 44 on) are not read"},
        {"another kind of chunk", withTail(one, {alien}), nullptr},
        {"a cut chunk header", withTail(one, {Bytes{'M', 'T', 'r'}}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        C_MelodyData model;
        ReadResult r = Read(c.file, model);
        ASSERT_TRUE(r.ok) << r.errors;
        EXPECT_EQ(model.GetTrackCount(), 1);
        if (c.warning) EXPECT_STREQ(model.GetReadWarning(), c.warning);
        else EXPECT_EQ(model.GetReadWarning(), nullptr);
    }
}

// A data byte of a channel message has its top bit clear: one with it set is refused, with the
// track and the byte's offset in the file (track 1's data starts at 22).
TEST(MidiRead, RefusesDataBytesWithTheTopBitSet) {
    auto track = [](std::initializer_list<uint8_t> bytes) {
        SmfTrack t;
        t.Put(bytes).Delta(0).EndOfTrack();
        return t;
    };
    SmfTrack good;
    good.Delta(0).EndOfTrack();
    const struct {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"a key of 0xBC", Smf(0, 96, {track({0x00, 0x90, 0xBC, 0x64, 0x60, 0x80, 0xBC, 0x40})}),
         "Track 1: data byte 0xBC at offset 24 is not below 0x80"},
        {"a velocity of 0x80", Smf(0, 96, {track({0x00, 0x90, 0x3C, 0x80})}),
         "Track 1: data byte 0x80 at offset 25 is not below 0x80"},
        {"a velocity of 0xC0", Smf(0, 96, {track({0x00, 0x90, 0x3C, 0xC0})}),
         "Track 1: data byte 0xC0 at offset 25 is not below 0x80"},
        {"a drum key of 0xFF", Smf(0, 96, {track({0x00, 0x99, 0xFF, 0x64})}),
         "Track 1: data byte 0xFF at offset 24 is not below 0x80"},
        {"a program of 0x80", Smf(0, 96, {track({0x00, 0xC0, 0x80})}),
         "Track 1: data byte 0x80 at offset 24 is not below 0x80"},
        {"a controller value of 0x90", Smf(0, 96, {track({0x00, 0xB0, 0x07, 0x90})}),
         "Track 1: data byte 0x90 at offset 25 is not below 0x80"},
        {"the second data byte under running status", Smf(0, 96, {track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0xC0})}),
         "Track 1: data byte 0xC0 at offset 28 is not below 0x80"},
        {"in the second track", Smf(1, 96, {good, track({0x00, 0x80, 0x3C, 0xF7})}),
         "Track 2: data byte 0xF7 at offset 37 is not below 0x80"},
    };
    for (const auto& c : cases) {
        C_MelodyData model;
        ReadResult r = Read(c.file, model);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        EXPECT_EQ(r.errors, "") << c.name;
    }
}

TEST(MidiRead, RefusesMalformedFiles) {
    auto track = [](std::initializer_list<uint8_t> bytes) {
        SmfTrack t;
        t.Put(bytes);
        return t;
    };
    SmfTrack good;
    good.Delta(0).EndOfTrack();
    Bytes wrongChunk = Smf(0, 96, {good});
    wrongChunk[14] = 'X';
    SmfTrack endless;  // seventeen of the longest deltas: past the 32-bit ticks of a time
    for (int i = 0; i < 17; ++i) endless.Delta(0x0FFFFFFF).Put({0xB0, 0x07, 0x64});
    endless.Delta(0).EndOfTrack();
    Bytes chunkTooLong = Smf(0, 96, {good});
    chunkTooLong[21] = 5;  // claims 5 bytes, holds 4
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
        bool onStderr;  // one of the service's known standard-error texts
    };
    const Case cases[] = {
        {"header length 7", Smf(0, 96, {good}, 7), "MIDI header length 7 is not 6", false},
        {"header shorter than 14 bytes", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0},
         "Not a MIDI file (no MThd header)", false},
        {"not MThd", Bytes(20, 'A'), "Not a MIDI file (no MThd header)", false},
        {"other chunk where a track belongs", wrongChunk,
         "Track 1 does not start with MTrk (an unknown chunk \"XTrk\" stands there)", false},
        {"SMPTE division without ticks per frame", Smf(0, 0xE700, {good}),
         "SMPTE time division of 25 frames per second with 0 ticks per frame", false},
        {"chunk longer than the file", chunkTooLong, "Track 1 length 5 runs past the end of the file", false},
        {"fewer chunks than the header counts", Smf(1, 96, {good}, 6, 2),
         "Track 2 of 2 is missing (the file ends early)", false},
        {"first delta unreadable", Smf(0, 96, {track({0x80})}), "Error in MIDI data\n", true},
        {"first delta of five bytes", Smf(0, 96, {track({0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0x00})}),
         "Error in MIDI data\n", true},
        {"delta of five bytes", Smf(0, 96, {track({0x00, 0x90, 0x3C, 0x64, 0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0x00})}),
         "Delta time longer than four bytes", false},
        {"data byte without running status", Smf(0, 96, {track({0x00, 0x3C, 0x64})}),
         "Reference to missing running status.", true},
        {"SysEx without its length", Smf(0, 96, {track({0x00, 0xF0})}), "SysEx event truncated (length)", true},
        {"SysEx longer than the track", Smf(0, 96, {track({0x00, 0xF0, 0x05, 0x01, 0x02})}), "SysEx event truncated", true},
        {"SysEx length of five bytes",
         Smf(0, 96, {track({0x00, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01})}), "SysEx event truncated (length)", true},
        {"meta without its type", Smf(0, 96, {track({0x00, 0xFF})}), "Event truncated", false},
        {"meta without its length", Smf(0, 96, {track({0x00, 0xFF, 0x01})}), "Meta event truncated (length)", true},
        {"meta longer than the track", Smf(0, 96, {track({0x00, 0xFF, 0x01, 0x7F, 'a'})}), "Meta event truncated", true},
        {"huge meta length", Smf(0, 96, {track({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F})}), "Meta event truncated", true},
        {"system common status", Smf(0, 96, {track({0x00, 0xF1, 0x00, 0x00, 0xFF, 0x2F, 0x00})}),
         "Status 0xF1 does not belong in a MIDI file", false},
        {"channel message cut short", Smf(0, 96, {track({0x00, 0x90, 0x3C})}), "Event truncated", false},
        {"ticks past 32 bits", Smf(0, 96, {endless}), "Track 1 runs past tick 4294967295", false},
        {"track without End of Track", Smf(0, 96, {track({0x00, 0x90, 0x3C, 0x64})}),
         "Track ends without End of Track", false},
    };
    for (const Case& c : cases) {
        C_MelodyData model;
        ReadResult r = Read(c.file, model);
        EXPECT_FALSE(r.ok) << c.name;
        // Every refusal keeps its reason; only the service's known texts reach the host's stream.
        EXPECT_EQ(r.reason, c.reason) << c.name;
        EXPECT_EQ(r.errors, c.onStderr ? c.reason : "") << c.name;
    }
}

TEST(MidiRead, EveryPrefixOfAGoodFileIsRefusedOrRead) {
    const Bytes file = RichFile();
    for (size_t n = 0; n < file.size(); ++n) {
        C_MelodyData model;
        Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        // A cut inside the header, a chunk header or a chunk's data is always a bad file.
        EXPECT_FALSE(Read(prefix, model).ok) << "prefix of " << n << " bytes";
    }
    C_MelodyData model;
    EXPECT_TRUE(Read(file, model).ok);
}

TEST(MidiRead, ReadsFilesFromDisk) {
    TempDir dir;
    const std::string path = dir.file("tune.mid");
    WriteFileBytes(path, RichFile());
    C_MidiRead reader;
    ASSERT_TRUE(reader.ReadFile(path));
    EXPECT_EQ(reader.TrackCount(), 2u);
    EXPECT_GT(reader.ModificationTime(), 0);

    const std::string empty = dir.file("empty.mid");
    WriteFileBytes(empty, {});
    testing::internal::CaptureStderr();
    C_MidiRead emptyReader;
    EXPECT_FALSE(emptyReader.ReadFile(empty));
    EXPECT_EQ(emptyReader.Reason().Text(), "The file is empty");
    EXPECT_FALSE(C_MidiRead().ReadFile(dir.file("missing.mid")));
    EXPECT_FALSE(C_MidiRead().ReadFile(dir.path().string()));  // a folder is no file to read
    // A FIFO is refused at once: opening it for reading would wait for a writer for ever.
    const std::string fifo = dir.file("pipe.mid");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(C_MidiRead().ReadFile(fifo));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "Can't open the fileCan't open the fileCan't open the file") << errors;
}

}  // namespace
