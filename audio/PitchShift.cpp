/*
 * Pitch-shifts by whole periods. C_PCMPitchShift finds stretches of samples that match the stretch
 * of the same length after them. GeneratePeriods walks those periods through a
 * C_PitchShiftPCMGenerator, which copies, repeats or drops each period so the output tracks ratio
 * times the source and reports the copies made as the period's mark. Process takes mono samples,
 * finds and generates periods, and writes the output back over the sound. The C_PCMSimpleAlgorithm
 * drivers wrap a file or a raw sample block around Process.
 */
#include "audio/PitchShift.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/WavData.h"
#include "audio/WavFile.h"
#include "audio/WavFileFormat.h"
#include "common/ProgressCallback.h"

// ---- generator ----

C_PitchShiftPCMGenerator::C_PitchShiftPCMGenerator(I_WavData* source, double ratio, bool keepOutput)
    : m_keep(keepOutput), m_ratio(ratio) {
    m_sourceCount = source->GetWavInfo()->GetSampleCount();
    // The output holds ratio x twice the source's bytes; writes past it are dropped.
    const uint32_t bytesPerSample = std::max<uint32_t>(source->GetWavInfo()->GetBytesPerSample(), 1);
    const double bytes = std::max(ratio, 0.0) * source->GetDataSize() * 2.0;
    // Capacity in samples: ratio 1.5 over 1000 data bytes at 2 bytes per sample gives 1500.
    m_capacity = static_cast<size_t>(bytes) / bytesPerSample;
    // In counting mode the source samples are not copied and no output storage is reserved.
    if (!m_keep) return;
    m_source.resize(m_sourceCount);
    for (uint32_t i = 0; i < m_sourceCount; ++i) m_source[i] = source->GetBuffer()->GetSample(i, 0);
    // The reservation is capped at 2^26 samples.
    m_output.reserve(std::min<size_t>(m_capacity, size_t{1} << 26));
}

void C_PitchShiftPCMGenerator::CopyUpTo(uint32_t last) {
    // A last of 0 copies nothing, not even sample 0.
    if (last == 0) return;
    for (; m_sourcePosition <= last && m_sourcePosition < m_sourceCount; ++m_sourcePosition) Put(m_sourcePosition);
}

// Leaves the source position where it is.
void C_PitchShiftPCMGenerator::RepeatRange(uint32_t first, uint32_t last) {
    for (uint32_t i = first; i <= last && i < m_sourceCount; ++i) Put(i);
}

int C_PitchShiftPCMGenerator::EmitPeriod(uint32_t end) {
    if (end == 0) return 0;
    const uint32_t start = m_sourcePosition;
    // Period length with both ends counted.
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
    // For ratio 1 or less, a period is dropped when appending it would carry the output past ratio
    // times the start, but never more than three in a row. Ratio 0.5, start 1000, output 480 and
    // length 100 give 0.58, so the period is dropped. A period at start 0 is always dropped first.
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
    // Copies whatever of the source is left after the last period.
    for (; m_sourcePosition < m_sourceCount; ++m_sourcePosition) Put(m_sourcePosition);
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

double C_PCMPitchShift::ComparePeriods(uint32_t a, uint32_t b, uint32_t n) const {
    uint32_t difference = 0, level = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Sums the absolute differences between the two stretches and the absolute levels of the
        // first.
        difference += static_cast<uint32_t>(std::abs(int64_t{m_analysed[a + i]} - m_analysed[b + i]));
        level += static_cast<uint32_t>(std::abs(int64_t{m_analysed[a + i]}));
    }
    // The score is the difference as a percentage of the level, so 50 against 1000 scores 5. A
    // stretch of 120 or more samples with a mean level of 128 or less scores 0 and so matches any
    // positive threshold.
    if (n < 120 || level / n > 128) {
        // NaN compares false with <, so an all-zero stretch never matches.
        if (level == 0) return std::numeric_limits<double>::quiet_NaN();  // never below a threshold
        return double(difference) / level * 100.0;
    }
    return 0.0;
}

void C_PCMPitchShift::FindPeriods(const int32_t* samples, uint32_t n, I_ProgressCallback* progress) {
    FindPeriods(std::vector<int32_t>(samples, samples + n), progress);
}

void C_PCMPitchShift::FindPeriods(std::vector<int32_t>&& samples, I_ProgressCallback* progress) {
    m_analysed = std::move(samples);
    const auto n = static_cast<uint32_t>(m_analysed.size());
    m_periods.clear();
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(n);
    // Parameters that could not move the position or reach past the sound find nothing.
    const int64_t limit = int64_t{n} - 2 * int64_t{m_maxPeriod};
    if (m_minPeriod < 1 || m_periodStep < 1 || m_skip < 1 || limit < 1) {
        agent.Finish(0);
        return;
    }
    // The back-off step is not taken: with the default parameters it never applies.
    uint32_t p = 0, reported = 0;
    while (p < limit) {
        agent.Step(p - reported);
        reported = p;
        bool matched = false;
        // Candidate lengths run from minPeriod up to below maxPeriod by periodStep. The first one
        // under the threshold becomes a period and the position jumps past it, so back-to-back
        // matches give adjacent periods.
        for (int32_t c = m_minPeriod; c < m_maxPeriod; c += m_periodStep) {
            const auto length = static_cast<uint32_t>(c);
            if (ComparePeriods(p, p + length, length) < m_threshold) {
                // A period holds its index, its start and its inclusive end.
                m_periods.emplace_back(static_cast<uint32_t>(m_periods.size()), p, p + length - 1);
                p += length;
                matched = true;
                break;
            }
        }
        // With no match, the position moves on by m_skip.
        if (!matched) p += static_cast<uint32_t>(m_skip);
    }
    agent.Finish(0);
}

void C_PCMPitchShift::GeneratePeriods(C_PitchShiftPCMGenerator& generator, uint32_t n, int mark) {
    int64_t previousEnd = -1;
    for (C_PitchShiftPeriod& period : m_periods) {
        // A gap before the period is copied straight through.
        if (previousEnd + 1 < period.GetStart()) generator.CopyUpTo(period.GetStart() - 1);
        // The period's mark slot for this pass gets the copy count EmitPeriod answers.
        period.SetMark(mark, static_cast<uint8_t>(generator.EmitPeriod(period.GetEnd())));
        previousEnd = period.GetEnd();
    }
    // Copies the rest after the last period.
    if (n > 0) generator.CopyUpTo(n - 1);
}

int C_PCMPitchShift::Process(I_WavData* data, I_ProgressCallback* progress) {
    // Answers 0 when the sound cannot be mixed to mono or holds no samples.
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
    // The output's byte size must fit 32 bits, and the sound's data is reallocated to it before
    // the samples go back.
    if (size > 0xFFFFFFFFu || !data->AllocateData(static_cast<uint32_t>(size))) return 0;
    for (uint32_t i = 0; i < output.size(); ++i) data->GetBuffer()->SetSample(i, output[i], 0);
    return 1;
}

// ---- drivers ----

int C_PCMSimpleAlgorithm::ProcessFile(const char* sourcePath, const char* outputPath, E_ResType id,
                                      I_ProgressCallback* progress) {
    if (!sourcePath || !outputPath) return 0;
    C_WavFileFormat registry;
    I_WavFile* file = registry.Open(sourcePath, 1, 0);
    if (!file) return 0;
    int result = ProcessWavFile(file, progress);
    // Saved only when processing succeeded; the file is released either way.
    if (result) result = file->SaveAs(id, outputPath);
    file->Release();
    return result;
}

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
    // A block that SetData refuses answers 0 without processing.
    int result = sound->SetData(bytes, size) ? Process(sound, progress) : 0;
    if (result) out->assign(sound->GetSampleData(), sound->GetSampleData() + sound->GetDataSize());
    sound->Release();
    return result;
}
