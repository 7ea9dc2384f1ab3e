#include "audio/N434Md4File.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "audio/WavData.h"
#include "audio/WriteWavParam.h"
#include "platform/MessageBox.h"

namespace {
constexpr uint32_t kGrid = 5;
constexpr const char* kSource = "N434Md4File";
}  // namespace

C_N434Md4File::C_N434Md4File(const char* tag) : C_CommandWordFile(tag) {
    m_granularity = kGrid;
    m_maxSilencePiece = 1275;
    m_longLength = 65;
    m_shortLength = 15;
}

int C_N434Md4File::Save(const char* path) {
    I_WavData* sound = Sound();
    I_WriteWavParam* param = sound ? sound->GetWriteParam() : nullptr;
    const int method = param ? param->GetExtraObjectOption() : 1;
    if (method != 1 && method != 2) {
        // The box is shown once per process; the save fails every time.
        static bool shown = false;
        char text[128];
        std::snprintf(text, sizeof text, "Wrong Converting Method:%d(%s:%d)", method, kSource, 1083);
        if (!shown) {
            shown = true;
            platform::ShowMessageBox(GetOwnerWindow(), text, "Error", platform::MB_OK | platform::MB_ICONERROR);
        }
        m_lastError = text;
        return 0;
    }
    return C_CommandWordFile::Save(path);
}

bool C_N434Md4File::WriteData() {
    m_itemError.clear();
    m_stream.clear();
    m_decoded.clear();
    m_position = 0;
    m_entryCursor = 0;
    m_lastDecoded = m_fillValue;
    m_headerSeen = m_prefixWritten = false;
    // The chip's words start as the source words; a segment holds only its own and the few before
    // it that it reads, so the lowest word each segment on can touch bounds what is kept.
    m_chip.clear();
    m_chipBase = 0;
    m_chipSize = m_count;
    std::vector<uint32_t> keep(m_records.size() + 1, UINT32_MAX);
    for (size_t i = m_records.size(); i-- > 0;) {
        const S_SegmentRecord& r = m_records[i];
        const uint32_t lowest = r.kind == kSilence ? std::max((r.first + r.length) / kGrid * kGrid, 1u) - 1 : r.first;
        keep[i] = std::min(keep[i + 1], lowest);
    }
    for (size_t i = 0; i < m_records.size() && !Failed(); ++i) {
        const S_SegmentRecord& r = m_records[i];
        const uint32_t first = std::max(r.first, m_position), end = r.first + r.length;
        if (r.kind == kSilence) {
            const uint32_t lowered = end / kGrid * kGrid;
            const uint32_t fill = std::max(lowered, 1u), upTo = std::min(end, m_chipSize);
            if (fill < upTo) {
                HoldChip(keep[i], upTo);
                for (uint32_t k = fill; k < upTo; ++k) Chip(k) = Chip(k - 1);
            }
            if (lowered > first) WriteEventMark(first, lowered - first);
        } else if (end > first) {
            // Audio segments are always coded, whatever the write mode.
            const uint32_t raised = (end + kGrid - 1) / kGrid * kGrid;
            HoldChip(keep[i], raised);
            const uint16_t lastSample = Chip(end - 1);
            if (m_chipSize < raised) {
                m_chip.resize(raised - m_chipBase);
                m_chipSize = raised;
            }
            for (uint32_t k = end; k < raised; ++k) Chip(k) = lastSample;
            EncodeSegment(first, raised - first, i + 1 == m_records.size());
        }
    }
    // Events past the last coded pair still reach the chip.
    for (; m_entryCursor < m_entries.size() && !Failed(); ++m_entryCursor) WriteEvent(static_cast<int>(m_entryCursor));
    WriteEndMarker();
    if (Failed()) m_lastError = m_itemError;
    return !Failed();
}

void C_N434Md4File::EncodeSegment(uint32_t first, uint32_t length, bool) {
    if (length == 0) return;
    std::unique_ptr<C_N434MD4EncDec> codec = CreateChipCodec();
    // Room for the coder's bound, not cleared first: only the words it writes are ever touched.
    const size_t capacity = 4 * size_t{length};
    const auto words = std::make_unique_for_overwrite<uint16_t[]>(capacity);
    const uint32_t count = codec->EncodeWithAnalysis(65, 15, length, &Chip(first), words.get(),
                                                     static_cast<uint32_t>(capacity), 0, m_lastDecoded, nullptr);
    if (count == 0) {
        Fail("N434 coding failed at sample " + std::to_string(first) + ": " + codec->LastError());
        return;
    }
    const uint32_t end = first + length;
    uint32_t position = first;
    // Frame starts come from the codec: a code pair can look like a header word.
    const std::vector<uint32_t>& starts = codec->FrameStarts();
    size_t nextStart = 0;
    for (uint32_t w = 0; w + 1 < count && !Failed();) {
        if (nextStart < starts.size() && starts[nextStart] == w) {
            ++nextStart;
            // A frame's two header words and its first pair go out together.
            m_headerSeen = true;
            for (uint32_t k = w; k < std::min(w + 4, count); ++k) PutWord(words[k]);
            w += 4;
        } else {
            while (m_entryCursor < m_entries.size() && m_entries[m_entryCursor].position <= position &&
                   m_entries[m_entryCursor].position < end && !Failed())
                WriteEvent(static_cast<int>(m_entryCursor++));
            PutWord(words[w]);
            PutWord(words[w + 1]);
            w += 2;
        }
        position += kGrid;
    }
    // Events in the segment's last pair follow it.
    while (m_entryCursor < m_entries.size() && m_entries[m_entryCursor].position < end && !Failed())
        WriteEvent(static_cast<int>(m_entryCursor++));
    m_lastDecoded = Chip(end - 1);
    m_position = std::max(m_position, end);
}

void C_N434Md4File::HoldChip(uint32_t from, uint32_t to) {
    to = std::min(to, m_chipSize);
    const uint32_t held = m_chipBase + static_cast<uint32_t>(m_chip.size());
    if (from >= held) {
        m_chip.clear();
        m_chipBase = from;
    } else if (from > m_chipBase) {
        m_chip.erase(m_chip.begin(), m_chip.begin() + (from - m_chipBase));
        m_chipBase = from;
    }
    const uint32_t have = m_chipBase + static_cast<uint32_t>(m_chip.size());
    if (to > have) {
        const uint16_t* words = RunAt(have, to - have, m_piece);
        m_chip.insert(m_chip.end(), words, words + (to - have));
    }
}

void C_N434Md4File::WriteEvent(int event) {
    const S_McmdEntry& e = m_entries[static_cast<size_t>(event)];
    if (m_method == 2 && m_pwm.GetMode(static_cast<uint32_t>(event)) != 2) {
        PutPwmWords(e.first, e.second, static_cast<uint32_t>(event), 0x0222, 0x0224, E_WordSet::N434);
        return;
    }
    if (m_method != 1 && m_method != 2) {
        static bool shown = false;
        WarnUnexpectedMethod(shown, "An unexpected convert format %d found. Use normal way instead. (%s:%d)", kSource,
                             310);
    }
    PutWord(0x0227);
    PutWord(static_cast<uint16_t>(e.second | 0x0300));
    PutCodeWord(e.first, E_WordSet::N434);
}

void C_N434Md4File::WriteMarker(uint8_t type, uint16_t length, int event) {
    if (!m_headerSeen && !m_prefixWritten) {
        m_prefixWritten = true;
        PutWord(0x0201);
        PutWord(0x0001);
        PutWord(0x0000);
    }
    if (type == 2 && event >= 0) {
        WriteEvent(event);
        PutWord(0x0000);
        PutWord(0x0000);
    }
    if (length > 2) {
        PutWord(0x0237);
        PutWord(static_cast<uint16_t>(2 * uint32_t{length} / 5));
        PutWord(0x0000);
    }
}
