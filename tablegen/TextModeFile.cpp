/*
 * Builds a file's text in memory, storing each line feed as CR LF, then writes it whole through a
 * replace that commits only once every write has succeeded.
 */
#include "tablegen/TextModeFile.h"

#include <cstdarg>

#include "common/CUString.h"
#include "platform/SafeReplace.h"

void C_TextModeFile::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    Put(text);
}

void C_TextModeFile::Put(const std::string& text) {
    for (char c : text) {
        // Only the LF is checked, so a "\r\n" already in the text becomes "\r\r\n".
        if (c == '\n') m_bytes += '\r';
        m_bytes += c;
    }
}

bool C_TextModeFile::Save(const std::string& path) const {
    platform::SafeReplace out(path);
    return out.Ok() && out.Write(m_bytes.data(), m_bytes.size()) && out.Commit();
}
