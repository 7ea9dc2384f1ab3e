// Readable failure messages for QString values: gtest prints them as quoted text. One definition for
// every test file (a folder's files share one program).
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
