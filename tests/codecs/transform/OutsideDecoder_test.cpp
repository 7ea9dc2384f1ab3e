// Our frames through libavcodec's decoder of the same codec family, an outside implementation.
//
// What this libavcodec (59.37) does with them, as measured here: its decoder ignores the bit rate
// and block size it is given and always reads 320-bit frames (16 kbit/s), so frames of our
// 480- and 640-bit budgets are read with the wrong bit count and many are rejected. At 320 bits
// it takes nearly every frame; tones come back at their frequency and at one level, while an
// impulse comes back dispersed and mirrored within its frame, so speech agrees with our decoder
// only loosely. The tests hold these facts and report the figures.
#include "CodecTestSupport.h"
#include "OutsideDecoder.h"
#include "TransformEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace codec_test;

namespace {

#ifdef HAVE_LIBAVCODEC

struct S_OutsideRun {
    int frames = 0;
    int rejected = 0;
    std::vector<double> ours, theirs;  // a rejected frame counts as 320 zeros in `theirs`
};

// Our standard-form frames of `pcm` (scaled by 3/4 as the export does) through both decoders.
S_OutsideRun RunBoth(const std::vector<int16_t>& pcm, int bits) {
    std::vector<int16_t> scaled = pcm;
    transform::ScaleThreeQuarters(scaled.data(), static_cast<int>(scaled.size()));
    const std::vector<uint8_t> frames = EncodeAll(transform::Geometry320(), {true}, bits, scaled);
    S_OutsideRun run;
    run.ours = ToDouble(DecodeAll(frames, bits, true));
    C_OutsideDecoder outside;
    EXPECT_TRUE(outside.Ready());
    for (size_t at = 0; at + bits / 8 <= frames.size(); at += bits / 8) {
        ++run.frames;
        if (!outside.Decode(frames.data() + at, bits / 8, run.theirs)) {
            ++run.rejected;
            run.theirs.resize(run.theirs.size() + 320, 0.0);
        }
    }
    return run;
}

int ZeroCrossings(const std::vector<double>& v, size_t from) {
    int n = 0;
    for (size_t i = from + 1; i < v.size(); ++i) n += (v[i - 1] < 0) != (v[i] < 0);
    return n;
}

double Rms(const std::vector<double>& v, size_t from) {
    double e = 0;
    for (size_t i = from; i < v.size(); ++i) e += v[i] * v[i];
    return std::sqrt(e / double(v.size() - from));
}

TEST(OutsideDecoder, TonesComeBackAtTheirFrequencyAndOneLevel) {
    for (double hz : {300.0, 1000.0, 2300.0, 5100.0}) {
        std::vector<int16_t> tone(320 * 20);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * hz * i / 16000));
        for (int bits : {320, 480, 640}) {
            SCOPED_TRACE(::testing::Message() << hz << " Hz, " << bits << " bits");
            const S_OutsideRun run = RunBoth(tone, bits);
            const double ratio = Rms(run.theirs, 640) / Rms(run.ours, 640);
            const std::string key = std::to_string(int(hz)) + "Hz." + std::to_string(bits);
            RecordProperty(key + ".rejected", std::to_string(run.rejected));
            RecordProperty(key + ".level", std::to_string(ratio));
            if (bits != 320) continue;  // read with the wrong bit count, see above
            EXPECT_EQ(run.rejected, 0);
            // Skip the first two frames (the overlap starts from silence).
            const int ours = ZeroCrossings(run.ours, 640), theirs = ZeroCrossings(run.theirs, 640);
            EXPECT_NEAR(theirs, ours, 0.03 * ours);
            // Its output level is a fixed 0.559 of ours (its own output scaling).
            EXPECT_NEAR(ratio, 0.559, 0.01);
        }
    }
}

TEST(OutsideDecoder, SpeechFramesAtEachBudget) {
    for (const char* clip : {"speech1_cut", "speech2_cut"}) {
        for (int bits : {320, 480, 640}) {
            SCOPED_TRACE(::testing::Message() << clip << ", " << bits << " bits");
            const std::vector<int16_t> pcm = ReadPcm(clip);
            const S_OutsideRun run = RunBoth(pcm, bits);
            const S_Alignment a = Align(run.ours, run.theirs, 0, 0);
            const double snr = SegmentalSnrDb(run.ours, run.theirs, a, 320);
            const double oursSnr = SegmentalSnrDb(ToDouble(pcm), run.ours, Align(ToDouble(pcm), run.ours, 320, 320), 320);
            const std::string key = std::string(clip) + "." + std::to_string(bits);
            RecordProperty(key + ".rejected", std::to_string(run.rejected) + "/" + std::to_string(run.frames));
            RecordProperty(key + ".gain", std::to_string(a.gain));
            RecordProperty(key + ".snr_vs_ours", std::to_string(snr));
            RecordProperty(key + ".ours_snr", std::to_string(oursSnr));
            if (bits == 320) {
                EXPECT_LE(run.rejected, run.frames / 20);
            }
        }
    }
}

#else

TEST(OutsideDecoder, NeedsLibavcodec) { GTEST_SKIP() << "libavcodec is not installed (tools/install-deps.sh adds it)"; }

#endif

}  // namespace
