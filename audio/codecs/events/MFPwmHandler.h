// MFPwmHandler: the PWM duty-pair event encoder (event method 2) of the container files. The
// chip's PWM duty values are set by a high and a low byte event; this encoder pairs them into
// one 6-byte "MCMD" entry each {position; byte 4 = low (or 0); byte 5 = high (or the low byte
// alone)}:
//
//   key 0   the fixed pair: main 255 high, 254 low
//   key 1   the running pair: main 251 high, 250 low (also the running XOR bases)
//   then    one entry per sample position of main 247 (high) / 246 (low), each the sub index
//           XOR the running value, which it then becomes
//
// Main indexes below 32 or above 255 pass through as plain entries; the others are reserved and
// throw std::runtime_error naming the number.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "audio/codecs/events/EventEntries.h"

class MFPwmHandler {
public:
    // The entries in production order (key 0, key 1, then per event); none for no events.
    std::vector<S_McmdEntry> ConvertEvents(const std::vector<S_EventIn>& events);
    // The record kind of an output entry: 0 fixed pair, 1 running pair, 2 plain (also for an
    // index without a record).
    int32_t GetMode(uint32_t entry) const;
    // 1 and the flags when the entry has a record, else 0 (outputs untouched; either may be null).
    int Lookup(uint32_t entry, int32_t* bothSet, int32_t* lowOnly) const;

private:
    struct S_Record {
        int32_t kind = 2;
        uint8_t high = 0;
        bool highSet = false;
        uint8_t low = 0;
        bool lowSet = false;
        int32_t bothSet = 0;
        int32_t lowOnly = 0;
        uint32_t entry = 0;
    };
    static void Refresh(S_Record& record, S_McmdEntry& entry);

    std::map<uint32_t, S_Record> records_;
};
