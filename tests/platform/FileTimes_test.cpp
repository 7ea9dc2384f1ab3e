/*
 * Tests conversion between FILETIME ticks, which count 100 ns from the start of 1601, and
 * SYSTEMTIME calendar records, in both directions. It also covers Unix timespecs and reading a
 * file's times and length by path. Tick counts of 2^63 or more are refused, and calendar fields
 * outside their ranges are refused, leaving the output record as it was. Folders, missing files
 * and an empty path have no times and a length of -1, and a FIFO is measured without blocking.
 */
#include "platform/FileTimes.h"

#include "SystemTimeBuilder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using platform::FILETIME;
using platform::SYSTEMTIME;
using testing_support::SystemTime;

// Each case checks every field of the record, including the day of week, which counts from 0 for
// Sunday, so the Monday and Thursday cases expect 1 and 4.
TEST(FileTimes, KnownTicksGiveKnownDates) {
    struct Case {
        std::uint64_t ticks;
        int y, mo, d, dow, h, mi, s, ms;
    } cases[] = {
        {0, 1601, 1, 1, 1, 0, 0, 0, 0},                             // the epoch, a Monday
        {platform::kFileTimeUnixEpoch, 1970, 1, 1, 4, 0, 0, 0, 0},  // a Thursday
        {platform::kFileTimeUnixEpoch + 17095972200000000ULL, 2024, 3, 5, 2, 0, 7, 0, 0},
        {platform::kFileTimeUnixEpoch + 9518687990000000ULL + 1230000, 2000, 2, 29, 2, 23, 59, 59, 123},
        {(1ULL << 63) - 1, 30828, 9, 14, 4, 2, 48, 5, 477},  // the last valid value
    };
    for (const auto& c : cases) {
        SYSTEMTIME st;
        ASSERT_TRUE(platform::FileTimeToSystemTime(platform::FileTimeFromTicks(c.ticks), st)) << c.ticks;
        EXPECT_EQ(st.wYear, c.y) << c.ticks;
        EXPECT_EQ(st.wMonth, c.mo) << c.ticks;
        EXPECT_EQ(st.wDay, c.d) << c.ticks;
        EXPECT_EQ(st.wDayOfWeek, c.dow) << c.ticks;
        EXPECT_EQ(st.wHour, c.h) << c.ticks;
        EXPECT_EQ(st.wMinute, c.mi) << c.ticks;
        EXPECT_EQ(st.wSecond, c.s) << c.ticks;
        EXPECT_EQ(st.wMilliseconds, c.ms) << c.ticks;
    }
}

TEST(FileTimes, TicksAtOrAbove2Pow63AreRefusedAndLeaveTheRecord) {
    SYSTEMTIME st = SystemTime(1999, 1, 2);
    // On refusal nothing is written, so the year set beforehand survives.
    EXPECT_FALSE(platform::FileTimeToSystemTime(platform::FileTimeFromTicks(1ULL << 63), st));
    EXPECT_EQ(st.wYear, 1999);
}

// These dates cover the first supported year, a century year that is not a leap year, a leap day
// at the end of its last millisecond, and the day after which the round trip has to carry over
// correctly.
TEST(FileTimes, CalendarRoundTrip) {
    const SYSTEMTIME dates[] = {SystemTime(1601, 1, 1), SystemTime(1900, 3, 1, 12),
                                SystemTime(2000, 2, 29, 23, 59, 59, 999), SystemTime(2024, 12, 31, 1, 2, 3, 4),
                                SystemTime(2100, 2, 28)};
    for (const SYSTEMTIME& in : dates) {
        FILETIME ft;
        ASSERT_TRUE(platform::SystemTimeToFileTime(in, ft)) << in.wYear;
        SYSTEMTIME out;
        ASSERT_TRUE(platform::FileTimeToSystemTime(ft, out));
        EXPECT_EQ(out.wYear, in.wYear);
        EXPECT_EQ(out.wMonth, in.wMonth);
        EXPECT_EQ(out.wDay, in.wDay);
        EXPECT_EQ(out.wHour, in.wHour);
        EXPECT_EQ(out.wMinute, in.wMinute);
        EXPECT_EQ(out.wSecond, in.wSecond);
        EXPECT_EQ(out.wMilliseconds, in.wMilliseconds);
    }
}

// Each record breaks one rule. In order: a year before 1601, February 29 in a year that is not a
// leap year (1900 is divisible by 100 but not by 400), months 13 and 0, day 31 of a 30-day month,
// day 0, hour 24, minute 60, second 60 and millisecond 1000.
TEST(FileTimes, OutOfRangeFieldsAreRefused) {
    const SYSTEMTIME bad[] = {SystemTime(1600, 12, 31),
                              SystemTime(1900, 2, 29),
                              SystemTime(2023, 2, 29),
                              SystemTime(2024, 13, 1),
                              SystemTime(2024, 0, 1),
                              SystemTime(2024, 4, 31),
                              SystemTime(2024, 1, 0),
                              SystemTime(2024, 1, 1, 24),
                              SystemTime(2024, 1, 1, 0, 60),
                              SystemTime(2024, 1, 1, 0, 0, 60),
                              SystemTime(2024, 1, 1, 0, 0, 0, 1000)};
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft;
        EXPECT_FALSE(platform::SystemTimeToFileTime(st, ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
}

TEST(FileTimes, TimespecConversion) {
    EXPECT_EQ(platform::FileTimeTicks(platform::FileTimeFromTimespec({0, 0})), platform::kFileTimeUnixEpoch);
    // Worked example: 1 s is 10,000,000 ticks and 999 ns is 9 ticks of 100 ns, with the remaining
    // 99 ns dropped. That gives 10000009 ticks after the Unix epoch.
    EXPECT_EQ(platform::FileTimeTicks(platform::FileTimeFromTimespec({1, 999})),
              platform::kFileTimeUnixEpoch + 10000009);
}

TEST(FileTimes, ReadsTheTimesAndLengthOfAFile) {
    testing_support::TempDir dir;
    const std::string path = dir.file("a.bin");
    testing_support::WriteFileText(path, "hello");
    // utimensat can set only the access and modification times. The creation time is whatever the
    // file got, so the check below only requires it to be after the Unix epoch.
    const struct timespec times[2] = {{1000, 0}, {1709597220, 500000000}};  // access, modification
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    FILETIME c, a, w;
    ASSERT_TRUE(platform::ReadFileTimes(path, &c, &a, &w));
    EXPECT_EQ(platform::FileTimeTicks(a), platform::kFileTimeUnixEpoch + 1000ULL * 10000000);
    // 1709597220.5 s times 10,000,000 ticks per second gives 17095972205000000, so the half second
    // survives the conversion.
    EXPECT_EQ(platform::FileTimeTicks(w), platform::kFileTimeUnixEpoch + 17095972205000000ULL);
    EXPECT_GT(platform::FileTimeTicks(c), platform::kFileTimeUnixEpoch);
    EXPECT_EQ(platform::ReadFileLength(path), 5);
}

TEST(FileTimes, FoldersAndMissingFilesHaveNoTimesOrLength) {
    testing_support::TempDir dir;
    FILETIME w;
    // Only the write time is asked for, so the null pointers passed for the other two times are
    // accepted.
    for (const std::string& path : {dir.path().string(), dir.file("missing"), std::string()}) {
        EXPECT_FALSE(platform::ReadFileTimes(path, nullptr, nullptr, &w)) << path;
        EXPECT_EQ(platform::ReadFileLength(path), -1) << path;
    }
}

// Opening a FIFO for reading would wait for a writer. A length of 0 coming back shows the query
// does not open it that way.
TEST(FileTimes, AFifoDoesNotBlockAQuery) {
    testing_support::TempDir dir;
    const std::string path = dir.file("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(platform::ReadFileLength(path), 0);
}
