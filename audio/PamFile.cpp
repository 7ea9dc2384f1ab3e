/*
 * Writes a WPAM stream. The whole sound is ADPCM coded and decoded back, the decoded sound is cut
 * into pitch periods, and each period is run at ten pitch-shift ratios whose copy counts become
 * 2-bit marks. The stream is then a run of items: a period item with its step, marks and start
 * sample, or plain items of up to 256 samples between periods. Each item may carry the next event
 * entry and is followed by its packed codes. WriteItem reads the m_codes, m_steps and m_decoded
 * filled in WriteData.
 */
#include "audio/PamFile.h"

#include <algorithm>

#include "audio/ADPCMEncDec.h"
#include "audio/PitchShift.h"
#include "audio/WavData.h"

namespace {

constexpr uint32_t kMaxItem = 256;
// The step field a silent period item carries in place of the code log's step.
constexpr int kSilentStep = 63;

}  // namespace

C_PamFile::C_PamFile() : C_EamFile("WPAM", 24, 1) {}

uint8_t C_PamFile::MarkField(uint8_t mark) {
    // Read as signed: 0xFF (-1) becomes 0, and anything above 3, such as 5, becomes 3.
    const auto copies = static_cast<int8_t>(mark);
    return static_cast<uint8_t>(std::clamp<int>(copies, 0, 3));
}

bool C_PamFile::WriteData() {
    m_stream.clear();
    m_decoded.clear();
    m_entryCursor = 0;
    const uint32_t n = m_count;
    constexpr int kNoEndSequence = 2;
    C_ADPCMEncDec codec(12, 63);
    std::vector<uint8_t> out(codec.GetEncodedSize(n, kNoEndSequence));
    const uint32_t bytes = codec.EncodeFrom(m_work.data(), 0, 0, n, out.data(), static_cast<uint32_t>(out.size()),
                                            kNoEndSequence, nullptr);
    C_ADPCMEncDec decoder(12, 63);
    // Room for two samples per coded byte plus one, prefilled with m_fillValue.
    std::vector<uint16_t> back(2 * size_t{bytes} + 1, m_fillValue);
    const uint32_t got = decoder.Decode(out.data(), bytes, back.data(), static_cast<uint32_t>(2 * back.size()), nullptr) / 2;
    // Fewer decoded samples than input samples, or no code log, means the sound cannot be written.
    if (got < n || (n > 0 && !codec.GetCodeLog())) {
        m_lastError = "the sound cannot be coded";
        return false;
    }
    back.resize(n);
    m_codes.resize(n);
    // An even index takes the byte's high nibble and an odd index the low.
    for (uint32_t k = 0; k < n; ++k) m_codes[k] = static_cast<uint8_t>((out[k / 2] >> (k % 2 ? 0 : 4)) & 15);
    out = {};
    m_steps.assign(codec.GetCodeLog(), codec.GetCodeLog() + n);
    m_decoded.Adopt(std::move(back));  // held whole: the items read it at random

    // The decoded sound, cut into periods; each level's marks come from a pass at its ratio,
    // which only counts positions.
    C_PCMSimpleAlgorithm shifter;
    C_WavData* decodedSound = new C_WavData;
    {
        std::vector<uint8_t> raw(2 * size_t{n});
        for (uint32_t i = 0; i < n; ++i) {
            // Little-endian 16-bit samples for the WAV buffer.
            raw[2 * i] = static_cast<uint8_t>(m_decoded[i]);
            raw[2 * i + 1] = static_cast<uint8_t>(m_decoded[i] >> 8);
        }
        decodedSound->SetData(raw.data(), static_cast<uint32_t>(raw.size()));
    }
    decodedSound->SetFormat(m_rate, 2 * n, 1, 12, 16, 0);
    {
        std::vector<int32_t> samples(n);
        for (uint32_t i = 0; i < n; ++i) samples[i] = decodedSound->GetBuffer()->GetSample(i, 0);
        shifter.FindPeriods(std::move(samples), nullptr);
    }
    // Levels 0-4 use ratios 0.5 to 0.9 in steps of 0.1, and levels 5-9 use 1.2 to 2.0 in steps of
    // 0.2. Each generator is built without keeping output, so it only counts.
    double ratio = 0.5;
    for (int level = 0; level < 5; ++level, ratio += 0.1) {
        C_PitchShiftPCMGenerator generator(decodedSound, ratio, false);
        shifter.GeneratePeriods(generator, n, level);
    }
    ratio = 1.2;
    for (int level = 5; level < 10; ++level, ratio += 0.2) {
        C_PitchShiftPCMGenerator generator(decodedSound, ratio, false);
        shifter.GeneratePeriods(generator, n, level);
    }
    decodedSound->Release();

    auto plain = [&](uint32_t from, uint32_t to) {
        for (uint32_t p = from; p < to; p += kMaxItem) WriteItem(false, p, std::min(kMaxItem, to - p), nullptr);
    };
    uint32_t cursor = 0;
    for (const C_PitchShiftPeriod& period : shifter.Periods()) {
        // Skipped: periods that start before the cursor, run backwards, or reach the last sample
        // or beyond.
        if (period.GetStart() < cursor || period.GetEnd() < period.GetStart() || period.GetEnd() >= n) continue;
        const uint32_t length = period.GetEnd() - period.GetStart() + 1;
        if (length > kMaxItem) {
            m_lastError = "a pitch period is longer than 256 samples";
            return false;
        }
        // The gap before the period goes out as plain items of at most 256 samples.
        plain(cursor, period.GetStart());
        uint8_t marks[C_PitchShiftPeriod::kMarks];
        for (int i = 0; i < C_PitchShiftPeriod::kMarks; ++i) marks[i] = MarkField(period.GetMark(i));
        WriteItem(true, period.GetStart(), length, marks);
        cursor = period.GetEnd() + 1;
    }
    plain(cursor, n);
    // A zero byte ends the stream.
    m_stream.push_back(0);
    return true;
}

void C_PamFile::WriteItem(bool period, uint32_t first, uint32_t length, const uint8_t* marks) {
    const uint32_t last = first + length - 1;
    const bool withEvent = m_entryCursor < m_entries.size() && m_entries[m_entryCursor].position <= last;
    const uint16_t start = m_decoded[first];
    bool silent = period;
    // Only period items can be silent: every sample must equal 2048.
    for (uint32_t i = first; silent && i <= last; ++i) silent = m_decoded[i] == 2048;
    if (period) {
        const int step = silent ? kSilentStep : m_steps[first];
        // Bit 1 marks a period, bit 0 an event, and the step sits from bit 2: silent with no event
        // gives 0xFE.
        m_stream.push_back(static_cast<uint8_t>(2 | (withEvent ? 1 : 0) | step << 2));
        m_stream.push_back(static_cast<uint8_t>(marks[0] | marks[1] << 2 | marks[2] << 4 | marks[3] << 6));
        m_stream.push_back(static_cast<uint8_t>(marks[4] | marks[5] << 2 | marks[6] << 4 | marks[7] << 6));
        // The start's low four bits go in the top nibble here and its high eight bits in the next
        // byte, which a silent item omits: 0x9AB gives nibble B, then 0x9A.
        m_stream.push_back(static_cast<uint8_t>(marks[8] | marks[9] << 2 | (start & 15) << 4));
        if (!silent) m_stream.push_back(static_cast<uint8_t>(start >> 4));
    } else {
        // Bit 2 marks a plain item, and its start and step bytes are always written.
        m_stream.push_back(static_cast<uint8_t>((withEvent ? 1 : 0) | 4 | (start & 15) << 4));
        m_stream.push_back(static_cast<uint8_t>(start >> 4));
        m_stream.push_back(m_steps[first]);
    }
    if (withEvent) {
        const S_McmdEntry& e = m_entries[m_entryCursor++];
        m_stream.push_back(e.second);
        m_stream.push_back(e.first);
    }
    // Length minus one, so 256 fits in a byte.
    m_stream.push_back(static_cast<uint8_t>(length - 1));
    if (silent) return;
    // The start value stands for the first sample, so codes begin at first + 1, two per byte with
    // the high nibble first. An even length pads the last low nibble with 0: length 4 packs codes
    // 1-2, then 3 with 0.
    for (uint32_t b = 0; b < length / 2; ++b) {
        const uint32_t k = first + 1 + 2 * b;
        const uint8_t high = m_codes[k];
        const uint8_t low = k + 1 <= last ? m_codes[k + 1] : 0;
        m_stream.push_back(static_cast<uint8_t>(high << 4 | low));
    }
}
