/*
 * Case-folds only ASCII 'A'..'Z' while walking both names byte by byte.
 */
#include "NameCompare.h"

namespace {

unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }

}  // namespace

int CompareNames(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++p, ++q) {
        int diff = Fold(*p) - Fold(*q);
        // Stops at the first differing folded byte or at a's end.
        if (diff != 0 || *p == 0) return diff;
    }
}
