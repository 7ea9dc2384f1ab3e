// Pitch-period time stretching: C_PCMPitchShift cuts a mono sound into pitch periods of similar
// shape (FindPeriods) and a C_PitchShiftPCMGenerator writes each period once, several times or
// not at all, so that the output length follows a ratio. C_PCMSimpleAlgorithm drives it over an
// opened file, a sound or a sample block; over a file by its path, through the format registry,
// PitchShiftFile (audio/registry/PitchShiftFile.h):
//
//   C_PCMSimpleAlgorithm shifter;
//   shifter.SetParameters(2.0, 40, 150, 1, 5, 10, 50.0);   // twice as long
//   PitchShiftFile(shifter, "in.wav", "out.wav", RT_WAV, nullptr);
//
// Direct use (the stretched ADPCM file does this): FindPeriods once, then one generator per ratio
// with GeneratePeriods storing each period's copy count in its mark at an index. A long sound
// may be analysed from a reader that hands its samples out piece by piece, and the generators
// may only count positions, so that neither holds the sound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "audio/model/ResType.h"

class I_ProgressCallback;
class I_WavData;
class I_WavFile;

// One pitch period [start, end] of the analysed sound with ten byte marks (all 1 at creation).
class C_PitchShiftPeriod {
public:
    static constexpr int kMarks = 10;
    C_PitchShiftPeriod(uint32_t id, uint32_t start, uint32_t end) : m_id(id), m_start(start), m_end(end) {
        m_marks.fill(1);
    }
    uint32_t GetId() const { return m_id; }
    uint32_t GetStart() const { return m_start; }
    uint32_t GetEnd() const { return m_end; }
    uint8_t GetMark(int index) const { return m_marks[static_cast<size_t>(index)]; }
    void SetMark(int index, uint8_t value) { m_marks[static_cast<size_t>(index)] = value; }

private:
    uint32_t m_id, m_start, m_end;
    std::array<uint8_t, kMarks> m_marks{};
};

using C_PitchShiftPeriodList = std::vector<C_PitchShiftPeriod>;

// One pass over a source sound (channel 0) at one ratio. Positions are in samples.
class C_PitchShiftPCMGenerator {
public:
    // With keepOutput false only the positions are kept (the periods' marks need no samples):
    // no copy of the source and no output are held, and Finish answers an empty list.
    C_PitchShiftPCMGenerator(I_WavData* source, double ratio, bool keepOutput = true);
    // A pass that only counts positions over a source of `sourceCount` samples held in
    // `dataBytes` bytes, `bytesPerSample` to a sample: the positions and marks of a pass over
    // such a sound with keepOutput false.
    C_PitchShiftPCMGenerator(uint32_t sourceCount, uint64_t dataBytes, uint32_t bytesPerSample, double ratio);
    virtual ~C_PitchShiftPCMGenerator() = default;

    // Copies the source from the source position up to `last` inclusive (nothing for 0).
    void CopyUpTo(uint32_t last);
    // Copies source samples first ... last to the output; only the output position moves.
    void RepeatRange(uint32_t first, uint32_t last);
    void AppendRange(uint32_t first, uint32_t last) { RepeatRange(first, last); }
    // Writes the period from the source position to `end` as the ratio asks; answers the number
    // of copies written (0 or less when none was needed or it was dropped).
    int EmitPeriod(uint32_t end);
    // Copies what is left of the source and answers the output samples.
    const std::vector<int32_t>& Finish();

    uint32_t OutputPosition() const { return static_cast<uint32_t>(m_written); }
    uint32_t SourcePosition() const { return m_sourcePosition; }
    uint32_t SourceCount() const { return m_sourceCount; }

private:
    // The output samples a pass may write: ratio x twice the source's bytes.
    static size_t Capacity(double ratio, uint64_t dataBytes, uint32_t bytesPerSample);
    // Writes source sample `index` to the output.
    void Put(uint32_t index) {
        if (m_written >= m_capacity) return;
        if (m_keep) m_output.push_back(m_source[index]);
        ++m_written;
    }
    // Writes source samples [first, end) to the output.
    void PutRange(uint32_t first, uint32_t end);

    std::vector<int32_t> m_source;
    std::vector<int32_t> m_output;
    uint32_t m_sourceCount = 0;
    size_t m_written = 0;
    size_t m_capacity = 0;
    bool m_keep = true;
    uint32_t m_sourcePosition = 0;
    double m_ratio;
    uint8_t m_drops = 0;  // periods dropped in a row
};

class I_PCMPitchShift {
public:
    virtual void Release() = 0;
    virtual int ProcessWavFile(I_WavFile* file, I_ProgressCallback* progress) = 0;
    // Replaces the sound's samples by the stretched mono samples; 0 without samples.
    virtual int Process(I_WavData* data, I_ProgressCallback* progress) = 0;
    // Stretches a caller's sample block into `out` (same format, mono); 0 when it cannot.
    virtual int ProcessSamples(const uint8_t* bytes, uint32_t size, uint32_t rate, uint16_t channels, uint16_t bits,
                               uint16_t containerBits, int isSigned, I_ProgressCallback* progress,
                               std::vector<uint8_t>* out) = 0;
    virtual void SetParameters(double ratio, int32_t minPeriod, int32_t maxPeriod, int32_t periodStep, int32_t skip,
                               int32_t backOff, double threshold) = 0;

protected:
    virtual ~I_PCMPitchShift() = default;
};

class C_PCMPitchShift : public I_PCMPitchShift {
public:
    int Process(I_WavData* data, I_ProgressCallback* progress) override;
    void SetParameters(double ratio, int32_t minPeriod, int32_t maxPeriod, int32_t periodStep, int32_t skip,
                       int32_t backOff, double threshold) override;

    // The window difference of n samples at a and b, in percent of the level at a; 0 for a
    // window of 120 or more samples whose mean level is at most 128 (silence).
    // After an analysis from a reader, a and b + n lie in the last window it held.
    double ComparePeriods(uint32_t a, uint32_t b, uint32_t n) const;
    // Cuts the n samples into periods (the list is replaced).
    void FindPeriods(const int32_t* samples, uint32_t n, I_ProgressCallback* progress);
    // The same, keeping `samples` themselves (no copy).
    void FindPeriods(std::vector<int32_t>&& samples, I_ProgressCallback* progress);
    // Hands out samples [first, first + n) into `out` (room for n).
    using SampleReader = std::function<void(uint32_t first, uint32_t n, int32_t* out)>;
    // The same over `count` samples of `read`, which is asked for them front to back, each
    // piece where the one before ended; only a window of them is held at a time.
    void FindPeriods(uint32_t count, const SampleReader& read, I_ProgressCallback* progress);
    // Runs the generator over the period list, storing each period's result in mark `mark`.
    void GeneratePeriods(C_PitchShiftPCMGenerator& generator, uint32_t n, int mark);

    C_PitchShiftPeriodList& Periods() { return m_periods; }
    double Ratio() const { return m_ratio; }

protected:
    double m_ratio = 1.0;
    int32_t m_minPeriod = 40;
    int32_t m_maxPeriod = 150;
    int32_t m_periodStep = 1;
    int32_t m_skip = 5;
    int32_t m_backOff = 10;
    double m_threshold = 50.0;
    C_PitchShiftPeriodList m_periods;
    std::vector<int32_t> m_analysed;  // the analysed samples from m_analysedFirst on
    uint32_t m_analysedFirst = 0;

private:
    // Cuts the `count` samples into periods; `hold(p, span)` makes samples [p, p + span) lie in
    // m_analysed first (it is never asked for a p below an earlier one).
    void FindPeriodsIn(uint32_t count, const std::function<void(uint32_t p, uint32_t span)>& hold,
                       I_ProgressCallback* progress);
    // The analysed sample at a position of the sound.
    const int32_t* At(uint32_t position) const { return m_analysed.data() + (position - m_analysedFirst); }
    // Sums of |x| over samples [from, to) and of |x(a + i) - x(b + i)| over i < n, in 32 bits
    // as ComparePeriods takes them.
    uint32_t LevelSum(uint32_t from, uint32_t to) const;
    uint32_t DifferenceSum(uint32_t a, uint32_t b, uint32_t n) const;
    // ComparePeriods' answer for the sums of a window of n samples.
    static double Verdict(uint32_t difference, uint32_t level, uint32_t n);
};

class C_PCMSimpleAlgorithm : public C_PCMPitchShift {
public:
    ~C_PCMSimpleAlgorithm() override = default;
    void Release() override { delete this; }
    int ProcessWavFile(I_WavFile* file, I_ProgressCallback* progress) override;
    int ProcessSamples(const uint8_t* bytes, uint32_t size, uint32_t rate, uint16_t channels, uint16_t bits,
                       uint16_t containerBits, int isSigned, I_ProgressCallback* progress,
                       std::vector<uint8_t>* out) override;
};
