#include "audio/formats/PamFile.h"

#include <algorithm>

#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "platform/SafeReplace.h"
#include "common/Saturate.h"

namespace {

constexpr uint32_t kMaxItem = 256;
constexpr int kSilentStep = 63;
constexpr int kNoEndSequence = 2;
// Samples coded, decoded or written at a time, and item bytes gathered before a write.
constexpr uint32_t kPieceWords = 16 * 1024;
constexpr size_t kWriteBytes = 64 * 1024;

// The code of sample k: two to a byte, the first in the high nibble.
int CodeAt(const uint8_t* codes, uint32_t k) { return (codes[k / 2] >> (k % 2 ? 0 : 4)) & 15; }

}  // namespace

// The packed codes decoded front to back, as one Decode of them does (from predicted value 0 at
// step index 0, each value kept inside the range): the decoded word and the step index after
// each code. The codec is the plain one, so its steps are called directly.
class C_PamFile::C_CodeWalk {
public:
    explicit C_CodeWalk(const uint8_t* codes) : m_codes(codes) { m_codec.Reset(); }
    uint16_t Next() {
        m_predicted = m_codec.Reconstruct(m_predicted, CodeAt(m_codes, m_next++), m_step);
        return static_cast<uint16_t>(std::clamp(kMidpoint + m_predicted, 0, 2 * kMidpoint - 1));
    }
    int Step() const { return m_step; }
    // Makes sample k the next one (decoding on to it, or from the start again when it lies behind).
    void SkipTo(uint32_t k) {
        if (k < m_next) m_next = 0, m_predicted = 0, m_step = 0;
        while (m_next < k) Next();
    }

private:
    static constexpr int kMidpoint = sample12::kMidpoint;
    C_PlainADPCMEncDec m_codec{12, 63};
    const uint8_t* m_codes;
    uint32_t m_next = 0;
    int m_predicted = 0, m_step = 0;
};

C_PamFile::C_PamFile() : C_EamFile("WPAM", 24, 1) {}

uint8_t C_PamFile::MarkField(uint8_t mark) {
    const auto copies = static_cast<int8_t>(mark);
    return static_cast<uint8_t>(std::clamp<int>(copies, 0, 3));
}

int C_PamFile::Save(const char* path) {
    const int saved = C_EamFile::Save(path);
    m_codes = {};
    m_periods = {};
    return saved;
}

bool C_PamFile::WriteData() {
    m_stream.clear();
    m_decoded.clear();
    m_periods.clear();
    m_streamBytes = 0;
    const uint32_t n = m_count;
    // The source words go to the coder a piece at a time.
    C_PlainADPCMEncDec codec(12, 63);
    m_codes.assign(codec.GetEncodedSize(n, kNoEndSequence), 0);
    codec.BeginEncode(m_codes.data(), static_cast<uint32_t>(m_codes.size()), kNoEndSequence);
    std::vector<uint16_t> buffer;
    for (uint32_t done = 0; done < n;) {
        const uint32_t k = std::min(kPieceWords, n - done);
        if (!codec.EncodeMore(RunAt(done, k, buffer), k)) break;
        done += k;
    }
    const uint32_t bytes = codec.FinishEncode();
    if (2 * uint64_t{bytes} < n) {
        m_lastError = "the sound cannot be coded";
        return false;
    }
    buffer = {};

    // The decoded sound, cut into periods (read from the codes as the analysis moves on, as the
    // signed values of 12-bit unsigned words); each level's marks come from a pass at its ratio,
    // which only counts positions.
    C_PCMSimpleAlgorithm shifter;
    {
        C_CodeWalk walk(m_codes.data());
        shifter.FindPeriods(
            n,
            [&walk](uint32_t first, uint32_t count, int32_t* out) {
                walk.SkipTo(first);
                for (uint32_t i = 0; i < count; ++i) out[i] = int32_t{walk.Next()} - 2048;
            },
            nullptr);
    }
    const uint64_t dataBytes = 2 * uint64_t{n};
    double ratio = 0.5;
    for (int level = 0; level < 5; ++level, ratio += 0.1) {
        C_PitchShiftPCMGenerator generator(n, dataBytes, 2, ratio);
        shifter.GeneratePeriods(generator, n, level);
    }
    ratio = 1.2;
    for (int level = 5; level < 10; ++level, ratio += 0.2) {
        C_PitchShiftPCMGenerator generator(n, dataBytes, 2, ratio);
        shifter.GeneratePeriods(generator, n, level);
    }
    m_periods = std::move(shifter.Periods());

    // The items are made once here to size the stream (and refuse a period that is too long
    // before anything is written), and again as they are written.
    size_t total = 1;  // the end byte
    if (!MakeItems([&total](const std::vector<uint8_t>& item) {
            total += item.size();
            return true;
        }))
        return false;
    m_streamBytes = total;
    return true;
}

bool C_PamFile::MakeItems(const std::function<bool(const std::vector<uint8_t>& item)>& take) {
    const uint32_t n = m_count;
    m_entryCursor = 0;
    C_CodeWalk walk(m_codes.data());
    std::vector<uint8_t> item;
    auto plain = [&](uint32_t from, uint32_t to) {
        for (uint32_t p = from; p < to; p += kMaxItem) {
            MakeItem(walk, item, false, p, std::min(kMaxItem, to - p), nullptr);
            if (!take(item)) return false;
        }
        return true;
    };
    uint32_t cursor = 0;
    for (const C_PitchShiftPeriod& period : m_periods) {
        if (period.GetStart() < cursor || period.GetEnd() < period.GetStart() || period.GetEnd() >= n) continue;
        const uint32_t length = period.GetEnd() - period.GetStart() + 1;
        if (length > kMaxItem) {
            m_lastError = "a pitch period is longer than 256 samples";
            return false;
        }
        if (!plain(cursor, period.GetStart())) return false;
        uint8_t marks[C_PitchShiftPeriod::kMarks];
        for (int i = 0; i < C_PitchShiftPeriod::kMarks; ++i) marks[i] = MarkField(period.GetMark(i));
        MakeItem(walk, item, true, period.GetStart(), length, marks);
        if (!take(item)) return false;
        cursor = period.GetEnd() + 1;
    }
    return plain(cursor, n);
}

void C_PamFile::MakeItem(C_CodeWalk& walk, std::vector<uint8_t>& item, bool period, uint32_t first, uint32_t length,
                         const uint8_t* marks) {
    item.clear();
    const uint32_t last = first + length - 1;
    const bool withEvent = m_entryCursor < m_entries.size() && m_entries[m_entryCursor].position <= last;
    // The item's decoded words, from its first sample on.
    walk.SkipTo(first);
    const uint16_t start = walk.Next();
    const int firstStep = walk.Step();
    bool silent = period && start == 2048;
    for (uint32_t i = first + 1; i <= last; ++i) silent = walk.Next() == 2048 && silent;
    if (period) {
        const int step = silent ? kSilentStep : firstStep;
        item.push_back(static_cast<uint8_t>(2 | (withEvent ? 1 : 0) | step << 2));
        item.push_back(static_cast<uint8_t>(marks[0] | marks[1] << 2 | marks[2] << 4 | marks[3] << 6));
        item.push_back(static_cast<uint8_t>(marks[4] | marks[5] << 2 | marks[6] << 4 | marks[7] << 6));
        item.push_back(static_cast<uint8_t>(marks[8] | marks[9] << 2 | (start & 15) << 4));
        if (!silent) item.push_back(static_cast<uint8_t>(start >> 4));
    } else {
        item.push_back(static_cast<uint8_t>((withEvent ? 1 : 0) | 4 | (start & 15) << 4));
        item.push_back(static_cast<uint8_t>(start >> 4));
        item.push_back(static_cast<uint8_t>(firstStep));
    }
    if (withEvent) {
        const S_McmdEntry& e = m_entries[m_entryCursor++];
        item.push_back(e.second);
        item.push_back(e.first);
    }
    item.push_back(static_cast<uint8_t>(length - 1));
    if (silent) return;
    for (uint32_t b = 0; b < length / 2; ++b) {
        const uint32_t k = first + 1 + 2 * b;
        const int high = CodeAt(m_codes.data(), k);
        const int low = k + 1 <= last ? CodeAt(m_codes.data(), k + 1) : 0;
        item.push_back(static_cast<uint8_t>(high << 4 | low));
    }
}

bool C_PamFile::WriteStream(platform::SafeReplace& out) {
    std::vector<uint8_t> bytes;
    bytes.reserve(kWriteBytes + 2 * kMaxItem);
    size_t written = 0;
    const bool made = MakeItems([&](const std::vector<uint8_t>& item) {
        bytes.insert(bytes.end(), item.begin(), item.end());
        if (bytes.size() < kWriteBytes) return true;
        written += bytes.size();
        const bool ok = out.Write(bytes);
        bytes.clear();
        return ok;
    });
    bytes.push_back(0);
    written += bytes.size();
    // The items come out as they were counted: the header holds that count.
    return made && written == m_streamBytes && out.Write(bytes);
}

bool C_PamFile::WriteDecoded(platform::SafeReplace& out) {
    C_CodeWalk walk(m_codes.data());
    std::vector<uint16_t> words(std::min(kPieceWords, m_count));
    for (uint32_t done = 0; done < m_count;) {
        const uint32_t k = std::min(kPieceWords, m_count - done);
        for (uint32_t i = 0; i < k; ++i) words[i] = walk.Next();
        if (!WriteLeWords(out, words.data(), k)) return false;
        done += k;
    }
    return true;
}
