/*
 * Checks C_CUTime, which holds a calendar value set from a system time or a file time and renders
 * it as "YYYY/MM/DD AM|PM hh:mm" on a 12-hour clock. File times are checked under a foreign time
 * zone to show they are read as UTC.
 */
#include "common/CUTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "SystemTimeBuilder.h"

using testing_support::SystemTime;

namespace {

// Runs the test body in a time zone far from UTC, then restores the previous one.
class ForeignTimeZone {
public:
    // The old TZ value is saved only if one was set, so the destructor can tell restoring from
    // removing; tzset makes the C time functions see the new zone.
    ForeignTimeZone() {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("TZ", "Asia/Tokyo", 1);
        ::tzset();
    }
    // tzset runs again so the restored zone takes effect for later tests.
    ~ForeignTimeZone() {
        if (had_) ::setenv("TZ", old_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace

TEST(CUTime, ANewValueIsZero) {
    C_CUTime t;
    EXPECT_STREQ(t.GetText(), "0000/00/00 AM 00:00");
    EXPECT_EQ(t.GetYear(), 0);
    EXPECT_EQ(t.GetMilliseconds(), 0);
}

// Hour 0 shows as AM 00, not 12, hour 12 as PM 12 and hour 13 as PM 01, while GetHour still
// returns the 24-hour value.
TEST(CUTime, DisplayText) {
    struct Case {
        int h, mi;
        const char* text;
    } cases[] = {
        {0, 7, "2024/03/05 AM 00:07"},  {11, 59, "2024/03/05 AM 11:59"}, {12, 30, "2024/03/05 PM 12:30"},
        {13, 5, "2024/03/05 PM 01:05"}, {23, 59, "2024/03/05 PM 11:59"},
    };
    for (const auto& c : cases) {
        C_CUTime t;
        t.SetSystemTime(SystemTime(2024, 3, 5, c.h, c.mi, 45));
        EXPECT_STREQ(t.GetText(), c.text);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetSecond(), 45);
    }
}

// Ticks count 100-nanosecond steps since 1601, so tick 0 is 1601/01/01; the day of the week counts
// from Sunday as 0, making a Tuesday 2.
TEST(CUTime, FileTimesStayInUtcWhateverTheLocalZone) {
    ForeignTimeZone zone;
    struct Case {
        std::uint64_t ticks;
        const char* text;
        int dayOfWeek;
    } cases[] = {
        {platform::kFileTimeUnixEpoch + 17095972200000000ULL, "2024/03/05 AM 00:07", 2},  // 2024-03-05 00:07 UTC
        {platform::kFileTimeUnixEpoch + 17096831999990000ULL, "2024/03/05 PM 11:59", 2},  // 2024-03-05 23:59:59.999
        {0, "1601/01/01 AM 00:00", 1},
    };
    for (const auto& c : cases) {
        C_CUTime t;
        EXPECT_TRUE(t.SetFileTime(platform::FileTimeFromTicks(c.ticks)));
        EXPECT_STREQ(t.GetText(), c.text) << c.ticks;
        EXPECT_EQ(t.GetDayOfWeek(), c.dayOfWeek) << c.ticks;
    }
}

// An all-ones tick count lies past the calendar, so SetFileTime returns false and the earlier
// value stays.
TEST(CUTime, AFileTimeBeyondTheCalendarLeavesTheValue) {
    C_CUTime t;
    t.SetSystemTime(SystemTime(2020, 1, 2, 3, 4));
    EXPECT_FALSE(t.SetFileTime(platform::FileTimeFromTicks(~0ULL)));
    EXPECT_STREQ(t.GetText(), "2020/01/02 AM 03:04");
}

TEST(CUTime, ReachedThroughTheInterface) {
    C_CUTime* t = new C_CUTime;
    t->SetSystemTime(SystemTime(1999, 12, 31, 18, 0));
    I_CUTime* i = t;
    EXPECT_EQ(i->GetMonth(), 12);
    EXPECT_STREQ(i->GetText(), "1999/12/31 PM 06:00");
    // Deleting through the I_CUTime pointer relies on the interface allowing destruction through
    // it.
    delete i;
}
