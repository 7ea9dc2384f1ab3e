/*
 * Writes the command-word streams of several chip formats; each class overrides the hooks its
 * C_CommandWordFile base calls for sound segments, silence markers, event commands and the end of
 * the stream. C_W374MpmFile codes each segment with m_coder into {step index, code} units and cuts
 * them into pieces at the events. It tracks m_playedAhead, the number of samples the stream has
 * played beyond the sound, and the next silence pays that difference back. The PCM classes write
 * one word per sample. The R and N434 classes change the command words, the framing and the
 * lead-in, and the R classes put an end word in front of the finished stream. Each writer also
 * passes PutDecoded the samples a player would produce, so that decoded track follows the sound's
 * length.
 */
#include "audio/formats/W374MpmFile.h"

#include <algorithm>

namespace {

constexpr const char* kSource = "W374MpmFile";
constexpr const char* kUnexpected = "An unexpected convert format %d found. Use normal way instead. (%s:%d)";
constexpr uint16_t kSilenceWord = 0x0201, kEventWord = 0x0202, kPwmKind1 = 0x0204, kEndWord = 0x0208, kPcmLead = 0x0100;
constexpr uint16_t kN434Event = 0x0227, kN434Silence = 0x0237, kN434End = 0x023F;
constexpr uint16_t kN434PwmKind0 = 0x0222, kN434PwmKind1 = 0x0224;

// Takes `n` samples off a silence count (none left when it holds no more than n).
uint16_t TakeOff(uint16_t r, uint16_t n) { return r <= n ? 0 : static_cast<uint16_t>(r - n); }

}  // namespace

// ---- "W74M" ----

C_W374MpmFile::C_W374MpmFile(const char* tag) : C_CommandWordFile(tag) {
    m_maxSilencePiece = 2048;
    m_granularity = 2;
}

void C_W374MpmFile::CheckConvertFormat(uint8_t code, uint8_t data, uint32_t key) {
    // Under method 2, an event whose PWM mode is not 2 is written as PWM words. Everything else
    // becomes one event command, preceded by a warning for methods other than 1 and 2.
    if (m_method == 2 && m_pwm.GetMode(key) != 2) {
        WriteEventWords(code, data, key);
        return;
    }
    if (m_method != 1 && m_method != 2) WarnUnexpected();
    WriteEventCommand(code, data);
}

void C_W374MpmFile::WarnUnexpected() {
    static bool shown = false;
    // Each override has its own static flag, so each class's warning state is separate.
    WarnUnexpectedMethod(shown, kUnexpected, kSource, 158);
}

void C_W374MpmFile::WriteEventCommand(uint8_t code, uint8_t data) {
    PutWord(kEventWord);
    PutWord(data);
    PutCodeWord(code, E_WordSet::W374);
}

void C_W374MpmFile::WriteEventWords(uint8_t code, uint8_t data, uint32_t key) {
    PutPwmWords(code, data, key, kEventWord, kPwmKind1, E_WordSet::W374);
}

uint32_t C_W374MpmFile::WritePiece(const std::vector<uint8_t>& units, size_t from, size_t to) {
    // An empty piece still writes one zero word and counts 2 samples.
    if (from >= to) {
        PutWord(0x0000);
        return 2;
    }
    // Units are byte pairs {step index, code}. Two units share a word, 5 bits of code each.
    for (size_t i = from; i < to; i += 2) {
        const uint8_t index = units[2 * i];
        const bool pair = i + 1 < to;
        if (pair && units[2 * (i + 1)] != index) {
            Fail("a code pair spans two step indexes at unit " + std::to_string(i));
            return 0;
        }
        if (index != m_stepIndex) {
            // A change of step index writes its own word first: index 3 gives 0x0215.
            PutWord(static_cast<uint16_t>(0x0210 | ((index + 2) & 15)));
            m_stepIndex = index;
        }
        const uint8_t second = pair ? units[2 * (i + 1) + 1] : 0;
        PutWord(static_cast<uint16_t>((units[2 * i + 1] & 31) | ((second & 31) << 5)));
    }
    // The samples played are the unit count rounded up to even: 5 units play 6.
    return static_cast<uint32_t>((to - from + 1) / 2 * 2);
}

void C_W374MpmFile::EncodeSegment(uint32_t first, uint32_t length, bool) {
    if (length == 0 || Failed()) return;
    const uint32_t end = first + length;
    // Words play samples in pairs: a stream one sample behind the sound (after a silence of an
    // odd length) codes the sample before the segment as well, so the segment plays on time.
    const uint32_t lead = m_playedAhead < 0 && first > 0 ? 1 : 0;
    const uint32_t runFirst = first - lead, runLength = length + lead;
    std::vector<uint16_t> padded;
    const uint16_t* run = RunAt(runFirst, runLength, padded);
    // Every segment starts from the midpoint and returns to it.
    std::vector<uint8_t> units;
    units.reserve(C_MdpcmCodecFreeFrameSize::GetEncodedSize(runLength) + 4096);
    m_coder.Encode(runLength, run, units, m_fillValue, true, nullptr);
    const size_t unitCount = units.size() / 2;
    std::vector<uint16_t> back(unitCount);
    const uint32_t got = m_coder.Decode(units.data(), static_cast<uint32_t>(units.size()), back.data(),
                                        static_cast<uint32_t>(back.size()), m_fillValue, nullptr);
    // The lead sample is coded but not passed to PutDecoded. Units the decoder did not return are
    // replaced by the fill value.
    for (uint32_t i = lead; i < runLength; ++i) PutDecoded(i < got ? back[i] : m_fillValue);
    m_lastDecoded = m_fillValue;

    // Cut the units at the events: a cut lies an even number of units after the piece start,
    // and where it can, between two units of one step index.
    auto index = [&](size_t k) { return units[2 * k]; };
    size_t pieceStart = 0;
    uint64_t played = 0;
    std::vector<int> after;
    for (int event : EventsIn(first, end)) {
        const S_McmdEntry& e = m_entries[static_cast<size_t>(event)];
        // Events in PWM mode 2 with first in 16-127 are not written here.
        if (m_pwm.GetMode(static_cast<uint32_t>(event)) == 2 && e.first >= 16 && e.first <= 127) continue;
        // g is the event's unit index in the run, or 0 when the event lies before the run.
        const size_t g = e.position > runFirst ? e.position - runFirst : 0;
        // Events in the last two units are deferred, and so is every event after a deferred one,
        // which keeps the events in order.
        if (runLength < 2 || g > runLength - 2 || !after.empty()) {
            // Past the cutting range: the command follows the segment.
            after.push_back(event);
            continue;
        }
        // The cut is moved to an even distance from the piece start: g 7 with pieceStart 2 gives k
        // 8. It always lies past the piece start.
        size_t k = g + ((g - std::min(g, pieceStart)) & 1);
        if (k <= pieceStart) k = pieceStart + 2;
        while (k < runLength - 2 && k < unitCount && index(k) != index(k - 1)) k += 2;
        k = std::min(k, unitCount);
        played += WritePiece(units, pieceStart, k);
        WriteEntryEvent(event);
        pieceStart = k;
    }
    played += WritePiece(units, pieceStart, unitCount);
    for (int event : after) WriteEntryEvent(event);
    // Example: 5 units written as 6 samples for a length of 5 leave the stream 1 sample ahead.
    m_playedAhead += static_cast<int64_t>(played) - length;
    m_position = std::max(m_position, end);
}

void C_W374MpmFile::WriteMarker(uint8_t type, uint16_t length, int event) {
    int64_t played = 0;  // samples a player makes of the words below
    // Before any step index has been written, a 0x0212 word sets index 0, and a zero word follows;
    // together they play 2 samples.
    if (m_stepIndex == kNoStep) {
        PutWord(0x0212);
        m_stepIndex = 0;
        PutWord(0x0000);
        played += 2;
    }
    if (type == 2 && event >= 0) {
        WriteEntryEvent(event);
        PutWord(0x0000);
        played += 2;
    }
    // The silence words play an even count: the silence gives back what the stream played ahead
    // of the sound (or makes up what it is behind), to within one sample.
    const int64_t want = length - m_playedAhead - played;
    // Example: length 100, 1 ahead and nothing played so far give want 99 and r 98; after the
    // update the stream is 1 behind.
    const int64_t r = want > 0 ? want & ~int64_t{1} : 0;
    if (r > 0) {
        if (r > 2) {
            PutWord(kSilenceWord);
            // For r 98 the count word is 97 >> 1 = 48. An r of exactly 2 is only the zero word.
            PutWord(static_cast<uint16_t>((r - 1) >> 1));
        }
        PutWord(0x0000);
        played += r;
    }
    m_playedAhead += played - length;
    // The decoded track gets exactly `length` samples, whatever the words played.
    for (uint16_t i = 0; i < length; ++i) PutDecoded(m_lastDecoded);
}

void C_W374MpmFile::WriteEndMarker() {
    PutWord(0x0000);
    PutWord(kEndWord);
}

// ---- "W74P" ----

C_W374PcmFile::C_W374PcmFile(const char* tag) : C_W374MpmFile(tag) {
    m_maxSilencePiece = 1024;
    m_granularity = 1;
}

void C_W374PcmFile::WarnUnexpected() {
    static bool shown = false;
    WarnUnexpectedMethod(shown, kUnexpected, kSource, 158);
}

void C_W374PcmFile::BuildHeader(S_MpmHeader& h) {
    C_W374MpmFile::BuildHeader(h);
    h.coding = 9;
    h.streamCoding = 5;
}

void C_W374PcmFile::EncodeSegment(uint32_t first, uint32_t length, bool) {
    if (Failed()) return;
    const uint32_t end = first + length;
    uint32_t p = first;
    // Sample words [p, to); an empty piece repeats the last word.
    auto piece = [&](uint32_t to) {
        // A piece that covers no samples writes the last word again.
        if (p >= to) PutWord(m_lastWord);
        for (; p < to; ++p) {
            // The word keeps the sample's top bits: sample 0x0ABC gives word 0x0157 and decoded
            // sample 0x0AB8.
            m_lastWord = static_cast<uint16_t>(SampleAt(p) >> 3);
            PutWord(m_lastWord);
            m_lastDecoded = static_cast<uint16_t>(m_lastWord << 3);
            PutDecoded(m_lastDecoded);
            m_dataWritten = true;
        }
    };
    for (int event : EventsIn(first, end)) {
        const S_McmdEntry& e = m_entries[static_cast<size_t>(event)];
        if (!KeepsEvent(e)) continue;
        // The command follows the sample at the event's position, capped at the segment end. With
        // p 4 and an event at 10, samples 4-10 are written first.
        piece(std::min(std::max(e.position, p) + 1, end));
        WriteEntryEvent(event);
    }
    if (p < end) piece(end);
    m_position = std::max(m_position, end);
}

uint16_t C_W374PcmFile::WriteLeadIn(uint16_t r) {
    // Before any sample word, one lead word goes out and takes one sample off the silence. This
    // class leaves m_dataWritten to EncodeSegment, so each marker before the first data repeats
    // the lead word.
    if (m_dataWritten) return r;
    PutWord(kPcmLead);
    return TakeOff(r, 1);
}

void C_W374PcmFile::WriteMarker(uint8_t type, uint16_t length, int event) {
    const uint16_t r = WriteLeadIn(length);
    if (type == 2 && event >= 0) {
        WriteEntryEvent(event);
        // After an event the last word is repeated.
        PutWord(m_lastWord);
    }
    WriteSilenceWords(r);
    for (uint16_t i = 0; i < length; ++i) PutDecoded(m_lastDecoded);
}

void C_W374PcmFile::WriteSilenceWords(uint16_t r) {
    // r greater than 1 writes a silence word with r - 1 before the last word. r of 1 or 0 writes
    // only the last word.
    if (r > 1) {
        PutWord(kSilenceWord);
        PutWord(static_cast<uint16_t>(r - 1));
    }
    PutWord(m_lastWord);
}

void C_W374PcmFile::WriteEndMarker() {
    WriteLastWords(2);
    PutWord(kEndWord);
}

// ---- "W74R" ----

bool C_W374PcrFile::WriteData() {
    const bool ok = C_W374PcmFile::WriteData();
    const uint8_t lead[] = {kEndWord & 0xFF, kEndWord >> 8};
    // The end word goes in front of whatever WriteData left in the stream, whether or not it
    // succeeded.
    m_stream.insert(m_stream.begin(), lead, lead + 2);
    return ok;
}

void C_W374PcrFile::WarnUnexpected() {
    static bool shown = false;
    WarnUnexpectedMethod(shown, "An sunexpected convert format %d found. Use normal way instead. (%s:%d)", kSource,
                         916);
}

void C_W374PcrFile::WriteEventCommand(uint8_t code, uint8_t data) {
    C_W374PcmFile::WriteEventCommand(code, data);
    // This variant closes each event command with another event word.
    PutWord(kEventWord);
}

void C_W374PcrFile::WriteSilenceWords(uint16_t r) {
    if (r > 1) {
        PutWord(kSilenceWord);
        PutWord(static_cast<uint16_t>(r - 1));
        PutWord(kSilenceWord);
    }
    PutWord(m_lastWord);
}

void C_W374PcrFile::WriteEndMarker() {
    for (uint16_t w : {kEventWord, uint16_t{0x0000}, kPcmLead, kEventWord}) PutWord(w);
    WriteLastWords(3);
    PutWord(kEndWord);
}

// ---- "N34P" ----

C_N434HPcmFile::C_N434HPcmFile(const char* tag) : C_W374PcmFile(tag) { m_maxSilencePiece = 511; }

void C_N434HPcmFile::WarnUnexpected() {
    static bool shown = false;
    WarnUnexpectedMethod(shown, kUnexpected, kSource, 1067);
}

void C_N434HPcmFile::PutN434Command(uint8_t code, uint8_t data, bool framed) {
    // The chip takes the file's first event command as its start: it is left out.
    if (m_skipNextEvent) {
        m_skipNextEvent = false;
        return;
    }
    PutWord(kN434Event);
    // The data byte is combined with 0x0300 in the low word.
    PutWord(static_cast<uint16_t>(data | 0x0300));
    PutCodeWord(code, E_WordSet::N434);
    if (framed) PutWord(kN434Event);
}

void C_N434HPcmFile::WriteEventCommand(uint8_t code, uint8_t data) { PutN434Command(code, data, false); }

void C_N434HPcmFile::WriteEventWords(uint8_t code, uint8_t data, uint32_t key) {
    PutPwmWords(code, data, key, kN434PwmKind0, kN434PwmKind1, E_WordSet::N434);
}

uint16_t C_N434HPcmFile::WriteLeadIn(uint16_t r) {
    if (m_dataWritten) return r;
    // Unlike the W74P lead-in, this one sets m_dataWritten, so the lead word is written at most
    // once.
    m_dataWritten = true;
    PutWord(kPcmLead);
    return TakeOff(r, 1);
}

void C_N434HPcmFile::WriteSilenceWords(uint16_t r) {
    // A zero count writes nothing. Otherwise the count word carries r itself, not r - 1.
    if (r == 0) return;
    PutWord(kN434Silence);
    PutWord(r);
    PutWord(m_lastWord);
}

void C_N434HPcmFile::WriteEndMarker() {
    WriteLastWords(2);
    PutWord(kN434End);
}

// ---- "N34R" ----

bool C_N434HPcrFile::WriteData() {
    const bool ok = C_N434HPcmFile::WriteData();
    const uint8_t lead[] = {kN434End & 0xFF, kN434End >> 8};
    m_stream.insert(m_stream.begin(), lead, lead + 2);
    return ok;
}

// Every event command goes out framed, with no PWM path and no method check.
void C_N434HPcrFile::CheckConvertFormat(uint8_t code, uint8_t data, uint32_t) { PutN434Command(code, data, true); }

uint16_t C_N434HPcrFile::WriteLeadIn(uint16_t r) {
    // This class tracks the lead word with its own flag, separate from m_dataWritten.
    if (m_pauseLeadWritten) return r;
    m_pauseLeadWritten = true;
    PutWord(kPcmLead);
    return TakeOff(r, 1);
}

void C_N434HPcrFile::WriteSilenceWords(uint16_t r) {
    if (r == 0) return;
    PutWord(kN434Silence);
    PutWord(r);
    PutWord(kN434Silence);
    PutWord(m_lastWord);
}

void C_N434HPcrFile::WriteEndMarker() {
    for (uint16_t w : {kN434Event, uint16_t{0x0300}, uint16_t{0x0000}, kN434Event}) PutWord(w);
    WriteLastWords(3);
    PutWord(kN434End);
}
