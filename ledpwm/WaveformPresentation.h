// C_VXLWaveformPresentationData (waveform presentation).
//
// The display summary of a sound: one minimum/maximum pair per screen column, so a waveform view
// can draw a long sound without visiting every sample. The content manager and every pin curve
// own one; the converter only binds it to the sound (no column count is set, so there is nothing
// to compute).
//
//   C_VXLWaveformPresentationData view;
//   view.Attach(sound);              // 0; the sound stays the caller's
//   view.SetDisplayEnabled(1);
//   view.SetColumnCount(640);        // computes the peaks when the sound has more samples
//   const S_VXLColumnPeak* peaks = view.GetPeaks();
#pragma once

#include <cstdint>
#include <memory>

class I_WavData;
class I_WavInfo;

#pragma pack(push, 1)
// The range of one screen column.
struct S_VXLColumnPeak {
    int16_t minimum;
    int16_t maximum;
    uint8_t flag;  // 0 once computed
};
#pragma pack(pop)
static_assert(sizeof(S_VXLColumnPeak) == 5);

class C_VXLWaveformPresentationData {
public:
    C_VXLWaveformPresentationData() = default;
    virtual ~C_VXLWaveformPresentationData() = default;
    C_VXLWaveformPresentationData(const C_VXLWaveformPresentationData&) = delete;
    C_VXLWaveformPresentationData& operator=(const C_VXLWaveformPresentationData&) = delete;

    // Binds the sound's 16-bit samples and format (not owned). 2 for a null sound, one without
    // format or without samples; else 0. The column array is made when columns are first
    // computed (nothing is computed when it cannot be had).
    int Attach(I_WavData* data);
    // Stores the flag and recomputes with the current column count.
    void SetDisplayEnabled(int enabled);
    // Stores the column count and recomputes.
    void SetColumnCount(int count);
    // Recomputes all columns when display is enabled, there are columns and fewer of them than
    // samples.
    void Refresh();
    // 1.0 without samples, else column count / sample count.
    long double GetZoomFactor() const;
    // Computes `count` columns from column `first` on. Nothing for fewer than 2 columns.
    void ComputePeaks(int first, int count);
    // Stores in column j the range of the samples first + 1 to last, joined to their neighbours
    // by the midpoints towards the sample before and the sample after the range.
    void ComputeColumnPeak(int j, int first, int last);

    // The bound sound (not owned), null before the first Attach.
    I_WavData* GetWavData() const { return m_data; }
    const int16_t* GetSamples() const { return m_samples; }
    uint32_t GetSampleCount() const;
    int GetColumnCount() const { return m_columnCount; }
    int IsDisplayEnabled() const { return m_displayEnabled; }
    // The column array (capacity + 1 entries), null until columns are computed.
    const S_VXLColumnPeak* GetPeaks() const { return m_peaks.get(); }

private:
    // Makes the column array for the capacity when there is none; false without memory.
    bool EnsurePeaks();
    // Columns that may be written: the array's size and the column count both bound them.
    int WritableColumns() const;

    I_WavData* m_data = nullptr;         // the bound sound, not owned
    const int16_t* m_samples = nullptr;  // the bound sound's bytes
    I_WavInfo* m_info = nullptr;         // the bound sound's format, not owned
    std::unique_ptr<S_VXLColumnPeak[]> m_peaks;
    int32_t m_dirty = 1;
    int32_t m_displayEnabled = 0;
    uint32_t m_capacity = 0;  // samples the peak array was made for (it holds one entry more)
    int32_t m_columnCount = 0;
};
