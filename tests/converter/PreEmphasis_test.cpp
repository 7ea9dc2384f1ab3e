// The pre-emphasis filter: the lowpass design, the limiter's delay and bounds, and the response
// of the whole chain.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "GoldenHash.h"
#include "OneProcessor.h"
#include "converter/PreEmphasis.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Feeds `count` values to a fresh limiter in blocks of 32 and collects everything it releases.
std::vector<int16_t> RunLimiter(const std::vector<double>& values) {
    C_OutputLimiter limiter;
    std::vector<int16_t> out;
    int16_t block[C_OutputLimiter::kBlock];
    for (size_t pos = 0; pos < values.size(); pos += 32) {
        const int n = static_cast<int>(std::min<size_t>(32, values.size() - pos));
        const int got = limiter.Process(values.data() + pos, n, block);
        EXPECT_GE(got, 0);
        out.insert(out.end(), block, block + std::max(got, 0));
    }
    for (int guard = 0; guard < 100; ++guard) {
        const int got = limiter.Process(nullptr, 0, block);
        if (got < 0) return out;
        out.insert(out.end(), block, block + got);
    }
    ADD_FAILURE() << "the limiter never answered -1";
    return out;
}

// Seven passes of the pipelined filter (8192 samples each), the seventh of one sample: the end
// pass comes round to the ring slot of the second. The checks run the filter hundreds of times,
// and the sound's length is their cost; a one-sample last pass takes the head to the end at once,
// which is the moment those checks are about, so a longer last pass would add work, not turns.
std::vector<int16_t> SevenPassesOfTone() {
    std::vector<int16_t> pcm(6 * 8192 + 1);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(20000.0 * std::sin(2 * kPi * 440 * static_cast<double>(i) / 16000.0));
    return pcm;
}

std::complex<double> SectionResponse(const S_LowpassSection& s, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w);
    return s.g * (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
}

TEST(PreEmphasisLowpass, TellingRowsOfTheSectionTable) {
    const auto& t = PreEmphasisLowpass();
    struct Row {
        int section;
        double g, a1, a2;
    };
    const Row rows[] = {
        {0, 0.0333354, -1.29776, 0.838135},
        {1, 0.0749129, -1.15217, 0.631921},
        {23, 0.3303637688089, -0.4133144831253, 0.0},
        {31, 0.139602, -1.34107, 0.899474},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.section);
        EXPECT_NEAR(t[r.section].g, r.g, 1e-12);
        EXPECT_NEAR(t[r.section].a1, r.a1, 5e-6);
        EXPECT_NEAR(t[r.section].a2, r.a2, 5e-7);
    }
    EXPECT_NEAR(t[23].a1, -0.4133144831253, 1e-12);
    EXPECT_EQ(t[23].b0, 1.0);
    EXPECT_EQ(t[23].b1, 1.0);
    EXPECT_EQ(t[23].b2, 0.0);
}

TEST(PreEmphasisLowpass, IsThe63rdOrderButterworthWithUnityDcGain) {
    const auto& t = PreEmphasisLowpass();
    std::complex<double> dc = 1.0;
    int secondOrder = 0;
    for (const S_LowpassSection& s : t) {
        dc *= SectionResponse(s, 0.0);
        if (s.a2 != 0.0) {
            ++secondOrder;
            EXPECT_EQ(s.b0, 1.0);
            EXPECT_EQ(s.b1, 2.0);
            EXPECT_EQ(s.b2, 1.0);
        }
    }
    EXPECT_EQ(secondOrder, 31);
    EXPECT_NEAR(dc.real(), 1.0, 1e-9);
    EXPECT_NEAR(dc.imag(), 0.0, 1e-9);
    // Butterworth: |H|^2 = 1 / (1 + (tan(w/2) / Wc)^126), half power at the digital cutoff.
    for (double w : {0.1 * kPi, 0.2 * kPi, 0.250489 * kPi, 0.3 * kPi}) {
        std::complex<double> h = 1.0;
        for (const S_LowpassSection& s : t) h *= SectionResponse(s, w);
        const double ratio = std::tan(w / 2) / 0.4151132135696794;
        EXPECT_NEAR(std::norm(h), 1.0 / (1.0 + std::pow(ratio, 126)), 1e-6) << w;
    }
}

TEST(OutputLimiter, KeepsTheSampleCount) {
    for (size_t count : {0u, 31u, 32u, 1247u, 1249u, 5000u}) {
        std::vector<double> values(count);
        for (size_t i = 0; i < count; ++i) values[i] = 20000.0 * std::sin(0.01 * i);
        EXPECT_EQ(RunLimiter(values).size(), count) << count;
        std::vector<int16_t> pcm(count, 1234);
        ApplyPreEmphasis(pcm.data(), pcm.size());  // must neither read nor write past the buffer
    }
}

TEST(OutputLimiter, ValuesInRangeAreOnlyTruncated) {
    std::vector<double> values(2000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = 32000.0 * std::sin(0.37 * i) * (i % 3 ? 1 : -1) + 0.75;
    values[5] = 32767.0;  // the largest value that is not a peak
    values[6] = -32767.0;
    const std::vector<int16_t> out = RunLimiter(values);
    ASSERT_EQ(out.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(out[i], static_cast<int16_t>(std::trunc(values[i]))) << i;
}

TEST(OutputLimiter, APeakRampsTheGainDownAndUpAroundIt) {
    constexpr size_t kPeakAt = 50 * 32 + 10;
    std::vector<double> values(120 * 32, 10000.0);
    values[kPeakAt] = 40000.0;
    const std::vector<int16_t> out = RunLimiter(values);
    ASSERT_EQ(out.size(), values.size());
    EXPECT_LE(out[kPeakAt], 32767);
    EXPECT_GE(out[kPeakAt], 32767 - 2);
    const double s = 1.0 / 12000.0;
    const double floor = 32767.0 / 40000.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t d = i > kPeakAt ? i - kPeakAt : kPeakAt - i;
        const int blockDistance = static_cast<int>(i / 32) - static_cast<int>(kPeakAt / 32);
        if (std::abs(blockDistance) > 38) {
            ASSERT_EQ(out[i], 10000) << i;  // outside the look-ahead: untouched
        } else if (i != kPeakAt) {
            // Never below the bound's line (which starts at block edges), always reduced near the peak.
            const double slack = d > 64 ? double(d - 64) : 0.0;
            ASSERT_GE(out[i], static_cast<int>(10000 * std::min(1.0, floor + s * slack)) - 1) << i;
            if (d < 1000) {
                ASSERT_LT(out[i], 10000) << i;
            }
        }
    }
}

TEST(OutputLimiter, FewerThan39BlocksComeOutOnlyWhenFlushed) {
    C_OutputLimiter limiter;
    int16_t block[32];
    std::vector<double> values(32, 100.0);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(limiter.Process(values.data(), 32, block), 0);
    ASSERT_EQ(limiter.Process(values.data(), 7, block), 0);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(limiter.Process(nullptr, 0, block), 32);
    EXPECT_EQ(limiter.Process(nullptr, 0, block), 7);
    EXPECT_EQ(limiter.Process(nullptr, 0, block), -1);
}

TEST(PreEmphasis, EmptySoundStaysEmpty) {
    int16_t sample = 77;
    ApplyPreEmphasis(&sample, 0);
    EXPECT_EQ(sample, 77);
}

// The whole chain has gain 1 at DC and the inverse of the triangle filter's response above it.
TEST(PreEmphasis, ResponseIsTheInverseTriangleFilter) {
    const double taps[7] = {1, 2, 3, 4, 3, 2, 1};
    struct Case {
        double cyclesPerSample;  // at the input rate
        double amplitude;
    };
    for (const Case c : {Case{0.0, 1000.0}, Case{0.05, 2000.0}, Case{0.2, 2000.0}, Case{0.3, 2000.0}}) {
        SCOPED_TRACE(c.cyclesPerSample);
        constexpr size_t kCount = 16000;
        std::vector<int16_t> pcm(kCount);
        for (size_t i = 0; i < kCount; ++i)
            pcm[i] = static_cast<int16_t>(std::lround(c.amplitude * std::cos(2 * kPi * c.cyclesPerSample * i)));
        ApplyPreEmphasis(pcm.data(), pcm.size());

        const double w = 2 * kPi * c.cyclesPerSample / 4.0;
        std::complex<double> tri = 0.0;
        for (int k = 0; k < 7; ++k) tri += taps[k] / 16.0 * std::polar(1.0, -w * k);
        const double expected = c.amplitude / std::abs(tri);
        double peak = 0.0;
        for (size_t i = kCount / 2; i < kCount - 2000; ++i) peak = std::max(peak, std::fabs(double(pcm[i])));
        EXPECT_NEAR(peak, expected, expected * 0.02 + 2.0);
    }
}

TEST(PreEmphasis, ShiftedVariantRemovesTheTwelveSampleDelay) {
    constexpr size_t kCount = 4000;
    std::vector<int16_t> plain(kCount, 0), shifted(kCount, 0);
    plain[1000] = shifted[1000] = 2000;
    ApplyPreEmphasis(plain.data(), kCount);
    ApplyPreEmphasisShifted(shifted.data(), kCount);
    for (size_t i = 0; i + 12 < kCount; ++i) ASSERT_EQ(shifted[i], plain[i + 12]) << i;
}

}  // namespace

TEST(PreEmphasis, OutputBytesAreGolden) {
    // Speech-band tones at full level, so the limiter's ramps are pinned too; any faster filter
    // must give every sample bit for bit. 20,000 samples: many blocks, a short last one.
    std::vector<int16_t> pcm(20000);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i) / 16000.0;
        const double level = i < 8000 ? 9000.0 : 30000.0;
        pcm[i] = static_cast<int16_t>(level * std::sin(2 * kPi * 220 * t) * (0.5 + 0.4 * std::sin(2 * kPi * 2 * t)) +
                                      2000 * std::sin(2 * kPi * 2300 * t));
    }
    for (const E_PreEmphasisThreads threads :
         {E_PreEmphasisThreads::One, E_PreEmphasisThreads::Two, E_PreEmphasisThreads::Three}) {
        SCOPED_TRACE(static_cast<int>(threads));
        std::vector<int16_t> plain = pcm, shifted = pcm;
        ApplyPreEmphasis(plain.data(), plain.size(), threads);
        ApplyPreEmphasisShifted(shifted.data(), shifted.size(), threads);
        EXPECT_EQ(testing_support::Fnv1a(plain), 0x0c96e440b7fb3b49u)
            << std::hex << "0x" << testing_support::Fnv1a(plain);
        EXPECT_EQ(testing_support::Fnv1a(shifted), 0x3310bde6bbe956bbu)
            << std::hex << "0x" << testing_support::Fnv1a(shifted);
    }
}

// A sound long enough for the pipelined filter's ring of passes to go round many times, with
// peaks for the limiter: one, two, three and four threads give the same samples, plain and
// shifted, and the choice left to the filter too.
TEST(PreEmphasis, PipelinedFilterGivesTheSameSamples) {
    std::vector<int16_t> pcm(150001);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i) / 16000.0;
        pcm[i] = static_cast<int16_t>(31000.0 * std::sin(2 * kPi * 330 * t) * std::sin(2 * kPi * 0.7 * t) +
                                      1500 * std::sin(2 * kPi * 3100 * t));
    }
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "shifted" : "plain");
        const auto apply = shift ? ApplyPreEmphasisShifted : ApplyPreEmphasis;
        std::vector<int16_t> one = pcm, two = pcm, three = pcm, four = pcm, chosen = pcm;
        apply(one.data(), one.size(), E_PreEmphasisThreads::One);
        apply(two.data(), two.size(), E_PreEmphasisThreads::Two);
        apply(three.data(), three.size(), E_PreEmphasisThreads::Three);
        apply(four.data(), four.size(), E_PreEmphasisThreads::Four);
        apply(chosen.data(), chosen.size(), E_PreEmphasisThreads::Auto);
        EXPECT_NE(one, pcm);
        EXPECT_TRUE(one == two);
        EXPECT_TRUE(one == three);
        EXPECT_TRUE(one == four);
        EXPECT_TRUE(one == chosen);
    }
}

// Seven passes and the end: the end comes round to the ring slot of the second pass. On one
// processor the three stages take turns, so now and then a stage is stopped just after handing a
// pass on while the others run ahead and fill that slot again; every run must still end, with
// the samples of one thread. (A stage that read its slot after handing it on stopped early here
// about once in a thousand runs here and left the writer waiting for ever.)
TEST(PreEmphasis, PipelinedFilterEndsWhenItsStagesTakeTurns) {
    const std::vector<int16_t> pcm = SevenPassesOfTone();
    std::vector<int16_t> one = pcm;
    ApplyPreEmphasis(one.data(), one.size(), E_PreEmphasisThreads::One);
    testing_support::OneProcessor pinned;
    constexpr int kRuns = 200;  // a stage stopped at the wrong moment is rare: give it chances
    int same = 0;
    for (int run = 0; run < kRuns; ++run) {
        std::vector<int16_t> three = pcm;
        ApplyPreEmphasis(three.data(), three.size(), E_PreEmphasisThreads::Three);
        same += three == one;
    }
    EXPECT_EQ(same, kRuns);
}

namespace {

// A sound given in stretches and the results collected; Read or Write fails from a sample on.
class C_VectorStream : public I_PreEmphasisStream {
public:
    explicit C_VectorStream(const std::vector<int16_t>& input) : m_input(input) {}
    bool Read(int16_t* samples, size_t n) override {
        if (m_read + n > m_input.size()) m_overRead = true;
        if (m_overRead || m_read + n > failReadFrom) return false;
        std::copy_n(m_input.begin() + static_cast<std::ptrdiff_t>(m_read), n, samples);
        m_read += n;
        return true;
    }
    bool Write(const int16_t* samples, size_t n) override {
        if (m_written.size() + n > failWriteFrom) return false;
        m_written.insert(m_written.end(), samples, samples + n);
        return true;
    }
    size_t Read() const { return m_read; }
    bool OverRead() const { return m_overRead; }
    const std::vector<int16_t>& Written() const { return m_written; }

    size_t failReadFrom = SIZE_MAX;
    size_t failWriteFrom = SIZE_MAX;

private:
    const std::vector<int16_t>& m_input;
    size_t m_read = 0;
    bool m_overRead = false;
    std::vector<int16_t> m_written;
};

std::vector<int16_t> LoudTones(size_t count) {
    std::vector<int16_t> pcm(count);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i) / 16000.0;
        pcm[i] = static_cast<int16_t>(31000.0 * std::sin(2 * kPi * 330 * t) * std::sin(2 * kPi * 0.7 * t) +
                                      1500 * std::sin(2 * kPi * 3100 * t));
    }
    return pcm;
}

constexpr E_PreEmphasisThreads kEveryThreading[] = {E_PreEmphasisThreads::One, E_PreEmphasisThreads::Two,
                                                    E_PreEmphasisThreads::Three, E_PreEmphasisThreads::Four,
                                                    E_PreEmphasisThreads::Auto};

}  // namespace

// Streamed, the filter reads every sample once and in order and hands on the samples the
// in-place filter leaves, plain and shifted, on any number of threads; sounds shorter than a
// pass and empty ones too.
TEST(PreEmphasisStream, GivesTheSamplesOfTheInPlaceFilter) {
    for (const size_t count : {size_t{150001}, size_t{5}, size_t{0}}) {
        const std::vector<int16_t> pcm = LoudTones(count);
        for (const bool shift : {false, true}) {
            std::vector<int16_t> expected = pcm;
            (shift ? ApplyPreEmphasisShifted : ApplyPreEmphasis)(expected.data(), expected.size(),
                                                                 E_PreEmphasisThreads::One);
            for (const E_PreEmphasisThreads threads : kEveryThreading) {
                SCOPED_TRACE(::testing::Message()
                             << count << (shift ? " shifted" : " plain") << " threads " << static_cast<int>(threads));
                C_VectorStream stream(pcm);
                EXPECT_TRUE(ApplyPreEmphasisStream(stream, pcm.size(), shift, threads));
                EXPECT_EQ(stream.Read(), pcm.size());
                EXPECT_FALSE(stream.OverRead());
                EXPECT_TRUE(stream.Written() == expected);
            }
        }
    }
}

// A stream that stops giving samples or taking results ends the filter early on any number of
// threads: the answer is false, and reading stops soon after the failure.
TEST(PreEmphasisStream, AFailedReadOrWriteEndsTheFilterEarly) {
    const std::vector<int16_t> pcm = LoudTones(40 * 8192);
    for (const bool failWrite : {false, true}) {
        for (const E_PreEmphasisThreads threads : kEveryThreading) {
            SCOPED_TRACE(::testing::Message()
                         << (failWrite ? "write" : "read") << " threads " << static_cast<int>(threads));
            C_VectorStream stream(pcm);
            (failWrite ? stream.failWriteFrom : stream.failReadFrom) = 3 * 8192;
            EXPECT_FALSE(ApplyPreEmphasisStream(stream, pcm.size(), false, threads));
            EXPECT_LE(stream.Read(), 12 * 8192u);  // the failure and the passes already on their way
            EXPECT_LE(stream.Written().size(), 3 * 8192u);
        }
    }
}

// The pinned run of PipelinedFilterEndsWhenItsStagesTakeTurns on three and four threads (four
// stages hand the passes on), with the samples read and written by the stages, and with a
// writer that fails half-way: the stages taking turns on one processor must end every run,
// with the samples of one thread when nothing fails.
TEST(PreEmphasisStream, EndsWhenItsStagesTakeTurns) {
    const std::vector<int16_t> pcm = SevenPassesOfTone();
    std::vector<int16_t> one = pcm;
    ApplyPreEmphasis(one.data(), one.size(), E_PreEmphasisThreads::One);
    testing_support::OneProcessor pinned;
    constexpr int kRuns = 200;
    for (const E_PreEmphasisThreads threads : {E_PreEmphasisThreads::Three, E_PreEmphasisThreads::Four}) {
        SCOPED_TRACE(static_cast<int>(threads));
        int same = 0, failed = 0;
        for (int run = 0; run < kRuns; ++run) {
            C_VectorStream stream(pcm);
            if (run % 2) stream.failWriteFrom = 4 * 8192;
            const bool ok = ApplyPreEmphasisStream(stream, pcm.size(), false, threads);
            if (run % 2) failed += !ok;
            else same += ok && stream.Written() == one;
        }
        EXPECT_EQ(same, kRuns / 2);
        EXPECT_EQ(failed, kRuns / 2);
    }
}
