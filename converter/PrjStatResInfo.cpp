#include "PrjStatResInfo.h"

#include <cstring>

S_ConvertParams DefaultConvertParams() {
    S_ConvertParams params;
    std::memset(&params, 0, sizeof params);
    params.percentage = 100;
    params.bitRate = 1.0f;
    return params;
}

C_PrjStatResInfo::C_PrjStatResInfo(const char* name) : m_name(name), m_convertParams(DefaultConvertParams()) {}

void C_PrjStatResInfo::SetFormat(int format) {
    if (format != m_format) m_modified = 1;
    m_format = format;
}

void C_PrjStatResInfo::ClearEventsAndIndices() {
    m_events.ClearEvents();
    m_indices.clear();
}
