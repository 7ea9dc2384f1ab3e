// "WSMM": the inner header, stereo frames (4 header bytes, 10-byte groups) whose codes decode
// from their first pair to the decoded-back pairs, stereo uncoded runs and the end byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/formats/SmmFile.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

// Collects what Walk finds: counts of long frames, short frames, uncoded runs and events, the byte
// length of each frame, and whether every frame's left and right fields matched.
struct S_Parsed {
    int longFrames = 0, shortFrames = 0, runs = 0, events = 0;
    std::vector<size_t> frameSizes;
    bool equalChannels = true;
};

// A 12-bit sine centred on 2048 with amplitude 1100, so every value stays within 948..3148 and
// never reaches the 0..4095 clamp.
uint16_t SmmFileWave(size_t i, double f) { return static_cast<uint16_t>(2048 + std::lround(1100 * std::sin(i * f))); }

// Walks the stream after the inner header and checks every frame's codes against the
// decoded-back pairs.
S_Parsed Walk(const std::vector<uint8_t>& s, const std::vector<uint16_t>& decoded) {
    S_Parsed p;
    // Used only to turn step indexes into step sizes through StepPair; it never codes anything
    // here.
    C_MDPCMEncDec steps(0, 9);
    // Starts at 22 to skip the inner header. `pair` is the index of the next decoded pair, so each
    // record moves it by the pairs it stands for.
    size_t at = 22, pair = 0;
    // Stops at the end byte 255. The check after the loop then requires that byte to be the
    // stream's last.
    while (at < s.size() && s[at] != 255) {
        // The low three bits of a record's first byte choose its kind: 0 to 3 are coded frames, 6
        // and 7 are uncoded runs, and 4 and 5 fall to the last branch.
        const uint8_t code = s[at] & 7;
        if (code <= 3) {
            // Codes 0 and 1 are long frames of 65 pairs and codes 2 and 3 are short frames of 17.
            // An odd code adds 2 event bytes after the 4 header bytes.
            const bool isLong = code <= 1, withEvent = code % 2 == 1;
            const int n = isLong ? 65 : 17;
            (isLong ? p.longFrames : p.shortFrames)++;
            const size_t start = at;
            // The left step index is bits 3..6 of the first byte (0..15). The right one is the low
            // six bits of the second byte (0..63).
            const int leftStep = (s[at] >> 3) & 15, rightStep = s[at + 1] & 63;
            // The first pair's values are a byte shifted up by 4, plus bit 3 taken from the second
            // byte (bit 7 for left, bit 6 for right). For example, 0x80 with that bit set gives
            // 0x800 | 8 = 2056.
            int value[2] = {s[at + 2] << 4 | ((s[at + 1] >> 7) & 1) << 3, s[at + 3] << 4 | ((s[at + 1] >> 6) & 1) << 3};
            if (leftStep != rightStep || value[0] != value[1]) p.equalChannels = false;
            at += 4;
            if (withEvent) {
                at += 2;
                ++p.events;
            }
            EXPECT_EQ(decoded[2 * pair], value[0]) << pair;
            EXPECT_EQ(decoded[2 * pair + 1], value[1]) << pair;
            // Both step sizes stay fixed for the whole frame.
            const int step[2] = {steps.StepPair(leftStep).step, steps.StepPair(rightStep).step};
            // After the first pair, each 10-byte group codes 8 pairs: one sign byte per channel
            // (bit i for pair i), then 8 bytes with the left magnitude in the high nibble. Since n
            // - 1 is 64 or 16, groups are always full, so a long frame has 80 group bytes and a
            // short one 20.
            for (int g = 1; g < n; g += 8, at += 10) {
                if (s[at] != s[at + 1]) p.equalChannels = false;
                for (int i = 0; i < 8 && g + i < n; ++i) {
                    const int magnitude[2] = {s[at + 2 + i] >> 4, s[at + 2 + i] & 15};
                    if (magnitude[0] != magnitude[1]) p.equalChannels = false;
                    for (int c = 0; c < 2; ++c) {
                        const int code = (s[at + c] >> i) & 1 ? -magnitude[c] : magnitude[c];
                        // Each step adds the signed magnitude times the channel's step size, then
                        // clamps to 0..4095.
                        value[c] = std::clamp(value[c] + code * step[c], 0, 4095);
                        EXPECT_EQ(decoded[2 * (pair + g + i) + c], value[c]) << pair + g + i << " " << c;
                    }
                }
            }
            // The stored size counts the header, any event bytes and the groups: 84 or 86 for a
            // long frame, 24 or 26 for a short one.
            p.frameSizes.push_back(at - start);
            pair += n;
        } else if (code == 6 || code == 7) {
            ++p.runs;
            // A run record has 3 header bytes (5 with an event), then a count byte holding pairs
            // minus one, then 2*(n-1) bytes.
            at += 3 + (code == 7 ? 2 : 0);
            if (code == 7) ++p.events;
            const size_t n = s[at++] + 1u;
            at += 2 * (n - 1);
            pair += n;
        } else {
            // Codes 4 and 5 take 3 or 5 bytes. Their last two bytes are a little-endian pair count
            // that only moves `pair` forward.
            at += 3 + (code == 5 ? 2 : 0);
            pair += le::Get16(s.data() + at - 2);
        }
    }
    // `at` must stop on the end byte, and that byte must be the stream's final byte.
    EXPECT_EQ(at + 1, s.size());
    return p;
}

}  // namespace

TEST(SmmFile, StereoFramesDecodeAndTheInnerHeaderLeads) {
    std::vector<uint32_t> raw;
    // 265 pairs, enough for four long frames plus 5 more. The two channels use different
    // frequencies, so their codes differ.
    for (size_t i = 0; i < 65 * 4 + 5; ++i) raw.insert(raw.end(), {SmmFileWave(i, 0.05), SmmFileWave(i, 0.13)});
    Format stereo = Chip12();
    stereo.channels = 2;
    SoundRef sound(FromRaw(stereo, raw));
    sound->GetActionEventMgr()->AddEventBySamplePos(2, 129, nullptr, 1);
    TempDir dir;
    const std::string path = dir.file("s.smm");
    ASSERT_TRUE(SaveWith<C_SmmFile>(sound.get(), path));
    const std::vector<uint8_t> f = ReadFileBytes(path);
    ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "WSMM");
    // The outer file keeps the stream length at offset 72 and the stream itself from offset 76. It
    // keeps the offset of the decoded-back words at 48 and their count at 52.
    const uint32_t n = le::Get32(f.data() + 72), at0 = le::Get32(f.data() + 48);
    const std::vector<uint8_t> s(f.begin() + 76, f.begin() + 76 + n);
    std::vector<uint16_t> decoded;
    for (uint32_t i = 0; i < le::Get32(f.data() + 52); ++i) decoded.push_back(le::Get16(f.data() + at0 + 2 * i));
    ASSERT_GE(decoded.size(), raw.size());

    const std::vector<uint8_t> inner = {
        'W', 'S', 'P', 'C',  99,   0,    22,   0,    2,    0, 12,
        0,   4,   0,   0x80, 0x3E, 0x90, 0x1A, 0x09, 0x01, 0, 0};  // 16000 Hz, 6800, 265 pairs
    // The 22 in the inner header's sixth and seventh bytes is its own size, matching Walk's start.
    EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 22), inner);
    const S_Parsed p = Walk(s, decoded);
    EXPECT_GE(p.longFrames, 3);
    EXPECT_EQ(p.events, 1);
    EXPECT_FALSE(p.equalChannels);
    // A long frame is 4 + 80 bytes, 2 more with the event.
    ASSERT_FALSE(p.frameSizes.empty());
    // The first frame carries the event's two bytes and the second does not.
    EXPECT_EQ(p.frameSizes[0], 4u + 80u + 2u);
    EXPECT_EQ(p.frameSizes[1], 4u + 80u);

    C_SmmFile file;
    ASSERT_EQ(file.Load(path.c_str(), 1, nullptr), 1);
    // Load alone does not read the sound; LoadData must follow before the sample count is read.
    ASSERT_EQ(file.LoadData(0), 1);
    EXPECT_EQ(file.GetWavData()->GetWavInfo()->GetChannels(), 2);
    EXPECT_EQ(file.GetWavData()->GetWavInfo()->GetSampleCount(), raw.size() / 2);
}

TEST(SmmFile, AMonoSourceHasEqualChannels) {
    std::vector<uint16_t> samples;
    // 195 mono samples, three long frames' worth, written as two channels that must carry
    // identical fields.
    for (size_t i = 0; i < 65 * 3; ++i) samples.push_back(SmmFileWave(i, 0.08));
    SoundRef sound(ChipSound(samples));
    TempDir dir;
    const std::string path = dir.file("m.smm");
    ASSERT_TRUE(SaveWith<C_SmmFile>(sound.get(), path));
    const std::vector<uint8_t> f = ReadFileBytes(path);
    const uint32_t n = le::Get32(f.data() + 72), at0 = le::Get32(f.data() + 48);
    const std::vector<uint8_t> s(f.begin() + 76, f.begin() + 76 + n);
    std::vector<uint16_t> decoded;
    for (uint32_t i = 0; i < le::Get32(f.data() + 52); ++i) decoded.push_back(le::Get16(f.data() + at0 + 2 * i));
    const S_Parsed p = Walk(s, decoded);
    EXPECT_GE(p.longFrames, 2);
    EXPECT_TRUE(p.equalChannels);
}

TEST(SmmFile, ShortSoundsWithSilencesAndEventsSaveAndReopen) {
    // The lengths sit around the 17- and 65-pair frame sizes. The events go at the first and last
    // sample, and for n = 1 both positions are 0.
    const uint32_t lengths[] = {1, 2, 3, 17, 65, 66, 300};
    for (uint32_t n : lengths) {
        std::vector<uint16_t> samples(n);
        for (uint32_t i = 0; i < n; ++i) samples[i] = SmmFileWave(i, 0.3);
        for (uint32_t eventAt : {0u, n - 1}) {
            SCOPED_TRACE(std::to_string(n) + " samples, event at " + std::to_string(eventAt));
            SoundRef sound(ChipSound(samples));
            sound->GetActionEventMgr()->AddEventBySamplePos(1, eventAt, nullptr, 1);
            // Only the 300-sample sound is long enough for a silence region over samples 20..50.
            if (n >= 100) sound->GetActionEventMgr()->AddSilenceRegion(20, 50);
            TempDir dir;
            const std::string path = dir.file("x.smm");
            ASSERT_TRUE(SaveWith<C_SmmFile>(sound.get(), path));
            C_SmmFile file;
            ASSERT_EQ(file.Load(path.c_str(), 1, nullptr), 1);
            ASSERT_EQ(file.LoadData(0), 1);
            EXPECT_EQ(file.GetWavData()->GetWavInfo()->GetSampleCount(), n);
            // Even a mono source reopens as two channels.
            EXPECT_EQ(file.GetWavData()->GetWavInfo()->GetChannels(), 2);
        }
    }
}

TEST(SmmFile, AMonoSoundReadInPiecesGivesTheFileOfItsStereoCopy) {
    // 300 000 samples of a tone with no silence: a run of many pieces of frames. The mono sound
    // is read in pieces, its stereo copy held whole; both give one file, whose decoded-back words
    // are those one coder and one decoder of the whole channel give.
    std::vector<uint16_t> words(300000);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(2048 + std::lround(900 * std::sin(i * 0.05) + 600 * std::sin(i * 0.0031)));
    std::vector<int32_t> mono(words.size()), stereo(2 * words.size());
    // Scaling by 16 turns each 12-bit word into a signed 16-bit value, so the save's conversion
    // back to 12 bits gives the same word.
    for (size_t i = 0; i < words.size(); ++i) mono[i] = stereo[2 * i] = stereo[2 * i + 1] = (words[i] - 2048) * 16;
    SoundRef one(FromValues(Mono16(), mono)), two(FromValues(Stereo16(), stereo));
    TempDir dir;
    ASSERT_TRUE(SaveWith<C_SmmFile>(one.get(), dir.file("mono.smm")));
    ASSERT_TRUE(SaveWith<C_SmmFile>(two.get(), dir.file("stereo.smm")));
    const std::vector<uint8_t> a = ReadFileBytes(dir.file("mono.smm")), b = ReadFileBytes(dir.file("stereo.smm"));
    EXPECT_TRUE(a == b) << "first difference at "
                        << (std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin()) << " of "
                        << a.size() << ", " << b.size() << " bytes";

    // A reference coder over the whole channel, with end byte 255 and mid value 2047. Its own
    // decode gives the words each file channel must hold.
    C_MDPCMEncDec coder(0, 9);
    coder.SetEndByte(255);
    std::vector<uint8_t> out(coder.GetEncodedSizeBound(65, 17, static_cast<uint32_t>(words.size()), 0, 0));
    const uint32_t bytes = coder.Encode(65, 17, static_cast<uint32_t>(words.size()), words.data(), out.data(),
                                        static_cast<uint32_t>(out.size()), 0, 2047, nullptr);
    std::vector<uint16_t> back(words.size());
    coder.Decode(65, 17, out.data(), bytes, back.data(), static_cast<uint32_t>(back.size()), 2047, nullptr);
    const uint32_t at = le::Get32(a.data() + 48);
    // Greater-or-equal, since the sound's end may add pairs beyond the source.
    ASSERT_GE(le::Get32(a.data() + 52), 2 * words.size());  // the end of the sound adds its own pairs
    // (The sound's last few pairs glide to the mid value uncoded.)
    for (size_t i = 0; i + 100 < words.size(); ++i) {
        ASSERT_EQ(le::Get16(a.data() + at + 4 * i), back[i]) << i;
        ASSERT_EQ(le::Get16(a.data() + at + 4 * i + 2), back[i]) << i;
    }
}
