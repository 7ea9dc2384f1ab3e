/*
 * Holds what the W374 and N434 writers share: the event code-to-word mapping, PWM word groups, a
 * once-only warning and the splitting of event marks into pause pieces. Save applies the silence
 * rule to the held sound and then runs the container's Save. WriteData clears the stream state and
 * the item error before the container writes, then copies any reason into m_lastError. The first
 * failure reason sticks, and the pause loop stops writing once it is set.
 */
#include "audio/formats/CommandWordFile.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "audio/model/WavData.h"
#include "platform/MessageBox.h"

namespace {

// The nibble pairs (h, l) with h + l = s for s = 0 ... 7, h rising within each s.
constexpr std::array<uint8_t, 36> MakeEventTable() {
    std::array<uint8_t, 36> table{};
    // Sums 0 to 7 give 1 + 2 + ... + 8 = 36 pairs. For example, sum 3 fills entries 6 to 9 with
    // 0x03, 0x12, 0x21, 0x30, which the assert checks.
    size_t k = 0;
    for (int s = 0; s <= 7; ++s)
        for (int h = 0; h <= s; ++h) table[k++] = static_cast<uint8_t>((h << 4) | (s - h));
    return table;
}
constexpr std::array<uint8_t, 36> kEventTable = MakeEventTable();
static_assert(kEventTable[35] == 0x70 && kEventTable[9] == 0x30);

}  // namespace

C_CommandWordFile::C_CommandWordFile(const char* tag, int codecValue) : C_MpmFile(tag, tag, codecValue) {
    m_fillValue = 2048;
}

std::optional<uint16_t> C_CommandWordFile::EventCodeWord(uint8_t code, E_WordSet set) {
    // Codes 0-35 take the bare pair in W374 words and 0x0100 with it in N434 words; 255 takes the
    // other page of each set, so no code shares its word with another.
    const bool w374 = set == E_WordSet::W374;
    if (code < kEventTable.size()) return static_cast<uint16_t>((w374 ? 0x0000 : 0x0100) | kEventTable[code]);
    // Codes here index the table backwards, so 218 gives 0x0200 | 0x70 = 0x0270 and 253 gives
    // 0x0200.
    if (code >= 218 && code <= 253) return static_cast<uint16_t>(0x0200 | kEventTable[253 - code]);
    if (code == 254) return uint16_t{0x0300};
    if (code == 255) return static_cast<uint16_t>(w374 ? 0x0100 : 0x0000);
    return std::nullopt;
}

bool C_CommandWordFile::PutCodeWord(uint8_t code, E_WordSet set) {
    const std::optional<uint16_t> word = EventCodeWord(code, set);
    if (!word) {
        Fail("event code " + std::to_string(code) + " has no command word");
        return false;
    }
    PutWord(*word);
    return true;
}

void C_CommandWordFile::PutPwmWords(uint8_t code, uint8_t data, uint32_t key, uint16_t wordA0, uint16_t wordA1,
                                    E_WordSet set) {
    const int32_t kind = m_pwm.GetMode(key);
    int32_t a = 0, b = 0;
    m_pwm.Lookup(key, &a, &b);
    const bool one = kind == 1;
    // Bits 9 and 8 take the low bits of a and b. For example, a = 1, b = 0, kind 0 and data 0x0F
    // give 0x02F0.
    const uint16_t wordB = static_cast<uint16_t>((((a & 1) << 1) | (b & 1)) << 8 | (one ? data : ~data & 0xFF));
    uint16_t wordC = one ? code : static_cast<uint16_t>(~code & 0xFF);
    if (set == E_WordSet::N434 && !one) wordC |= 0x0100;
    PutWord(one ? wordA1 : wordA0);
    PutWord(wordB);
    // Word C follows only when a's low bit set bit 9.
    if (wordB & 0x0200) PutWord(wordC);
}

void C_CommandWordFile::WarnUnexpectedMethod(bool& shown, const char* format, const char* source, int line) {
    if (shown) return;
    shown = true;
    char text[160];
    std::snprintf(text, sizeof text, format, m_method, source, line);
    platform::ShowMessageBox(GetOwnerWindow(), text, "Warning!", platform::MB_OK | platform::MB_ICONWARNING);
}

int C_CommandWordFile::Save(const char* path) {
    if (I_WavData* sound = Sound()) ApplySilenceRule(sound, SilencePairOf(sound->GetWriteParam()));
    return C_MpmFile::Save(path);
}

bool C_CommandWordFile::WriteData() {
    m_itemError.clear();
    ResetStream();
    C_MpmFile::WriteData();
    if (Failed()) m_lastError = m_itemError;
    return !Failed();
}

void C_CommandWordFile::WriteEventMark(uint32_t first, uint32_t length) {
    const uint32_t end = first + length;
    uint32_t p = first;
    auto pauses = [&](uint32_t upTo, int event) {
        // An event always gets at least one marker, type 2, even with zero length. Each piece is
        // capped at m_maxSilencePiece, so 5000 samples give 2048, 2048 and 904.
        while ((p < upTo || event >= 0) && !Failed()) {
            const uint32_t n = std::min(upTo - p, m_maxSilencePiece);
            WriteMarker(event >= 0 ? 2 : 1, static_cast<uint16_t>(n), event);
            event = -1;
            p += n;
        }
    };
    int pending = -1;
    for (int event : EventsIn(first, end)) {
        // The max keeps upTo from falling below p, so upTo - p cannot wrap when events share or
        // precede a position.
        pauses(std::max(p, m_entries[static_cast<size_t>(event)].position), pending);
        pending = event;
    }
    pauses(end, pending);
    m_position = std::max(m_position, end);
}
