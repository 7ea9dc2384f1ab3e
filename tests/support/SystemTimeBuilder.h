// A calendar time for tests, field by field.
#pragma once

#include <cstdint>

#include "platform/FileTimes.h"

namespace testing_support {

// Each field is cast to 16 bits as given, with no range check, so a negative value wraps modulo
// 65536. The defaults make SystemTime(y, mo, d) midnight with zero milliseconds.
inline platform::SYSTEMTIME SystemTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    platform::SYSTEMTIME st;
    st.wYear = static_cast<std::uint16_t>(y);
    st.wMonth = static_cast<std::uint16_t>(mo);
    st.wDay = static_cast<std::uint16_t>(d);
    st.wHour = static_cast<std::uint16_t>(h);
    st.wMinute = static_cast<std::uint16_t>(mi);
    st.wSecond = static_cast<std::uint16_t>(s);
    st.wMilliseconds = static_cast<std::uint16_t>(ms);
    return st;
}

}  // namespace testing_support
