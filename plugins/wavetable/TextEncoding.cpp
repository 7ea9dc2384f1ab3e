/*
 * Detects the encoding of a loaded text buffer and converts between it and UTF-8.
 * DetectTextEncoding checks byte-order marks, then unmarked UTF-16 LE, then a UTF-8 scan.
 * TextEncodingReader detects once and keeps the kind, converting UTF-16 buffers into its own
 * string and passing 8-bit ones through as views. TextEncodingWriter writes the kind's mark before
 * its first text and turns UTF-8 back into UTF-16 when the kind needs it. The standalone
 * converters count in one pass and fill in a second.
 */
#include "TextEncoding.h"

#include "workbench/base/TextConvert.h"

#include <algorithm>
#include <vector>

namespace wavetable {

namespace {

bool IsContinuation(uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The detection scan: 0 invalid, 1 ASCII only, 2 valid multi-byte text (also when the buffer
// ends inside a sequence).
int ScanUtf8(const uint8_t* data, size_t length) {
    bool multiByte = false;
    for (size_t i = 0; i < length;) {
        const uint8_t lead = data[i];
        // A zero byte makes the scan fail, so DetectTextEncoding reports kTextAnsi.
        if (lead == 0) return 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t need = 0;
        // The mask tests refuse leads C0 and E0, so C0 80 returns 0.
        if (lead >= 0xC0 && lead <= 0xDF && (lead & 0x1F) != 0) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF && (lead & 0x0F) != 0) {
            need = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;  // characters outside the 16-bit plane
        } else {
            return 0;
        }
        // A sequence whose last byte lies past the end counts as valid multi-byte text without its
        // bytes being checked. For example, with length 5 and a three-continuation lead at 3, 3 +
        // 3 = 6 >= 5 gives 2.
        if (i + need >= length) return 2;  // cut off by the end of the buffer
        for (size_t k = 1; k <= need; ++k) {
            if (!IsContinuation(data[i + k])) return 0;
        }
        if (need == 3) {
            // The lead bits and the first continuation's bits are enough to range-check four-byte
            // sequences: F0 8F gives 0xF000, too small; F4 90 gives 0x110000, too large; F0 9F
            // gives 0x1F000, valid.
            const char32_t cp = (char32_t{lead & 0x07u} << 18) | (char32_t{data[i + 1] & 0x3Fu} << 12);
            if (cp < 0x10000 || cp > 0x10FFFF) return 0;
        }
        multiByte = true;
        i += need + 1;
    }
    return multiByte ? 2 : 1;
}

// One UTF-8 sequence at p: its byte count and code point; 0 when the lead byte is invalid, and
// the count with cp = -1 when the sequence is cut short (the count then stops before the
// interrupting byte).
size_t DecodeUtf8(const uint8_t* p, size_t n, char32_t* cp) {
    const uint8_t lead = p[0];
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    size_t need = 0;
    char32_t value = 0;
    if (lead >= 0xC0 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        need = 3;
        value = lead & 0x07;
    } else {
        return 0;
    }
    size_t k = 1;
    for (; k <= need; ++k) {
        // Running out of bytes or meeting a non-continuation byte stops at k, so the count covers
        // only the bytes consumed. E2 41 returns 1 and leaves 0x41 for the next decode.
        if (k >= n || !IsContinuation(p[k])) {
            *cp = static_cast<char32_t>(-1);
            return k;
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        value = (value << 6) | (p[k] & 0x3F);
    }
    *cp = value;
    return k;
}

void AppendUtf16(char32_t cp, std::u16string* out) {
    // Above the 16-bit plane the value becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
    // giving D83D and DE00.
    if (cp > 0xFFFF) {
        cp -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(cp));
    }
}

void AppendUtf8(char32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char16_t UnitAt(const uint8_t* p, bool bigEndian) {
    return bigEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>(p[0] | (p[1] << 8));
}

bool IsBigEndian(TextEncodingKind kind) { return kind == kTextUtf16Be || kind == kTextUtf16BeNoMark; }

bool IsUtf16(TextEncodingKind kind) {
    return kind == kTextUtf16Be || kind == kTextUtf16Le || kind == kTextUtf16BeNoMark || kind == kTextUtf16LeNoMark;
}

}  // namespace

bool LooksLikeUtf16Le(const uint8_t* data, size_t length) {
    // An odd byte count cannot be whole 16-bit units, and fewer than two bytes hold no unit at
    // all.
    if (length < 2 || length % 2 != 0) return false;
    const size_t units = length / 2;
    size_t low = 0;
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = UnitAt(data + 2 * i, false);
        // A zero unit is allowed only as the last unit.
        if (unit == 0 && i + 1 < units) return false;
        if (IsHighSurrogate(unit)) {
            if (i + 1 >= units || !IsLowSurrogate(UnitAt(data + 2 * (i + 1), false))) return false;
            // A valid pair is stepped over as a whole; it counts toward units but never toward
            // low.
            ++i;
            continue;
        }
        if (IsLowSurrogate(unit)) return false;
        if (unit < 0x100) ++low;
    }
    // At least half the units must be below U+0100, for example 2 of 4.
    return low * 2 >= units;
}

TextEncodingKind DetectTextEncoding(const uint8_t* data, size_t length, int* markLength) {
    int scratch = 0;
    // Points at a local when the caller passes no markLength, so mark can be written
    // unconditionally below.
    int& mark = markLength != nullptr ? *markLength : scratch;
    mark = 0;
    if (length >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        mark = 2;
        return kTextUtf16Be;
    }
    if (length >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        mark = 2;
        return kTextUtf16Le;
    }
    if (length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        mark = 3;
        return kTextUtf8;
    }
    // A nonzero first byte followed by zero, as 'A' looks in little-endian, is the quick check
    // before the full UTF-16 LE test.
    if (length >= 2 && data[0] != 0 && data[1] == 0 && LooksLikeUtf16Le(data, length)) return kTextUtf16LeNoMark;
    switch (ScanUtf8(data, length)) {
    case 1: return kTextAscii;
    case 2: return kTextUtf8NoMark;
    default: return kTextAnsi;
    }
}

std::string_view TextEncodingReader::ConvertToUtf8(const uint8_t* data, size_t length) {
    if (data == nullptr) length = 0;
    if (!detected_) {
        kind_ = DetectTextEncoding(data, length, &markLength_);
        detected_ = true;
    }
    // The mark is skipped, bounded by the buffer's length, so a buffer shorter than the mark gives
    // an empty result.
    const size_t skip = std::min(length, static_cast<size_t>(markLength_));
    if (!IsUtf16(kind_)) return std::string_view(reinterpret_cast<const char*>(data) + skip, length - skip);
    out_.clear();
    // Each two-byte unit becomes at most three UTF-8 bytes and each four-byte pair becomes four,
    // so length / 2 + length covers the output.
    out_.reserve(length / 2 + length + 1);
    const bool big = IsBigEndian(kind_);
    const size_t units = (length - skip) / 2;
    const uint8_t* p = data + skip;
    for (size_t i = 0; i < units; ++i) {
        char32_t unit = UnitAt(p + 2 * i, big);
        if (IsHighSurrogate(unit) && i + 1 < units) {
            const char32_t next = UnitAt(p + 2 * (i + 1), big);
            if (IsLowSurrogate(next)) {
                // D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        // An unpaired surrogate half is kept as a unit of its own, as the editor shows it.
        AppendUtf8(unit, &out_);
    }
    return out_;
}

bool TextEncodingWriter::WriteInEncoding(const char* utf8, size_t length) {
    if (file_ == nullptr) return false;
    // The mark is written once, on the first call, even for empty text; kinds without a mark write
    // nothing here.
    if (markPending_) {
        markPending_ = false;
        static const uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
        static const uint8_t kBeMark[] = {0xFE, 0xFF};
        static const uint8_t kLeMark[] = {0xFF, 0xFE};
        bool ok = true;
        if (kind_ == kTextUtf8) ok = std::fwrite(kUtf8Mark, 1, 3, file_) == 3;
        if (kind_ == kTextUtf16Be) ok = std::fwrite(kBeMark, 1, 2, file_) == 2;
        if (kind_ == kTextUtf16Le) ok = std::fwrite(kLeMark, 1, 2, file_) == 2;
        if (!ok) return false;
    }
    // The 8-bit kinds take the UTF-8 bytes unchanged.
    if (!IsUtf16(kind_)) return length == 0 || std::fwrite(utf8, 1, length, file_) == length;

    // Units go out in chunks, so the buffers stay near 64K units however long the text is.
    constexpr size_t kChunkUnits = 65536;
    const bool big = IsBigEndian(kind_);
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    std::u16string units;
    std::vector<uint8_t> bytes;
    auto flush = [&]() {
        bytes.clear();
        for (char16_t unit : units) {
            const uint8_t hi = static_cast<uint8_t>(unit >> 8), lo = static_cast<uint8_t>(unit);
            bytes.push_back(big ? hi : lo);
            bytes.push_back(big ? lo : hi);
        }
        units.clear();
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    };
    for (size_t i = 0; i < length;) {
        char32_t cp = 0;
        const size_t used = DecodeUtf8(p + i, length - i, &cp);
        if (used == 0 || cp == static_cast<char32_t>(-1) || cp > 0x10FFFF) {
            // For example, E9 61 is no complete sequence, so 0xE9 is written as U+00E9 and 0x61 is
            // read next.
            cp = p[i];  // not UTF-8: the byte as a Latin-1 character
            i += 1;
        } else {
            i += used;
        }
        AppendUtf16(cp, &units);
        // Checking after each character keeps a chunk at most 65536 units, even when a pair is
        // appended at 65534.
        if (units.size() >= kChunkUnits - 1 && !flush()) return false;
    }
    return flush();
}

bool Utf8ToUtf16(const char* bytes, size_t count, std::u16string* out) {
    if (out == nullptr) return false;
    out->clear();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes);
    // Count first, then fill.
    for (int pass = 0; pass < 2; ++pass) {
        size_t units = 0;
        for (size_t i = 0; i < count && p[i] != 0;) {
            // A continuation byte where a lead belongs fails the whole conversion, for example 80
            // at the start.
            if (IsContinuation(p[i])) {
                out->clear();
                return false;
            }
            char32_t cp = 0;
            const size_t used = DecodeUtf8(p + i, count - i, &cp);
            // DecodeUtf8 returns 0 for leads F8-FF, while F4 90 or leads F5-F7 can decode above
            // U+10FFFF.
            if (used == 0 || (cp != static_cast<char32_t>(-1) && cp > 0x10FFFF)) {
                out->clear();
                return false;
            }
            i += used;
            // The consumed bytes of a cut-short sequence are skipped and add no unit.
            if (cp == static_cast<char32_t>(-1)) continue;  // cut short: dropped
            units += cp > 0xFFFF ? 2 : 1;
            if (pass == 1) AppendUtf16(cp, out);
        }
        if (pass == 0) out->reserve(units);
    }
    return true;
}

bool Utf16ToUtf8(const char16_t* units, size_t count, std::string* out) {
    if (out == nullptr) return false;
    out->clear();
    for (int pass = 0; pass < 2; ++pass) {
        size_t bytes = 0;
        for (size_t i = 0; i < count && units[i] != 0; ++i) {
            char32_t cp = units[i];
            if (IsLowSurrogate(cp)) {
                out->clear();
                return false;
            }
            if (IsHighSurrogate(cp)) {
                if (i + 1 >= count || !IsLowSurrogate(units[i + 1])) {
                    out->clear();
                    return false;
                }
                // ++i consumes the low half, so the loop moves on past the pair.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
            }
            // UTF-8 length by code point: below 0x80 one byte, below 0x800 two, below 0x10000
            // three, else four.
            bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
            if (pass == 1) AppendUtf8(cp, out);
        }
        if (pass == 0) out->reserve(bytes);
    }
    return true;
}

QString Utf8ToCString(const std::string& text) { return ::Utf8ToUtf16(text); }

std::string CStringToUtf8(const QString& text) { return ::Utf16ToUtf8(text); }

}  // namespace wavetable
