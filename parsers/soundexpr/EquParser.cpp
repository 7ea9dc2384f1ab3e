/*
 * Builds the result of an equation from the grammar's actions. A term or silence fills entry_.
 * CommitEntry interns the entry in a hash-indexed pool of distinct entries and pushes a one-entry
 * group; RepeatGroup multiplies the top group, and JoinGroups appends it to the group below.
 * Groups hold raw pointers into the pool, so Clear empties them together. The top group is what
 * GetCount, GetAudioInfo, CreateEquation and Print read. A refusing action sets error_ and
 * possibly a reason, which NoteStop turns into the text ParseStop returns.
 */
#include "EquParser.h"

#include "EquGrammar.h"
#include "common/CUString.h"
#include "common/TextFunctions.h"
#include "common/TextNumbers.h"
#include "parsers/ParserRuntime.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The rate tables of the chips, by the first four characters of the chip name.
struct S_ChipRates {
    const char* chip;
    std::array<int, 4> rates;
};
constexpr S_ChipRates kChipRates[] = {
    {"W318", {4000, 4800, 6000, 8000}},
    {"W311", {4000, 4800, 6000, 8000}},
    {"W373", {4800, 6000, 8000, 12000}},
    {"W313", {4800, 6000, 8000, 12000}},
};

// Only the name is uppercased, and names shorter than four characters never match. For example,
// "w373x" matches "W373".
bool SameFourCharacters(const std::string& name, const char* chip) {
    if (name.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        const char a = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
        if (a != chip[i]) return false;
    }
    return true;
}

// The longest silence an entry holds, in milliseconds.
constexpr double kLongestSilence = INT_MAX;

// The silence as the equation writes it, for a refusal: "[90min]".
std::string SilenceAsWritten(const std::string& value, const std::string& unit) {
    // Unit '0' is msec, '1' is sec and '2' is min. Any other unit, '3' included, adds no suffix.
    // For example, value "90" with unit '2' gives "[90min]".
    const char* name = "";
    switch (unit.empty() ? '\0' : unit[0]) {
    case '0': name = "msec"; break;
    case '1': name = "sec"; break;
    case '2': name = "min"; break;
    default: break;
    }
    return "[" + value + name + "]";
}

}  // namespace

C_EquParser::C_EquParser() = default;
C_EquParser::~C_EquParser() = default;

// The previous result is dropped first. On a refusal, whatever the actions had built so far stays
// readable. Standard exceptions become false, with their message recorded in the stop text.
bool C_EquParser::Parse(const char* text) {
    Clear();
    stop_.clear();
    reason_.clear();
    if (!text) return false;
    try {
        // yacc_ is kept after the parse so NoteStop can read the stop offset; Clear releases it.
        yacc_ = std::make_unique<C_EquYacc>(std::string(text) + "\n", *this);
        const bool accepted = yacc_->Parse() && !error_;
        if (!accepted) NoteStop(text, nullptr);
        return accepted;
    } catch (const std::exception& e) {
        NoteStop(text, e.what());
        return false;
    }
}

void C_EquParser::NoteStop(const std::string& text, const char* message) {
    // The offset is clamped because the scanned text has an appended newline. With "abc", offset 3
    // reads "at the end of the equation" and offset 1 reads "at column 2 ("bc")".
    const size_t at = yacc_ ? std::min(yacc_->StopOffset(), text.size()) : 0;
    constexpr size_t kShown = 20;
    if (at >= text.size()) stop_ = "at the end of the equation";
    else
        stop_ = "at column " + std::to_string(at + 1) + " (\"" + text.substr(at, kShown) +
                (text.size() - at > kShown ? "...\")" : "\")");
    // A scanner message takes precedence over an action's reason.
    if (message) stop_ += std::string(": ") + message;
    else if (!reason_.empty()) stop_ += ": " + reason_;
}

// Only the top of the group stack is visible; an empty stack reads as no entries.
int C_EquParser::GetCount() { return groups_.empty() ? 0 : static_cast<int>(groups_.back().size()); }

I_AudioInfo* C_EquParser::GetAudioInfo(unsigned index) {
    if (groups_.empty() || index >= groups_.back().size()) return nullptr;
    return groups_.back()[index];
}

// Add clones each entry, so the equation outlives Clear and later parses. If any clone fails, the
// partial equation is released and null is returned.
I_Equation* C_EquParser::CreateEquation() {
    C_Equation* equation = new (std::nothrow) C_Equation;
    if (!equation) return nullptr;
    const unsigned count = static_cast<unsigned>(GetCount());
    for (unsigned i = 0; i < count; ++i) {
        if (!equation->Add(GetAudioInfo(i))) {
            equation->Release();
            return nullptr;
        }
    }
    return equation;
}

void C_EquParser::Clear() {
    pool_.clear();
    poolIndex_.clear();
    groups_.clear();
    error_ = false;
    yacc_.reset();
}

bool C_EquParser::Print() {
    std::printf("%s\n", std::string(50, '-').c_str());
    std::fflush(stdout);
    std::printf("Name\tChannel\tL_Vol\tR_Vol\tS_Rate\tRepeat\n");
    std::fflush(stdout);
    const unsigned count = static_cast<unsigned>(GetCount());
    for (unsigned i = 0; i < count; ++i) GetAudioInfo(i)->Print();
    return true;
}

// The term is split at its first underscore. "song_21" applies "_21" to entry_ and then commits
// "song". A leading underscore is refused, and a term without one is committed as it is.
bool C_EquParser::TermAction(const std::string& text) {
    const size_t underscore = text.find('_');
    if (underscore == 0) return SetParseError();
    if (underscore == std::string::npos) {
        SetEntryFile(text);
        return CommitEntry();
    }
    if (!ApplyChannelSpec(text.c_str() + underscore)) return false;
    SetEntryFile(text.substr(0, underscore));
    return CommitEntry();
}

void C_EquParser::SetEntryFile(const std::string& text) {
    C_CUString name(text);
    name.TrimRightChars(" \t\n");
    entry_.kind = kEntryFile;
    entry_.name = name;
}

bool C_EquParser::CommitEntry() {
    groups_.push_back({InternEntry(entry_)});
    // The reset means channel, rate and mode settings apply to one entry only.
    entry_.ApplyDefaults();
    return true;
}

// The pool holds no two equal entries, so the one equal entry under the hash is the first equal
// one of the pool.
C_AudioInfo* C_EquParser::InternEntry(const C_AudioInfo& entry) {
    const size_t hash = entry.Hash();
    const auto [first, last] = poolIndex_.equal_range(hash);
    // Equal hashes can come from different entries, so operator== decides. Two identical "a" terms
    // share one pooled entry, and PoolSize stays 1.
    for (auto it = first; it != last; ++it)
        if (*it->second == entry) return it->second;
    pool_.push_back(std::make_unique<C_AudioInfo>(entry));
    poolIndex_.emplace(hash, pool_.back().get());
    return pool_.back().get();
}

// Unit '0' means milliseconds, '1' seconds, '2' minutes and '3' a whole number of milliseconds.
// For example, "1.5" with unit '1' gives 1500.
bool C_EquParser::AddSilence(const std::string& value, const std::string& unit) {
    double milliseconds = 0;
    switch (unit.empty() ? '\0' : unit[0]) {
    case '1': milliseconds = LeadingReal(value) * 1000.0; break;  // a '.' whatever the host's locale
    case '2': milliseconds = LeadingReal(value) * 60000.0; break;
    case '0': milliseconds = LeadingReal(value); break;
    case '3': {
        uint64_t number = 0;
        if (!ParseWideNumber(value.c_str(), number)) return SetParseError();
        // A number above INT_MAX becomes one past the limit, so the range check below refuses it
        // with a reason.
        milliseconds = number > static_cast<uint64_t>(INT_MAX) ? kLongestSilence + 1 : static_cast<double>(number);
        break;
    }
    default: return SetParseError();
    }
    // Truncated toward zero, the length must fit the entry's field.
    milliseconds = std::trunc(milliseconds);
    // The negated test also refuses NaN. Truncation turns "2.9" msec into 2, and "-0.5" sec into
    // -500, which is refused.
    if (!(milliseconds >= 0 && milliseconds <= kLongestSilence))
        return SetParseError("the silence " + SilenceAsWritten(value, unit) + " is outside 0 to " +
                             std::to_string(INT_MAX) + " ms, the lengths a silence can have");
    entry_.MakeSilence(static_cast<int>(milliseconds));
    return true;
}

// Only digits are taken. The count stops growing once it passes kMaxGroupEntries, so even a
// twenty-digit count cannot overflow and is refused below.
bool C_EquParser::RepeatGroup(const std::string& count) {
    if (count.empty() || groups_.empty()) return SetParseError();
    unsigned long long times = 0;
    for (char c : count) {
        if (c < '0' || c > '9') return SetParseError();
        times = times > kMaxGroupEntries ? times : times * 10 + static_cast<unsigned>(c - '0');
    }
    if (times == 0) return SetParseError("the repeat count " + count + " repeats nothing; a count is 1 or more");
    std::vector<C_AudioInfo*>& group = groups_.back();
    const size_t n = group.size();
    // Division avoids overflowing n * times. With n = 3, the largest count allowed is 65536 / 3 =
    // 21845, and 30000 is refused.
    if (n && times > kMaxGroupEntries / n)
        return SetParseError("the repeat count " + count + " of " + std::to_string(n) +
                             (n == 1 ? " entry" : " entries") + " makes more than the " +
                             std::to_string(kMaxGroupEntries) + " entries a group can hold");
    group.reserve(n * times);
    // Pointers are repeated, not entries: a one-entry group with count 3 holds the same pooled
    // entry three times.
    for (unsigned long long k = 1; k < times; ++k) group.insert(group.end(), group.begin(), group.begin() + n);
    return true;
}

// Groups [a] and [b, c] become [a, b, c]. A parse with fewer than two groups is refused.
bool C_EquParser::JoinGroups() {
    if (groups_.size() < 2) return SetParseError();
    std::vector<C_AudioInfo*> top = std::move(groups_.back());
    groups_.pop_back();
    std::vector<C_AudioInfo*>& below = groups_.back();
    if (below.size() + top.size() > kMaxGroupEntries)
        return SetParseError("joining " + std::to_string(below.size()) + " and " + std::to_string(top.size()) +
                             " entries makes more than the " + std::to_string(kMaxGroupEntries) +
                             " entries a group can hold");
    below.insert(below.end(), top.begin(), top.end());
    return true;
}

// A null text restores the process default channel.
void C_EquParser::SetEntryChannel(const char* text) { entry_.channel = text ? text : EquDefaults().channel; }

// The base ChannelSpec accepts any suffix, and C_KQEquParser checks it. A refusal here sets the
// error flag without a reason.
bool C_EquParser::ApplyChannelSpec(const char* suffix) { return ChannelSpec(suffix) || SetParseError(); }

bool C_EquParser::SetParseError() {
    error_ = true;
    return false;
}

bool C_EquParser::SetParseError(const std::string& reason) {
    // Only the first refusal can set a reason, so ParseStop names the action that stopped the
    // parse.
    if (!error_) reason_ = reason;
    return SetParseError();
}

// The defaults are process-wide, so this changes every parser object. Reapplying them discards
// anything already set on the entry being built.
void C_EquParser::SetDefault(int S_EquDefaults::*field, int value) {
    EquDefaults().*field = value;
    entry_.ApplyDefaults();
}

// The name is stored even when no row matches; in that case the earlier rates stay, and they start
// as all -1.
void C_KQEquParser::SetChip(const char* chip) {
    chip_ = chip ? chip : "";
    for (const S_ChipRates& row : kChipRates) {
        if (SameFourCharacters(chip_, row.chip)) {
            rates_ = row.rates;
            return;
        }
    }
}

// The second character picks a rate index and the third picks a mode; the first is not checked.
// With W373, "_21" sets 8000 and mode 1. A suffix without a third character restores the default
// mode and leaves the rate as it was.
bool C_KQEquParser::ChannelSpec(const char* suffix) {
    const std::string text = suffix ? suffix : "";
    if (text.size() > 3) return false;
    int mode = -1;  // none
    if (text.size() >= 3) {
        const char c = text[2];
        if (c == '0' || c == '1') mode = c - '0';
        else if (c != 'x' && c != 'X') return false;
    }
    int rateIndex = -1;  // none
    if (text.size() >= 2) {
        const char c = text[1];
        if (c >= '0' && c <= '3') rateIndex = c - '0';
        else if (c != 'x' && c != 'X') return false;
    }
    C_AudioInfo& entry = Entry();
    entry.mode = mode >= 0 ? mode : EquDefaults().mode;
    if (rateIndex >= 0) {
        const int rate = rates_[static_cast<size_t>(rateIndex)];
        // -1 means no chip row has been chosen, so the default rate is used.
        entry.sampleRate = rate == -1 ? EquDefaults().sampleRate : rate;
    }
    return true;
}
