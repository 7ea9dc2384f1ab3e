/*
 * Keeps a SYSTEMTIME and rebuilds its display text each time the fields change, either directly or
 * from a converted file time.
 */
#include "CUTime.h"

C_CUTime::C_CUTime() { UpdateText(); }

void C_CUTime::SetSystemTime(const platform::SYSTEMTIME& time) {
    time_ = time;
    UpdateText();
}

bool C_CUTime::SetFileTime(const platform::FILETIME& fileTime) {
    platform::SYSTEMTIME st;
    if (!platform::FileTimeToSystemTime(fileTime, st)) return false;
    SetSystemTime(st);
    return true;
}

void C_CUTime::UpdateText() {
    // This is a 12-hour clock with a zero midnight: wHour 13 gives 01 PM, 12 gives 12 PM, 0 gives
    // 00 AM.
    const int hour = time_.wHour > 12 ? time_.wHour - 12 : time_.wHour;
    text_.Format("%04d/%02d/%02d %s %02d:%02d", time_.wYear, time_.wMonth, time_.wDay, time_.wHour > 11 ? "PM" : "AM",
                 hour, time_.wMinute);
}
