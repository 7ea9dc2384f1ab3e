// The one name comparison of the project statistics: ASCII letters compare without regard to
// case, every other byte by its unsigned value (UTF-8 texts therefore keep code-point order).
// A null name counts as "".
#pragma once

// Negative, 0 or positive as a sorts before, equal to or after b.
int CompareNames(const char* a, const char* b);
inline bool NamesEqual(const char* a, const char* b) { return CompareNames(a, b) == 0; }
