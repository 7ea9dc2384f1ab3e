/*
 * Each test builds RIFF bytes in code, writes them to a temporary s.wav and runs ReadWaveInfo on
 * that path. It then reads back the success flag, the stored error code and DataSize. A passing
 * read keeps the data payload and the fmt fields for Data and GetFormat. A RecordingSink captures
 * the parser's progress and failure lines, and LogWaveParser's level decides which messages and
 * levels reach the sink.
 */
#include "plugins/wavetable/WaveParser.h"

#include "testkit/RiffBuilder.h"
#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace wavetable;
using riff_test::Bytes;
using riff_test::RiffBuilder;
using testing_support::TempDir;
using wavetable_test::RecordingSink;

namespace {

// A "fmt " payload: PCM, mono, 8000 Hz, 16 bits, with `extra` bytes after the 16.
Bytes Fmt(size_t extra = 0) {
    Bytes out;
    LeWriter w(out);
    w.U16(1);
    w.U16(1);
    w.U32(8000);
    // The byte rate is 8000 samples times 1 channel times 2 bytes, which is 16000. The block align
    // is 1 channel times 2 bytes.
    w.U32(16000);
    w.U16(2);
    w.U16(16);
    // Extra zero bytes lengthen the payload past 16 bytes, as in an 18-byte fmt chunk.
    for (size_t i = 0; i < extra; ++i) w.U8(0);
    return out;
}

struct Outcome {
    bool ok;
    int error;
    int32_t dataSize;
};

// Each call gets its own temporary folder. The error starts at -1, so a passing case shows that
// the parser writes 0.
Outcome Parse(const Bytes& bytes, RecordingSink* sink = nullptr) {
    TempDir dir;
    const std::string path = dir.file("s.wav");
    testing_support::WriteFileBytes(path, bytes);
    WaveParser parser(sink);
    int error = -1;
    const bool ok = parser.ReadWaveInfo(path, &error);
    return {ok, error, parser.DataSize()};
}

}  // namespace

TEST(WaveParser, FixturesBuiltInCode) {
    const Bytes data = {1, 2, 3, 4, 5, 6};
    // These twelve bytes are RIFF, a size of 4 that covers only WAVE, and then WAVE, with no chunk
    // after. The header passes with a data size of 0.
    Bytes header12 = riff_test::Text("RIFF");
    header12.insert(header12.end(), {4, 0, 0, 0});
    const Bytes wave = riff_test::Text("WAVE");
    header12.insert(header12.end(), wave.begin(), wave.end());
    // The fmt chunk is 14 bytes, short of the 16 that Fmt writes, and fails with code 8.
    Bytes shortFmt = RiffBuilder().Chunk("fmt ", Bytes(14, 0)).Chunk("data", data).Build();
    const struct {
        const char* name;
        Bytes bytes;
        Outcome want;
    } cases[] = {
        {"18-byte fmt", RiffBuilder().Chunk("fmt ", Fmt(2)).Chunk("data", data).Build(), {true, 0, 6}},
        {"odd LIST before data",
         RiffBuilder().Chunk("fmt ", Fmt()).Chunk("LIST", Bytes(7, 'x')).Chunk("data", data).Build(),
         {true, 0, 6}},
        {"no data chunk", RiffBuilder().Chunk("fmt ", Fmt()).Build(), {true, 0, 0}},
        {"header alone", header12, {true, 0, 0}},
        {"a text file", riff_test::Text("This is not a wave file at all.\n"), {false, 5, 0}},
        {"11 bytes", Bytes(header12.begin(), header12.end() - 1), {false, 4, 0}},
        {"RIFF but not WAVE", RiffBuilder("AVI ").Chunk("data", data).Build(), {false, 6, 0}},
        {"14-byte fmt", shortFmt, {false, 8, 0}},
        {"chunk longer than the file",
         RiffBuilder().Chunk("fmt ", Fmt()).RawChunk("data", 1000, data).Build(),
         {false, 2, 0}},
        {"cut chunk header",
         [&] {
             Bytes b = RiffBuilder().Chunk("fmt ", Fmt()).Build();
             b.insert(b.end(), {'d', 'a', 't'});
             return b;
         }(),
         {false, 2, 0}},
    };
    // A missing data chunk is no error. A text file, a short header, a non-WAVE form, a short fmt,
    // a chunk running past the end and a cut chunk header each give the code listed.
    for (const auto& c : cases) {
        const Outcome got = Parse(c.bytes);
        EXPECT_EQ(got.ok, c.want.ok) << c.name;
        EXPECT_EQ(got.error, c.want.error) << c.name;
        EXPECT_EQ(got.dataSize, c.want.dataSize) << c.name;
    }
    // A parser built without a sink still reports a missing file, with code 1.
    WaveParser parser;
    int error = 0;
    EXPECT_FALSE(parser.ReadWaveInfo("/no/such/file.wav", &error));
    EXPECT_EQ(error, 1);
}

// The data payload is kept even when another chunk follows it.
TEST(WaveParser, DataAndFormatAreKept) {
    TempDir dir;
    const std::string path = dir.file("s.wav");
    testing_support::WriteFileBytes(
        path, RiffBuilder().Chunk("fmt ", Fmt(2)).Chunk("data", {9, 8, 7}).Chunk("junk", {1}).Build());
    WaveParser parser;
    int error = -1;
    ASSERT_TRUE(parser.ReadWaveInfo(path, &error));
    EXPECT_EQ(parser.Data(), (Bytes{9, 8, 7}));
    const WaveFormat& f = parser.GetFormat();
    EXPECT_EQ(f.audioFormat, 1);
    EXPECT_EQ(f.numChannels, 1);
    EXPECT_EQ(f.byteRate, 16000u);
    EXPECT_EQ(f.blockAlign, 2);
    EXPECT_EQ(f.bitsPerSample, 16);
}

// A passing read sends five debug-log lines at level 64. The total length is 12 header bytes, plus
// 8 + 16 for fmt, plus 8 + 2 for data, which is 46.
TEST(WaveParser, LogLinesAndLevels) {
    RecordingSink sink;
    Parse(RiffBuilder().Chunk("fmt ", Fmt()).Chunk("data", {1, 2}).Build(), &sink);
    ASSERT_EQ(sink.lines.size(), 5u);
    EXPECT_EQ(sink.lines[0].text, "[MIDI Wave Table] Start to extract wave information (format and data)");
    EXPECT_TRUE(sink.lines[1].text.startsWith("[MIDI Wave Table] Open the file (read mode): /"));
    EXPECT_EQ(sink.lines[2].text, "[MIDI Wave Table] The file total length: 46");
    EXPECT_EQ(
        sink.lines[3].text,
        "[MIDI Wave Table] Get the wave format data(AudioFormat:1, NumChannels:1, SampleRate:8000, ByteRate:16000, "
        "BlockAlign:2, BitsPerSample:16)");
    EXPECT_EQ(sink.lines[4].text, "[MIDI Wave Table] Get the wave PCM data, data size is 2");
    for (const auto& line : sink.lines) {
        EXPECT_EQ(line.message, UWM_DEBUG_LOG);
        EXPECT_EQ(line.level, 64);
    }

    sink.lines.clear();
    // With the wrong form tag, the fourth line, the failure, goes to the output log at level 16,
    // and the fifth goes to the debug log.
    Parse(riff_test::Text("RIFF0000WAVX"), &sink);
    ASSERT_EQ(sink.lines.size(), 5u);
    EXPECT_EQ(sink.lines[3].message, UWM_OUTPUT_LOG);
    EXPECT_EQ(sink.lines[4].message, UWM_DEBUG_LOG);
    EXPECT_EQ(sink.lines[3].level, 16);
    EXPECT_EQ(sink.lines[3].text, "[MIDI Wave Table] Can't get the format tag \"WAVE\"");

    // Levels 0 and 1 send one debug line at 64, and level 2 sends one at 48. Level 3 sends an
    // output line and a debug line, both at 16, and level 4 sends nothing.
    const struct {
        int level;
        std::vector<std::pair<uint32_t, int32_t>> sent;
    } levels[] = {
        {0, {{UWM_DEBUG_LOG, 64}}},
        {1, {{UWM_DEBUG_LOG, 64}}},
        {2, {{UWM_DEBUG_LOG, 48}}},
        {3, {{UWM_OUTPUT_LOG, 16}, {UWM_DEBUG_LOG, 16}}},
        {4, {}},
    };
    for (const auto& c : levels) {
        sink.lines.clear();
        LogWaveParser(&sink, c.level, "x");
        ASSERT_EQ(sink.lines.size(), c.sent.size()) << c.level;
        for (size_t i = 0; i < c.sent.size(); ++i) {
            EXPECT_EQ(sink.lines[i].message, c.sent[i].first);
            EXPECT_EQ(sink.lines[i].level, c.sent[i].second);
        }
    }
}
