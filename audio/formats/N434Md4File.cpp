#include "audio/formats/N434Md4File.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "audio/dsp/Companding.h"
#include "audio/kernels/SpeechKernels.h"
#include "audio/model/WavData.h"
#include "audio/model/WriteWavParam.h"
#include "platform/Processors.h"
#include "platform/MessageBox.h"
#include "common/LeBytes.h"
#include "common/Saturate.h"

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

std::vector<uint32_t> C_N434Md4File::StartWriting() {
    m_itemError.clear();
    m_stream.clear();
    m_decoded.clear();
    m_position = 0;
    m_entryCursor = 0;
    m_lastDecoded = m_fillValue;
    m_headerSeen = m_prefixWritten = false;
    m_pauseBehind = 0;
    // The chip's words start as the source words; a segment holds only its own and the few before
    // it that it reads, so the lowest word each segment on can touch bounds what is kept.
    m_chip.clear();
    m_chipBase = 0;
    m_chipSize = m_count;
    std::vector<uint32_t> keep(m_records.size() + 1, UINT32_MAX);
    for (size_t i = m_records.size(); i-- > 0;) {
        const S_SegmentRecord& r = m_records[i];
        const uint32_t lowest =
            r.kind == kSilence ? std::max((r.first + r.length) / kGrid * kGrid, 1u) - 1 : r.first / kGrid * kGrid;
        keep[i] = std::min(keep[i + 1], lowest);
    }
    return keep;
}

void C_N434Md4File::AddToBatch(const S_SegmentRecord& r, uint32_t keep, S_Batch& batch) {
    // A silence ends on the 5-sample grid and the samples it cut (holding the value before
    // them) open the audio that follows, so every sample is in the stream at its place.
    const uint32_t first = r.kind == kSilence ? std::max(r.first, batch.position) : batch.position;
    const uint32_t end = r.first + r.length;
    if (r.kind == kSilence) {
        const uint32_t lowered = end / kGrid * kGrid;
        const uint32_t fill = std::max(lowered, 1u), upTo = std::min(end, m_chipSize);
        if (fill < upTo) {
            HoldChip(keep, upTo);
            for (uint32_t k = fill; k < upTo; ++k) Chip(k) = Chip(k - 1);
        }
        if (lowered > first) {
            batch.steps.push_back({first, lowered - first, -1});
            batch.position = std::max(batch.position, lowered);
        }
    } else if (end > first) {
        // Audio segments are always coded, whatever the write mode.
        const uint32_t raised = (end + kGrid - 1) / kGrid * kGrid;
        HoldChip(keep, raised);
        const uint16_t lastSample = Chip(end - 1);
        if (m_chipSize < raised) {
            m_chip.resize(raised - m_chipBase);
            m_chipSize = raised;
        }
        for (uint32_t k = end; k < raised; ++k) Chip(k) = lastSample;
        batch.steps.push_back({first, raised - first, static_cast<int>(batch.segments.size()), batch.lastWord});
        batch.segments.emplace_back(&Chip(first), &Chip(first) + (raised - first));
        batch.lastWord = batch.segments.back().back();
        batch.words += raised - first;
        batch.position = std::max(batch.position, raised);
    }
}

std::vector<C_N434Md4File::S_CodedSegment> C_N434Md4File::CodeBatch(const S_Batch& batch) {
    const std::vector<std::vector<uint16_t>>& segments = batch.segments;
    std::vector<S_CodedSegment> coded(segments.size());
    std::vector<std::unique_ptr<C_N434MD4EncDec>> codecs;
    for (size_t k = 0; k < segments.size(); ++k) codecs.push_back(CreateChipCodec());
    std::vector<uint16_t> before(segments.size());
    for (const S_Step& step : batch.steps)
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
                } catch (...) {}
            });
    for (size_t k : shared)
        if (!done[k]) code(k);
    return coded;
}

void C_N434Md4File::WriteBatch(S_Batch& batch) {
    const std::vector<S_CodedSegment> coded = CodeBatch(batch);
    for (const S_Step& step : batch.steps) {
        if (Failed()) break;
        if (step.segment < 0) {
            WriteEventMark(step.first, step.length);
        } else {
            const std::vector<uint16_t>& words = batch.segments[static_cast<size_t>(step.segment)];
            WriteSegment(step.first, step.length, coded[static_cast<size_t>(step.segment)], words.back());
        }
    }
    batch.steps.clear();
    batch.segments.clear();
    batch.words = 0;
}

bool C_N434Md4File::WriteData() {
    const std::vector<uint32_t> keep = StartWriting();
    // The audio segments are coded a batch at a time, side by side (each by a codec of its own),
    // from copies of their words as they stand when the segment's turn comes; the batch's pauses
    // and segments are then written in order.
    S_Batch batch;
    batch.position = m_position;
    batch.lastWord = m_lastDecoded;
    for (size_t i = 0; i < m_records.size() && !Failed(); ++i) {
        AddToBatch(m_records[i], keep[i], batch);
        if (batch.words >= kBatchWords) WriteBatch(batch);
    }
    WriteBatch(batch);
    // Events past the last coded pair still reach the chip.
    for (; m_entryCursor < m_entries.size() && !Failed(); ++m_entryCursor) WriteEvent(static_cast<int>(m_entryCursor));
    WriteEndMarker();
    if (Failed()) m_lastError = m_itemError;
    return !Failed();
}

C_N434Md4File::S_CodedSegment C_N434Md4File::CodeSegment(C_N434MD4EncDec& codec, const uint16_t* words, uint32_t length,
                                                         uint16_t before) {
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
    // The silence words play whole steps of the 5-sample grid (two words each): what a pause
    // cut off the grid (an event inside a silence) leaves over goes into the next pause, so the
    // silence as a whole keeps its length and every later sample its place.
    const uint32_t want = length + m_pauseBehind;
    const uint32_t words = want / kGrid * 2;
    m_pauseBehind = want - words / 2 * kGrid;
    if (words > 0) {
        PutWord(0x0237);
        PutWord(static_cast<uint16_t>(words));
        PutWord(0x0000);
    }
}

namespace {

// Command and header words lie in 0x0200 ... 0x023F; a code word never does (its top nibble
// would be the code -8, which the coder never uses).
bool IsCommandWord(uint16_t w) { return w >= 0x0200 && w < 0x0240; }
int SignedNibble(int nibble) { return nibble >= 8 ? nibble - 16 : nibble; }

// One item of the word stream as it plays: a frame with its code pairs, or a silence.
struct S_PlayedItem {
    uint32_t silence = 0;  // samples at the midpoint (no frame)
    int stepIndex = 0, tap1 = 0, tap2 = 0;
    std::vector<uint16_t> pairs;  // two code words a pair
};

}  // namespace

bool C_N434Md4File::DecodeCodedStream(const std::vector<uint8_t>& coded, size_t limit, std::vector<uint16_t>& out) {
    // First the items: frames (header, tap word, code pairs up to the next frame or command; an
    // event command between pairs plays nothing) and silences.
    const size_t n = coded.size() / 2;
    auto word = [&](size_t i) { return le::Get16(coded.data() + 2 * i); };
    std::vector<S_PlayedItem> items;
    bool inFrame = false, afterEvent = false, ended = false;
    size_t i = 0;
    while (i < n && !ended) {
        const uint16_t w = word(i);
        const bool eventBefore = afterEvent;
        afterEvent = false;
        if (w == 0x023F) {
            ended = true;
        } else if (w == 0x0237) {
            if (i + 2 >= n) break;
            items.push_back({static_cast<uint32_t>(word(i + 1) * 5u / 2), 0, 0, 0, {}});
            inFrame = false;
            i += 3;
        } else if (w == 0x0227 || w == 0x0222 || w == 0x0224) {
            if (i + 2 >= n) break;
            i += w == 0x0227 || (word(i + 1) & 0x0200) ? 3 : 2;
            afterEvent = true;
        } else if (w > 0x0200 && w < 0x0220) {
            if (i + 3 >= n) break;
            if (IsCommandWord(word(i + 3))) {
                i += 3;  // the lead-in before the first frame: a header, a tap word and one zero word
                continue;
            }
            const uint16_t taps = word(i + 1);
            items.push_back({0,
                             std::min((w & 31) - 1, kN434TableSize - 1),
                             SignedNibble((taps >> 6) & 15),
                             SignedNibble((taps >> 2) & 15),
                             {word(i + 2), word(i + 3)}});
            inFrame = true;
            i += 4;
        } else if (inFrame && !IsCommandWord(w)) {
            if (i + 1 >= n) break;
            // The two zero words of a pause with event, not a pair of the frame before.
            if (eventBefore && w == 0 && word(i + 1) == 0 && (i + 2 >= n || IsCommandWord(word(i + 2)))) {
                inFrame = false;
            } else {
                items.back().pairs.insert(items.back().pairs.end(), {w, word(i + 1)});
            }
            i += 2;
        } else {
            ++i;  // a zero word of a pause
        }
    }
    if (!ended) {
        m_lastError = "The coded word stream breaks off at word " + std::to_string(i) + ".";
        return false;
    }

    // Then the samples. A frame's first code holds only the low nibble of its companded first
    // sample: of the sixteen values with that nibble the first sample is the one whose frame
    // plays on most quietly and smoothly from the sample before it.
    int s1 = 0, s2 = 0, last = 0;
    std::vector<int> frame, trial;
    for (const S_PlayedItem& item : items) {
        if (out.size() >= limit) break;
        if (item.pairs.empty()) {
            out.insert(out.end(), item.silence, uint16_t{2048});
            s1 = s2 = last = 0;
            continue;
        }
        const size_t samples = item.pairs.size() / 2 * kGrid;
        const int step = kN434Steps[item.stepIndex];
        std::vector<int> codes(samples);
        for (size_t g = 0; g < samples / kGrid; ++g) {
            const uint16_t a = item.pairs[2 * g], b = item.pairs[2 * g + 1];
            const int nibbles[kGrid] = {(a >> 6) & 15, (a >> 2) & 15, (b >> 6) & 15, (b >> 2) & 15,
                                        ((a & 3) << 2) | (b & 3)};
            for (size_t k = 0; k < kGrid; ++k) codes[g * kGrid + k] = nibbles[k];
        }
        // A long frame predicts its second sample from its first one twice, a short one also
        // from the frame before.
        const bool isLong = samples > 15;
        double best = -1;
        int bestS1 = 0, bestS2 = 0;
        for (int high = 0; high < 16; ++high) {
            const int first = Expand8(static_cast<uint8_t>(high << 4 | codes[0]));
            int t1 = first >> 8, t2 = isLong ? t1 : s1;
            trial.assign(1, first);
            for (size_t k = 1; k < samples; ++k) {
                const int d = item.tap1 * t1 + item.tap2 * t2;
                trial.push_back(std::clamp(step * SignedNibble(codes[k]) + (d >> 1) * 128, -32768, 32767));
                t2 = t1;
                t1 = trial.back() >> 8;
            }
            // Of the candidates, the frame that moves least from sample to sample and carries least
            // energy: a wrong start rings through the predictor as a loud transient.
            double score = 0, energy = 0;
            int before = last;
            for (const int v : trial) {
                score += double(v - before) * (v - before);
                energy += double(v) * v;
                before = v;
            }
            score += energy / 10;
            if (best < 0 || score < best) {
                best = score;
                frame = trial;
                bestS1 = t1;
                bestS2 = t2;
            }
        }
        for (const int v : frame) out.push_back(static_cast<uint16_t>(Saturate12(sample12::FromDomain(v))));
        last = frame.back();
        s1 = bestS1;
        s2 = bestS2;
    }
    return true;
}
