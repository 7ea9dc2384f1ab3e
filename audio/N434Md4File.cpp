#include "audio/N434Md4File.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "audio/WavData.h"
#include "audio/WriteWavParam.h"
#include "platform/Processors.h"
#include "platform/MessageBox.h"

namespace {
constexpr uint32_t kGrid = 5;
constexpr const char* kSource = "N434Md4File";
// Audio segments coded side by side: about this many words a batch; a segment this long is coded
// in stretches by its codec alone.
constexpr uint64_t kBatchWords = 1u << 19;
constexpr uint32_t kCodedAlone = 1u << 18;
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
    // The audio segments are coded a batch at a time, side by side (each by a codec of its own),
    // from copies of their words as they stand when the segment's turn comes; the batch's pauses
    // and segments are then written in order. `position` runs ahead of m_position as the writing
    // will move it.
    struct S_Step {
        uint32_t first = 0, length = 0;
        int segment = -1;  // the batch's segment, or -1 for a pause
        uint16_t before = 0;  // the word before a segment (the last one written)
    };
    std::vector<S_Step> steps;
    std::vector<std::vector<uint16_t>> segments;
    uint64_t batched = 0;
    uint32_t position = m_position;
    uint16_t lastWord = m_lastDecoded;
    auto writeBatch = [&] {
        std::vector<S_CodedSegment> coded(segments.size());
        std::vector<std::unique_ptr<C_N434MD4EncDec>> codecs;
        for (size_t k = 0; k < segments.size(); ++k) codecs.push_back(CreateChipCodec());
        std::vector<uint16_t> before(segments.size());
        for (const S_Step& step : steps)
            if (step.segment >= 0) before[static_cast<size_t>(step.segment)] = step.before;
        auto code = [&](size_t k) {
            coded[k] = CodeSegment(*codecs[k], segments[k].data(), static_cast<uint32_t>(segments[k].size()), before[k]);
        };
        // A long segment is coded in stretches side by side by its codec itself; the others go
        // to the threads one each. One that could not be coded there is coded here.
        std::vector<size_t> shared;
        for (size_t k = 0; k < segments.size(); ++k) {
            if (segments[k].size() >= kCodedAlone) code(k);
            else shared.push_back(k);
        }
        std::vector<char> done(segments.size(), 0);
        if (!shared.empty())
            platform::ShareOut(
                shared.size(),
                [&] {
                    code(shared[0]);
                    done[shared[0]] = 1;
                    return true;
                },
                [&](size_t j) {
                    try {
                        code(shared[j]);
                        done[shared[j]] = 1;
                    } catch (...) {
                    }
                });
        for (size_t k : shared)
            if (!done[k]) code(k);
        for (const S_Step& step : steps) {
            if (Failed()) break;
            if (step.segment < 0) {
                WriteEventMark(step.first, step.length);
            } else {
                const std::vector<uint16_t>& words = segments[static_cast<size_t>(step.segment)];
                WriteSegment(step.first, step.length, coded[static_cast<size_t>(step.segment)], words.back());
            }
        }
        steps.clear();
        segments.clear();
        batched = 0;
    };
    for (size_t i = 0; i < m_records.size() && !Failed(); ++i) {
        const S_SegmentRecord& r = m_records[i];
        const uint32_t first = std::max(r.first, position), end = r.first + r.length;
        if (r.kind == kSilence) {
            const uint32_t lowered = end / kGrid * kGrid;
            const uint32_t fill = std::max(lowered, 1u), upTo = std::min(end, m_chipSize);
            if (fill < upTo) {
                HoldChip(keep[i], upTo);
                for (uint32_t k = fill; k < upTo; ++k) Chip(k) = Chip(k - 1);
            }
            if (lowered > first) {
                steps.push_back({first, lowered - first, -1});
                position = std::max(position, lowered);
            }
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
            steps.push_back({first, raised - first, static_cast<int>(segments.size()), lastWord});
            segments.emplace_back(&Chip(first), &Chip(first) + (raised - first));
            lastWord = segments.back().back();
            batched += raised - first;
            position = std::max(position, raised);
        }
        if (batched >= kBatchWords) writeBatch();
    }
    writeBatch();
    // Events past the last coded pair still reach the chip.
    for (; m_entryCursor < m_entries.size() && !Failed(); ++m_entryCursor) WriteEvent(static_cast<int>(m_entryCursor));
    WriteEndMarker();
    if (Failed()) m_lastError = m_itemError;
    return !Failed();
}

C_N434Md4File::S_CodedSegment C_N434Md4File::CodeSegment(C_N434MD4EncDec& codec, const uint16_t* words,
                                                         uint32_t length, uint16_t before) {
    // Room for the coder's bound, not cleared first: only the words it writes are ever touched;
    // a batch of segments keeps only those.
    const auto room = std::make_unique_for_overwrite<uint16_t[]>(4 * size_t{length});
    S_CodedSegment coded;
    coded.count = codec.EncodeWithAnalysis(65, 15, length, words, room.get(), 4 * length, 0, before, nullptr);
    coded.words.assign(room.get(), room.get() + coded.count);
    coded.frameStarts = codec.FrameStarts();
    coded.error = codec.LastError();
    return coded;
}

void C_N434Md4File::EncodeSegment(uint32_t first, uint32_t length, bool) {
    if (length == 0) return;
    std::unique_ptr<C_N434MD4EncDec> codec = CreateChipCodec();
    WriteSegment(first, length, CodeSegment(*codec, &Chip(first), length, m_lastDecoded), Chip(first + length - 1));
}

void C_N434Md4File::WriteSegment(uint32_t first, uint32_t length, const S_CodedSegment& coded, uint16_t lastWord) {
    const uint32_t count = coded.count;
    const uint16_t* words = coded.words.data();
    if (count == 0) {
        Fail("N434 coding failed at sample " + std::to_string(first) + ": " + coded.error);
        return;
    }
    const uint32_t end = first + length;
    uint32_t position = first;
    // Frame starts come from the codec: a code pair can look like a header word.
    const std::vector<uint32_t>& starts = coded.frameStarts;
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
    m_lastDecoded = lastWord;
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
