// C_CUTime: one calendar date and time with a ready-made display text "YYYY/MM/DD AM hh:mm".
#pragma once

#include "CUString.h"
#include "platform/FileTimes.h"

#include <cstdint>

class I_CUTime {
public:
    virtual std::uint16_t GetYear() const = 0;
    virtual std::uint16_t GetMonth() const = 0;
    virtual std::uint16_t GetDayOfWeek() const = 0;
    virtual std::uint16_t GetDay() const = 0;
    virtual std::uint16_t GetHour() const = 0;
    virtual std::uint16_t GetMinute() const = 0;
    virtual std::uint16_t GetSecond() const = 0;
    virtual std::uint16_t GetMilliseconds() const = 0;
    virtual const char* GetText() const = 0;
    virtual ~I_CUTime() = default;
};

class C_CUTime : public I_CUTime {
public:
    // All zeros, text "0000/00/00 AM 00:00".
    C_CUTime();

    std::uint16_t GetYear() const override { return time_.wYear; }
    std::uint16_t GetMonth() const override { return time_.wMonth; }
    std::uint16_t GetDayOfWeek() const override { return time_.wDayOfWeek; }
    std::uint16_t GetDay() const override { return time_.wDay; }
    std::uint16_t GetHour() const override { return time_.wHour; }
    std::uint16_t GetMinute() const override { return time_.wMinute; }
    std::uint16_t GetSecond() const override { return time_.wSecond; }
    std::uint16_t GetMilliseconds() const override { return time_.wMilliseconds; }
    const char* GetText() const override { return text_.c_str(); }

    // Copies the eight fields and rebuilds the text.
    void SetSystemTime(const platform::SYSTEMTIME& time);
    // The calendar fields of a file time, kept in UTC (no time-zone conversion). A file time beyond
    // the calendar's range leaves the value unchanged and answers false.
    bool SetFileTime(const platform::FILETIME& fileTime);
    // Rebuilds the text from the fields: "%04d/%02d/%02d %s %02d:%02d", PM from 12:00, the hour
    // less 12 from 13:00 (midnight "AM 00", noon "PM 12"); seconds are not shown.
    void UpdateText();

    const platform::SYSTEMTIME& GetSystemTime() const { return time_; }

private:
    platform::SYSTEMTIME time_;
    C_CUString text_;
};
