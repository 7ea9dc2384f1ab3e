/*
 * Turns a list of action events into MCMD entries, folding the PWM high and low byte events into
 * pairs. ConvertEvents rebuilds records_ on every call, with one record per paired or plain entry
 * keyed by its entry index. After each pairing event, Refresh copies that record's bytes into its
 * entry. GetMode and Lookup then answer from the records of the latest conversion, so they mean
 * something only after it.
 */
#include "audio/codecs/events/MFPwmHandler.h"

#include <cstdio>
#include <stdexcept>

namespace {

// These are the main codes of the three pairs. 252, 253, 248, 249 and every code from 32 to 245
// are reserved and throw.
constexpr int kFixedHigh = 255, kFixedLow = 254;
constexpr int kRunningHigh = 251, kRunningLow = 250;
constexpr int kStepHigh = 247, kStepLow = 246;
constexpr int kFirstReserved = 32;

// Never returns, so the case labels that call it need no break after it.
[[noreturn]] void ThrowReserved(int main, int line) {
    char text[2080];
    const char* tabs = line == 108 ? "\t\t\t\t\t\t\t\t\t\t" : "\t";
    std::snprintf(text, sizeof text,
                  "Error converting MIPS-First PWM. %d is a reserved number. %sCurrently it was not used. "
                  "Please Check!(%s:%d)",
                  main, tabs, "MFPwmHandler", line);
    throw std::runtime_error(text);
}

}  // namespace

// With only a high byte the entry becomes {0, high}; with only a low byte it is {0, low}, and
// lowOnly marks that byte 5 holds the low value; with both it is {low, high}. A record with
// neither byte set leaves the entry as it was.
void MFPwmHandler::Refresh(S_Record& record, S_McmdEntry& entry) {
    if (record.highSet && record.lowSet) {
        entry.second = record.high;
        entry.first = record.low;
        record.bothSet = 1;
        record.lowOnly = 0;
    } else if (record.highSet) {
        entry.second = record.high;
        entry.first = 0;
        record.bothSet = record.lowOnly = 0;
    } else if (record.lowSet) {
        entry.second = record.low;
        entry.first = 0;
        record.bothSet = 0;
        record.lowOnly = 1;
    }
}

std::vector<S_McmdEntry> MFPwmHandler::ConvertEvents(const std::vector<S_EventIn>& events) {
    // Cleared first so that no record from an earlier call survives; with no events the map stays
    // empty and GetMode answers 2 for every index.
    records_.clear();
    std::vector<S_McmdEntry> entries;
    if (events.empty()) return entries;
    // Entries 0 and 1 exist for any non-empty input, even when no fixed or running event comes,
    // and then stay {0, 0, 0}.
    entries.resize(2);
    records_[0] = S_Record{0, 0, false, 0, false, 0, 0, 0};
    records_[1] = S_Record{1, 0, false, 0, false, 0, 0, 1};
    std::map<uint32_t, uint32_t> byPosition;  // sample position -> entry index
    uint8_t runningHigh = 0, runningLow = 0;

    for (const S_EventIn& e : events) {
        // Only the low byte of sub is kept, so 0x1FF becomes 0xFF.
        const auto sub = static_cast<uint8_t>(e.sub);
        uint32_t entry = 0;
        switch (e.main) {
        case kFixedHigh: records_[0].high = sub, records_[0].highSet = true; break;
        case kFixedLow: records_[0].low = sub, records_[0].lowSet = true; break;
        case 252:
        case 253: ThrowReserved(e.main, 86);
        case kRunningHigh:
            records_[1].high = runningHigh = sub;
            records_[1].highSet = true;
            entry = 1;
            break;
        case kRunningLow:
            records_[1].low = runningLow = sub;
            records_[1].lowSet = true;
            entry = 1;
            break;
        case 248:
        case 249: ThrowReserved(e.main, 108);
        case kStepHigh:
        case kStepLow: {
            // The first step event at a position appends an entry and a kind 1 record. Later ones
            // at the same position reuse them, so a high and a low step at one position share an
            // entry.
            auto [at, added] = byPosition.try_emplace(e.position, static_cast<uint32_t>(entries.size()));
            if (added) {
                entries.push_back({e.position, 0, 0});
                records_[at->second] = S_Record{1, 0, false, 0, false, 0, 0, at->second};
            }
            entry = at->second;
            S_Record& r = records_[entry];
            if (e.main == kStepHigh) {
                // The sub byte is XORed with the shared running value, which then becomes the
                // result. A running high of 0x0F and sub 0x03 give 0x0C; a following sub 0x0C then
                // gives 0x00. A 251 event resets this base.
                r.high = runningHigh = static_cast<uint8_t>(sub ^ runningHigh);
                r.highSet = true;
            } else {
                r.low = runningLow = static_cast<uint8_t>(sub ^ runningLow);
                r.lowSet = true;
            }
            break;
        }
        default:
            // Codes below 32 or above 255 pass on as {main cut to a byte, sub}. continue skips
            // Refresh, since there is no pair to fill.
            if (e.main >= kFirstReserved && e.main < kStepLow) ThrowReserved(e.main, 153);
            records_[static_cast<uint32_t>(entries.size())] =
                S_Record{2, 0, false, 0, false, 0, 0, static_cast<uint32_t>(entries.size())};
            entries.push_back({e.position, static_cast<uint8_t>(e.main), sub});
            continue;
        }
        Refresh(records_[entry], entries[entry]);
    }
    return entries;
}

// Looks up the record kept by the last ConvertEvents; an index without a record counts as plain.
int32_t MFPwmHandler::GetMode(uint32_t entry) const {
    const auto it = records_.find(entry);
    return it == records_.end() ? 2 : it->second.kind;
}

// Writes only the outputs that are non-null, and only when the record exists.
int MFPwmHandler::Lookup(uint32_t entry, int32_t* bothSet, int32_t* lowOnly) const {
    const auto it = records_.find(entry);
    if (it == records_.end()) return 0;
    if (bothSet) *bothSet = it->second.bothSet;
    if (lowOnly) *lowOnly = it->second.lowOnly;
    return 1;
}
