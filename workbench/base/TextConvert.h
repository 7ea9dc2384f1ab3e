// The workbench's two text conversions between its UTF-16 strings and UTF-8 bytes.
#pragma once

#include <QString>
#include <string>

// The text as UTF-8; empty when it holds a lone surrogate (it cannot be converted).
std::string Utf16ToUtf8(const QString& text);

// The UTF-8 bytes as text; empty when they are not valid UTF-8.
QString Utf8ToUtf16(const std::string& bytes);
