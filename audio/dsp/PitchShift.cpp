#include "audio/dsp/PitchShift.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/model/WavData.h"
#include "audio/model/WavFile.h"
#include "common/ProgressCallback.h"

// ---- generator ----

C_PitchShiftPCMGenerator::C_PitchShiftPCMGenerator(I_WavData* source, double ratio, bool keepOutput)
    : m_keep(keepOutput), m_ratio(ratio) {
    m_sourceCount = source->GetWavInfo()->GetSampleCount();
    m_capacity = Capacity(ratio, source->GetDataSize(), source->GetWavInfo()->GetBytesPerSample());
    if (!m_keep) return;
    m_source.resize(m_sourceCount);
    for (uint32_t i = 0; i < m_sourceCount; ++i) m_source[i] = source->GetBuffer()->GetSample(i, 0);
    m_output.reserve(std::min<size_t>(m_capacity, size_t{1} << 26));
}

C_PitchShiftPCMGenerator::C_PitchShiftPCMGenerator(uint32_t sourceCount, uint64_t dataBytes, uint32_t bytesPerSample,
                                                   double ratio)
    : m_sourceCount(sourceCount),
      m_capacity(Capacity(ratio, dataBytes, bytesPerSample)),
      m_keep(false),
      m_ratio(ratio) {}

size_t C_PitchShiftPCMGenerator::Capacity(double ratio, uint64_t dataBytes, uint32_t bytesPerSample) {
    // The output holds ratio x twice the source's bytes; writes past it are dropped.
    const double bytes = std::max(ratio, 0.0) * static_cast<double>(dataBytes) * 2.0;
    return static_cast<size_t>(bytes) / std::max<uint32_t>(bytesPerSample, 1);
}

void C_PitchShiftPCMGenerator::PutRange(uint32_t first, uint32_t end) {
    if (first >= end) return;
    if (!m_keep) {
        // Only the position moves, and never past the capacity (Put's count without its loop).
        m_written = std::min(m_capacity, m_written + (end - first));
        return;
    }
    for (uint32_t i = first; i < end; ++i) Put(i);
}

void C_PitchShiftPCMGenerator::CopyUpTo(uint32_t last) {
    if (last == 0) return;
    const auto end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{last} + 1, m_sourceCount));
    if (m_sourcePosition >= end) return;
    PutRange(m_sourcePosition, end);
    m_sourcePosition = end;
}

void C_PitchShiftPCMGenerator::RepeatRange(uint32_t first, uint32_t last) {
    PutRange(first, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{last} + 1, m_sourceCount)));
}

int C_PitchShiftPCMGenerator::EmitPeriod(uint32_t end) {
    if (end == 0) return 0;
    const uint32_t start = m_sourcePosition;
    const double length = double(end) - start + 1;
    if (m_ratio > 1) {
        CopyUpTo(end);
        // Copies more while the output lags at least a period behind ratio x the source.
        int h = static_cast<int>((end * m_ratio - OutputPosition()) / length) - 1;
        h = std::min(h, 2);
        for (int i = 0; i < h; ++i) RepeatRange(start, end);
        m_sourcePosition = end + 1;
        return h + 1;
    }
    const double reach = start == 0 ? std::numeric_limits<double>::infinity() : (OutputPosition() + length) / start;
    if (reach > m_ratio && m_drops < 3) {
        ++m_drops;
        m_sourcePosition = end + 1;
        return 0;
    }
    AppendRange(start, end);
    m_sourcePosition = end + 1;
    m_drops = 0;
    return 1;
}

const std::vector<int32_t>& C_PitchShiftPCMGenerator::Finish() {
    if (m_sourcePosition < m_sourceCount) {
        PutRange(m_sourcePosition, m_sourceCount);
        m_sourcePosition = m_sourceCount;
    }
    return m_output;
}

// ---- analysis ----

void C_PCMPitchShift::SetParameters(double ratio, int32_t minPeriod, int32_t maxPeriod, int32_t periodStep,
                                    int32_t skip, int32_t backOff, double threshold) {
    m_ratio = ratio;
    m_minPeriod = minPeriod;
    m_maxPeriod = maxPeriod;
    m_periodStep = periodStep;
    m_skip = skip;
    m_backOff = backOff;
    m_threshold = threshold;
}

namespace {

// Samples an analysis from a reader holds beyond the ones a position needs.
constexpr uint32_t kAnalysisWindow = 64 * 1024;

}  // namespace

uint32_t C_PCMPitchShift::LevelSum(uint32_t from, uint32_t to) const {
    const int32_t* x = At(from);
    uint32_t sum = 0;
    // |x| in 32 bits (2^31 for the lowest value), as the 64-bit absolute value cut to 32 bits.
    for (uint32_t i = 0; i < to - from; ++i)
        sum += x[i] < 0 ? 0u - static_cast<uint32_t>(x[i]) : static_cast<uint32_t>(x[i]);
    return sum;
}

// Built for the vector units the processor has (integer sums: the same on each).
__attribute__((target_clones("arch=x86-64-v3", "default"))) uint32_t C_PCMPitchShift::DifferenceSum(uint32_t a,
                                                                                                    uint32_t b,
                                                                                                    uint32_t n) const {
    const int32_t* x = At(a);
    const int32_t* y = At(b);
    uint32_t sum = 0;
    // |x - y| is below 2^32, so x - y in 32 bits, negated where x < y, is exact. Without a
    // branch, so that the loop runs in vector lanes.
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t d = static_cast<uint32_t>(x[i]) - static_cast<uint32_t>(y[i]);
        const uint32_t negative = 0u - static_cast<uint32_t>(x[i] < y[i]);
        sum += (d ^ negative) - negative;
    }
    return sum;
}

double C_PCMPitchShift::Verdict(uint32_t difference, uint32_t level, uint32_t n) {
    // level / n > 128 (a mean level above 128) without the division: level >= 129 n.
    if (n < 120 || uint64_t{level} >= 129 * uint64_t{n}) {
        if (level == 0) return std::numeric_limits<double>::quiet_NaN();  // never below a threshold
        return double(difference) / level * 100.0;
    }
    return 0.0;
}

double C_PCMPitchShift::ComparePeriods(uint32_t a, uint32_t b, uint32_t n) const {
    return Verdict(DifferenceSum(a, b, n), LevelSum(a, a + n), n);
}

void C_PCMPitchShift::FindPeriods(const int32_t* samples, uint32_t n, I_ProgressCallback* progress) {
    FindPeriods(std::vector<int32_t>(samples, samples + n), progress);
}

void C_PCMPitchShift::FindPeriods(std::vector<int32_t>&& samples, I_ProgressCallback* progress) {
    m_analysed = std::move(samples);
    m_analysedFirst = 0;
    FindPeriodsIn(
        static_cast<uint32_t>(m_analysed.size()), [](uint32_t, uint32_t) {}, progress);
}

void C_PCMPitchShift::FindPeriods(uint32_t count, const SampleReader& read, I_ProgressCallback* progress) {
    m_analysed.clear();
    m_analysedFirst = 0;
    uint32_t end = 0;  // the samples read so far
    auto hold = [&](uint32_t p, uint32_t span) {
        const uint64_t needed = uint64_t{p} + span;
        if (needed <= end) return;
        // The window moves up to p, keeping what it holds from there, and is read on to
        // kAnalysisWindow samples past p.
        uint32_t from = end;
        if (p >= end) {
            m_analysed.clear();
            from = p;
        } else {
            m_analysed.erase(m_analysed.begin(), m_analysed.begin() + (p - m_analysedFirst));
        }
        m_analysedFirst = p;
        const auto to =
            static_cast<uint32_t>(std::min<uint64_t>(count, std::max<uint64_t>(needed, uint64_t{p} + kAnalysisWindow)));
        m_analysed.resize(to - p);
        read(from, to - from, m_analysed.data() + (from - p));
        end = to;
    };
    FindPeriodsIn(count, hold, progress);
}

void C_PCMPitchShift::FindPeriodsIn(uint32_t n, const std::function<void(uint32_t p, uint32_t span)>& hold,
                                    I_ProgressCallback* progress) {
    m_periods.clear();
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(n);
    // Parameters that could not move the position or reach past the sound find nothing.
    const int64_t limit = int64_t{n} - 2 * int64_t{m_maxPeriod};
    if (m_minPeriod < 1 || m_periodStep < 1 || m_skip < 1 || limit < 1) {
        agent.Finish(0);
        return;
    }
    // The candidates at p compare samples [p, p + span); none when there is no candidate.
    const uint32_t span = m_maxPeriod > m_minPeriod ? 2 * static_cast<uint32_t>(m_maxPeriod) : 0;
    // The back-off step is not taken: with the default parameters it never applies.
    uint32_t p = 0, reported = 0;
    while (p < limit) {
        agent.Step(p - reported);
        reported = p;
        if (span > 0) hold(p, span);
        bool matched = false;
        // The level of the window at p grows with the candidate: only its new samples are added.
        uint32_t level = 0, summed = 0;
        for (int32_t c = m_minPeriod; c < m_maxPeriod; c += m_periodStep) {
            const auto length = static_cast<uint32_t>(c);
            level += LevelSum(p + summed, p + length);
            summed = length;
            if (Verdict(DifferenceSum(p, p + length, length), level, length) < m_threshold) {
                m_periods.emplace_back(static_cast<uint32_t>(m_periods.size()), p, p + length - 1);
                p += length;
                matched = true;
                break;
            }
        }
        if (!matched) p += static_cast<uint32_t>(m_skip);
    }
    agent.Finish(0);
}

void C_PCMPitchShift::GeneratePeriods(C_PitchShiftPCMGenerator& generator, uint32_t n, int mark) {
    int64_t previousEnd = -1;
    for (C_PitchShiftPeriod& period : m_periods) {
        if (previousEnd + 1 < period.GetStart()) generator.CopyUpTo(period.GetStart() - 1);
        period.SetMark(mark, static_cast<uint8_t>(generator.EmitPeriod(period.GetEnd())));
        previousEnd = period.GetEnd();
    }
    if (n > 0) generator.CopyUpTo(n - 1);
}

int C_PCMPitchShift::Process(I_WavData* data, I_ProgressCallback* progress) {
    if (!data || !data->MixToMono() || !data->GetSampleData()) return 0;
    I_WavInfo* info = data->GetWavInfo();
    const uint32_t n = info->GetSampleCount();
    std::vector<int32_t> samples(n);
    for (uint32_t i = 0; i < n; ++i) samples[i] = data->GetBuffer()->GetSample(i, 0);
    FindPeriods(samples.data(), n, progress);
    C_PitchShiftPCMGenerator generator(data, m_ratio);
    GeneratePeriods(generator, n, 0);
    const std::vector<int32_t>& output = generator.Finish();
    const uint64_t size = uint64_t{output.size()} * info->GetBytesPerSample();
    if (size > 0xFFFFFFFFu || !data->AllocateData(static_cast<uint32_t>(size))) return 0;
    for (uint32_t i = 0; i < output.size(); ++i) data->GetBuffer()->SetSample(i, output[i], 0);
    return 1;
}

// ---- drivers ----

int C_PCMSimpleAlgorithm::ProcessWavFile(I_WavFile* file, I_ProgressCallback* progress) {
    if (!file) return 0;
    return Process(file->GetWavData(), progress);
}

int C_PCMSimpleAlgorithm::ProcessSamples(const uint8_t* bytes, uint32_t size, uint32_t rate, uint16_t channels,
                                         uint16_t bits, uint16_t containerBits, int isSigned,
                                         I_ProgressCallback* progress, std::vector<uint8_t>* out) {
    if (!bytes || !out || size == 0) return 0;
    // A private copy: the stretched samples go back through `out`, the caller's block stays.
    C_WavData* sound = new C_WavData;
    sound->SetFormat(rate, size, channels, bits, containerBits, isSigned);
    int result = sound->SetData(bytes, size) ? Process(sound, progress) : 0;
    if (result) out->assign(sound->GetSampleData(), sound->GetSampleData() + sound->GetDataSize());
    sound->Release();
    return result;
}
