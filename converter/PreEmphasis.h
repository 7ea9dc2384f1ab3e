// The converter's pre-emphasis filter for 16-bit mono speech, and the look-ahead limiter that
// keeps its output inside the 16-bit range.
//
// The filter works at four times the input rate: every sample is followed by three zeros, the
// values go through a 63rd-order Butterworth lowpass (31 biquads and one first-order section,
// unity gain at DC), are scaled by 4, run through the inverse of the 7-tap triangle filter
// {1,2,3,4,3,2,1}/16 and are decimated back to the input rate. The limiter delays the result by
// 38 blocks of 32 samples so that every gain reduction ramps in and out with a slope of 1/12000
// per sample. The output always has exactly as many samples as the input.
//
//   std::vector<int16_t> pcm = ...;
//   ApplyPreEmphasis(pcm.data(), pcm.size());
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One section of the interpolation lowpass: y = b0 x' + b1 x'(-1) + b2 x'(-2) - a1 y(-1) - a2 y(-2)
// with x' = g x.
struct S_LowpassSection {
    double g;
    double b0, b1, b2;
    double a1, a2;
};

constexpr int kLowpassSections = 32;

// The section table of the interpolation lowpass, in filtering order.
const std::array<S_LowpassSection, kLowpassSections>& PreEmphasisLowpass();

// The output limiter: takes blocks of up to 32 filtered values and answers finished 16-bit
// samples 38 blocks later. Call it with n = 0 after the last block until it answers -1.
class C_OutputLimiter {
public:
    static constexpr int kBlock = 32;
    static constexpr int kDelayBlocks = 38;
    static constexpr int kRingValues = (kDelayBlocks + 1) * kBlock;  // 1248
    static constexpr int kRecords = 2 * kDelayBlocks + 1;            // 77

    C_OutputLimiter();

    // Feeds n (0 to 32) values; writes the released samples to out (room for 32) and answers
    // how many, or -1 once everything fed has been released and the flush is over.
    int Process(const double* values, int n, int16_t* out);

private:
    struct S_BlockRecord {
        double gp = 1.0, gs = 1.0, ge = 1.0;  // peak, start-side and end-side gains
        double rs = 1.0, re = 1.0;            // start and end requirements
        int16_t pp = 0, ps = 0, pe = 0;       // their positions in the block
        int16_t peak = 0;
    };

    void Analyse(const double* values, int n, S_BlockRecord& record) const;
    int Release(int16_t* out);

    double m_slope;       // gain slope per sample
    double m_slopeUnits;  // the same slope in sample units
    int16_t m_started = 0;
    int16_t m_buffered = 0;
    int16_t m_lastSize = 0;
    std::array<double, kRingValues> m_delay{};
    int16_t m_writePos = 0;
    int16_t m_readPos = 0;
    std::array<S_BlockRecord, kRecords> m_records{};
    int16_t m_recordWrite = 0;
    int16_t m_recordRead = 0;
    int m_peakRecords = 0;  // records in the ring with a peak
};

// Where the filter runs: Auto spreads a long sound's chain over as many threads (up to four) as
// the process may use processors: on two to three, the lowpass's head on one, the rest of the
// lowpass with the inverse triangle on another, the limiter on a third; on four, the two halves
// of the lowpass, the inverse triangle and the limiter each on one. The results are the same
// bits either way.
enum class E_PreEmphasisThreads { Auto, One, Two, Three, Four };

// Filters count 16-bit samples in place; the sample count never changes.
void ApplyPreEmphasis(int16_t* samples, size_t count, E_PreEmphasisThreads threads = E_PreEmphasisThreads::Auto);

// Filters count samples as the converter does with "Shift12PCM" set: 12 zeros are appended and
// the first 12 output samples dropped, which removes the filter's 12-sample delay.
void ApplyPreEmphasisShifted(int16_t* samples, size_t count, E_PreEmphasisThreads threads = E_PreEmphasisThreads::Auto);

// Either of the two over count little-endian 16-bit samples (a WAV's sample bytes), in place.
void ApplyPreEmphasisToLeSamples(uint8_t* bytes, size_t count, bool shifted);

// Where a streamed filter takes its samples and leaves its results, a stretch at a time and in
// order. Read is called on the thread that runs the head of the lowpass, Write on the one that
// runs the limiter (they may differ); each of the two is only ever called from one thread at a
// time. A false answer stops the filter; neither may throw.
class I_PreEmphasisStream {
public:
    // Gives the next n input samples.
    virtual bool Read(int16_t* samples, size_t n) = 0;
    // Takes the next n results.
    virtual bool Write(const int16_t* samples, size_t n) = 0;

protected:
    ~I_PreEmphasisStream() = default;
};

// Filters count samples from `stream` into it (plain or shifted), holding only a few passes of
// them: exactly count samples are read and, unless a call fails, count are written, the same
// results the in-place filters give. False once a Read or Write has failed.
bool ApplyPreEmphasisStream(I_PreEmphasisStream& stream, size_t count, bool shifted,
                            E_PreEmphasisThreads threads = E_PreEmphasisThreads::Auto);
