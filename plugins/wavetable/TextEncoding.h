// Text encodings of the files the text editor opens and saves: detection of a byte buffer's kind,
// conversion to the editor's UTF-8 and back into the file's encoding, and the UTF-8/UTF-16
// conversions they use. Characters outside the 16-bit plane travel as surrogate pairs.
//
//   int mark = 0;
//   DetectTextEncoding(bytes, n, &mark);     // kTextUtf16Le, mark 2 for FF FE ...
//   TextEncodingReader reader;
//   std::string_view utf8 = reader.ConvertToUtf8(bytes, n);
//   TextEncodingWriter writer(file, reader.Kind());
//   writer.WriteInEncoding(utf8.data(), utf8.size());  // the mark first, then the text in the file's encoding
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace wavetable {

enum TextEncodingKind : int {
    kTextAnsi = 0,     // 8-bit text (UTF-8 on this system, passed on as it is)
    kTextUtf8 = 1,     // EF BB BF
    kTextUtf16Be = 2,  // FE FF
    kTextUtf16Le = 3,  // FF FE
    kTextUtf8NoMark = 4,
    kTextAscii = 5,
    kTextUtf16BeNoMark = 6,
    kTextUtf16LeNoMark = 7,
};

// The kind of a buffer and the length of its byte-order mark (0, 2 or 3). Tests in order: the
// UTF-16 and UTF-8 marks; UTF-16 LE without a mark (LooksLikeUtf16Le); the UTF-8 scan.
TextEncodingKind DetectTextEncoding(const uint8_t* data, size_t length, int* markLength);

// Our counterpart of the Windows test for unmarked UTF-16 LE: an even length, valid UTF-16 LE (no
// unpaired surrogate, no zero unit before the last), and at least half the units below U+0100.
bool LooksLikeUtf16Le(const uint8_t* data, size_t length);

// Converts loaded buffers to UTF-8; the kind is detected on the first conversion.
class TextEncodingReader {
public:
    // The UTF-8 text of the buffer: 8-bit kinds as they are (after a UTF-8 mark), UTF-16 kinds
    // converted. The view lives until the next call (or the buffer's end for the 8-bit kinds).
    std::string_view ConvertToUtf8(const uint8_t* data, size_t length);

    TextEncodingKind Kind() const { return kind_; }
    int MarkLength() const { return markLength_; }

private:
    TextEncodingKind kind_ = kTextAnsi;
    int markLength_ = 0;
    bool detected_ = false;
    std::string out_;
};

// Writes UTF-8 text into a file in a given kind; the mark (kinds 1-3) goes before the first text.
class TextEncodingWriter {
public:
    TextEncodingWriter(std::FILE* file, TextEncodingKind kind) : file_(file), kind_(kind) {}

    // False when a write fails or there is no file.
    bool WriteInEncoding(const char* utf8, size_t length);

private:
    std::FILE* file_;
    TextEncodingKind kind_;
    bool markPending_ = true;
};

// UTF-8 bytes to UTF-16: a zero byte ends the text; a continuation byte in lead position, a lead
// byte above F7 or a code point above U+10FFFF fails; a sequence cut short (by a byte that is no
// continuation byte, or by the end) is dropped and the interrupting byte read as a new lead.
// False on failure (out emptied).
bool Utf8ToUtf16(const char* bytes, size_t count, std::u16string* out);

// UTF-16 units to UTF-8: a zero unit ends the text; an unpaired surrogate fails.
bool Utf16ToUtf8(const char16_t* units, size_t count, std::string* out);

// The system's conversions of the workbench (empty on failure).
QString Utf8ToCString(const std::string& text);
std::string CStringToUtf8(const QString& text);

}  // namespace wavetable
