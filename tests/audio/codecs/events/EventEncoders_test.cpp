// The container files' event encoders: the pin-image encoder (records, frames, the order check,
// the pin data written after a 204 value) and the PWM duty-pair encoder (keys, XOR steps, the
// reserved-number errors).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/audio/FakePinSource.h"
#include "audio/codecs/events/BamConverter.h"
#include "audio/codecs/events/MFPwmHandler.h"

namespace {

// Main numbers 254 and 255 fall just above these two; the cases below show 255 as a reset and 254
// as ignored.
constexpr int kPin0 = 253, kPin1 = 252;  // main index of pin p is 253 - p

// One row of the record table: a label printed with every failure, the events fed to the
// converter, and the entries expected back, compared field by field.
struct EntryCase {
    const char* what;
    std::vector<S_EventIn> events;
    std::vector<S_McmdEntry> want;
};

// Each case runs on a fresh converter over a 5000-sample sound with a 100-sample frame, so the end
// record (205) always sits at sample 4999. A pin event at 1050 shares the 204 record opened at
// 1000, while one at 1100 opens a second.
TEST(BamConverter, RecordsFromEvents) {
    // The reset event at sample 300 comes back as a 206 record at position 0, not at 300. Main 240
    // is pin 13 (253 - 240), which the fake source never marks used. A list that yields no record
    // yields no end record either.
    const EntryCase cases[] = {
        {"two pin events less than a frame apart: one record at the first",
         {{1000, kPin0, 0xFF}, {1050, kPin1, 0x0F}},
         {{1000, 204, 0}, {4999, 205, 0}}},
        {"a frame later: a second record",
         {{1000, kPin0, 0xFF}, {1100, kPin1, 0x0F}},
         {{1000, 204, 0}, {1100, 204, 0}, {4999, 205, 0}}},
        {"plain events only, then the end record at the last sample",
         {{10, 5, 2}, {20, 222, 7}},
         {{10, 5, 2}, {20, 222, 7}, {4999, 205, 0}}},
        {"a reset record", {{300, 255, 0}}, {{0, 206, 0}, {4999, 205, 0}}},
        {"events of unused pins and main 254 change nothing", {{10, 240, 1}, {20, 254, 3}}, {}},
        {"no events, no entries", {}, {}},
        {"plain events wait for their frame's image",
         {{1000, kPin0, 1}, {1010, 9, 9}, {2000, kPin0, 0}},
         {{1000, 204, 0}, {1010, 9, 9}, {2000, 204, 0}, {4999, 205, 0}}},
    };
    for (const EntryCase& c : cases) {
        // Only pins 0 and 1 are used, with bit numbers 0 and 1, so events for any other pin number
        // change nothing.
        FakePinSource pins(3);
        pins.UsePin(0, 0);
        pins.UsePin(1, 1);
        C_BAM_Converter bam(1);
        // The 5000 fixes where the end record goes and the 100 is the frame length that decides
        // whether pin events share a record.
        const std::vector<S_McmdEntry> got = bam.ConvertEvents(&pins, 5000, c.events, 100);
        // The sizes are checked first so that the index loop never reads past either vector.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].position, c.want[i].position) << c.what << " #" << i;
            EXPECT_EQ(got[i].first, c.want[i].first) << c.what << " #" << i;
            EXPECT_EQ(got[i].second, c.want[i].second) << c.what << " #" << i;
        }
    }
}

// The second argument of UsePin is the pin's bit number across the groups: 10 = 8 + 2 is group 1,
// bit 2, and PinBit(5) reports it back.
TEST(BamConverter, ImagesFollowTheSubIndexBitsAndTheInitialLevels) {
    FakePinSource pins(3);
    pins.UsePin(0, 0);
    pins.UsePin(1, 1, true);  // starts high in all 8 image bytes
    pins.UsePin(5, 10);       // group 1, bit 2
    C_BAM_Converter bam(1);
    // Both events fall within 100 samples of sample 1000, so both go into the images of the first
    // record. Bit k of an event value sets the pin's bit in image byte k: 0x0F reaches bytes 0 to
    // 3 and 0x80 reaches only byte 7.
    bam.ConvertEvents(&pins, 5000, {{1000, kPin0, 0x0F}, {1010, 253 - 5, 0x80}}, 100);
    ASSERT_EQ(bam.Records().size(), 2u);
    const C_BAM_Converter::S_Record& r = bam.Records()[0];
    // Bits 0 and 1 are set because this record has data in both group 0 and group 1.
    EXPECT_EQ(r.mask, 0b11);
    for (int k = 0; k < 8; ++k) {
        // Worked through: byte 2 holds pin 0's bit and pin 1's initial high, 1 | 2 = 3, and byte 5
        // holds only pin 1's, 2.
        EXPECT_EQ(r.images[0][k], (k < 4 ? 1 : 0) | 2) << k;
        EXPECT_EQ(r.images[1][k], k == 7 ? 4 : 0) << k;
    }
    EXPECT_EQ(bam.PinBit(5), 10);
    // A pin never passed to UsePin has no bit and answers -1.
    EXPECT_EQ(bam.PinBit(2), -1);
    // Only the pins seen in events stay in the used masks.
    EXPECT_EQ(bam.UsedMask(0), 1);
    EXPECT_EQ(bam.UsedMask(1), 4);
}

// Positions must not decrease. The 1199 event after 1200 throws, and a second event at 1200 is
// accepted.
TEST(BamConverter, EventOrderIsChecked) {
    FakePinSource pins(3);
    pins.UsePin(0, 0);
    C_BAM_Converter bam(1);
    try {
        bam.ConvertEvents(&pins, 5000, {{1000, kPin0, 1}, {1200, kPin0, 0}, {1199, kPin0, 1}}, 100);
        // The call is reached only if ConvertEvents did not throw; otherwise the catch below
        // checks the exact message.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The order of event list is incorrect!");
    }
    EXPECT_NO_THROW(bam.ConvertEvents(&pins, 5000, {{1000, kPin0, 1}, {1200, kPin0, 0}, {1200, kPin0, 1}}, 100));
}

TEST(BamConverter, PinDataAfterA204ValueAreThatRecordsGroups) {
    FakePinSource pins(3);
    pins.UsePin(0, 0);
    C_BAM_Converter bam(1);
    const std::vector<S_McmdEntry> entries =
        bam.ConvertEvents(&pins, 5000, {{0, kPin0, 0xFF}, {100, kPin0, 0x00}}, 100);
    ASSERT_EQ(entries.size(), 3u);  // two 204 records in a row, then the end
    std::vector<uint8_t> out;
    // Record numbers start at 1, because number 0 writes only the value, as the second converter
    // shows.
    for (size_t i = 0; i < entries.size(); ++i) bam.WriteRecordToBuffer(EventValue(entries[i]), out, i + 1);
    // Each value goes out low byte first, so 204 in the high byte reads 0x00, 0xCC. The 10 matches
    // the ten bytes that follow it in each record.
    const std::vector<uint8_t> want = {
        0x00, 0xCC, 10, 0x01, 0x01, 1, 1, 1, 1, 1, 1, 1, 1,  // record 1: pin 0 high in all images
        0x00, 0xCC, 10, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0,  // record 2: pin 0 low again
        0x00, 0xCD,                                          // the end record's value alone
    };
    EXPECT_EQ(out, want);
    // Writing the end record with a nonzero number sets the flag.
    EXPECT_TRUE(bam.LastRecordWritten());

    // Record number 0 writes the value alone and leaves the flag.
    C_BAM_Converter other(1);
    other.ConvertEvents(&pins, 5000, {{0, kPin0, 0xFF}}, 100);
    std::vector<uint8_t> alone;
    // 0xCC00 is the value of a 204 entry, passed directly rather than through EventValue.
    other.WriteRecordToBuffer(0xCC00, alone, 0);
    EXPECT_EQ(alone, (std::vector<uint8_t>{0x00, 0xCC}));
    EXPECT_FALSE(other.LastRecordWritten());
}

TEST(MFPwmHandler, DutyPairs) {
    MFPwmHandler pwm;
    // The 255 and 254 events at the same position merge into one key-0 entry. Key 1's events keep
    // a running high value that each later event XORs against.
    const std::vector<S_McmdEntry> entries = pwm.ConvertEvents({
        {0, 255, 0x12},
        {0, 254, 0x34},    // key 0: both bytes
        {10, 251, 0x0F},   // key 1 high and the running high value
        {500, 247, 0x0C},  // 0x0C ^ 0x0F = 0x03
        {600, 247, 0x01},  // 0x01 ^ 0x03 = 0x02
        {700, 246, 0x05},  // low only: 0x05 ^ 0
        {800, 10, 3},
        {900, 300, 4},  // plain entries
    });
    // The eight events give seven entries because the two key-0 events form one.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].first, 0x34);
    EXPECT_EQ(entries[0].second, 0x12);
    EXPECT_EQ(entries[1].second, 0x0F);
    EXPECT_EQ(entries[1].first, 0);
    EXPECT_EQ(entries[2].position, 500u);
    EXPECT_EQ(entries[2].second, 0x03);
    EXPECT_EQ(entries[3].second, 0x02);
    EXPECT_EQ(entries[4].second, 0x05);
    EXPECT_EQ(entries[4].first, 0);
    EXPECT_EQ(entries[5].first, 10);
    EXPECT_EQ(entries[5].second, 3);
    // Main numbers above 255 keep only their low byte: 300 becomes 44.
    EXPECT_EQ(entries[6].first, 300 & 0xFF);

    // The mode expected for each of keys 0 to 7.
    const int32_t modes[] = {0, 1, 1, 1, 1, 2, 2, 2};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(pwm.GetMode(i), modes[i]) << i;
    int32_t both = -1, lowOnly = -1;
    // Lookup returns 1 for a known key and fills whichever out pointers are non-null. Key 99
    // returns 0 and leaves the value 7 untouched.
    EXPECT_EQ(pwm.Lookup(0, &both, &lowOnly), 1);
    EXPECT_EQ(both, 1);
    EXPECT_EQ(lowOnly, 0);
    EXPECT_EQ(pwm.Lookup(4, &both, nullptr), 1);
    EXPECT_EQ(both, 0);
    EXPECT_EQ(pwm.Lookup(4, nullptr, &lowOnly), 1);
    EXPECT_EQ(lowOnly, 1);
    both = 7;
    EXPECT_EQ(pwm.Lookup(99, &both, &lowOnly), 0);
    EXPECT_EQ(both, 7);
    // An empty event list converts to no entries, and nothing is thrown.
    EXPECT_TRUE(pwm.ConvertEvents({}).empty());
}

TEST(MFPwmHandler, ReservedNumbers) {
    // The messages must match byte for byte, including the number of tabs (ten for 249) and the
    // number closing each message.
    const std::string tail = "Currently it was not used. Please Check!(MFPwmHandler:";
    struct Case {
        int main;
        std::string text;
    };
    const Case cases[] = {
        {253, "Error converting MIPS-First PWM. 253 is a reserved number. \t" + tail + "86)"},
        {249, "Error converting MIPS-First PWM. 249 is a reserved number. \t\t\t\t\t\t\t\t\t\t" + tail + "108)"},
        {100, "Error converting MIPS-First PWM. 100 is a reserved number. \t" + tail + "153)"},
        {32, "Error converting MIPS-First PWM. 32 is a reserved number. \t" + tail + "153)"},
    };
    for (const Case& c : cases) {
        // Each reserved number gets a fresh handler so that no state from an earlier case is
        // carried over.
        MFPwmHandler pwm;
        try {
            pwm.ConvertEvents({{0, c.main, 0}});
            ADD_FAILURE() << c.main;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.text);
        }
    }
    MFPwmHandler pwm;
    // 31 and 256 sit just below 32 and just above 255, and both convert without throwing.
    EXPECT_NO_THROW(pwm.ConvertEvents({{0, 31, 0}, {0, 256, 0}}));
}

}  // namespace
