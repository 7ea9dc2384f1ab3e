// Small text functions shared by the INI-based readers: lookup of a text in a string list,
// number parsing in decimal, hexadecimal ("0x1F", "1Fh") or binary ("101b") notation, and
// access to the fields of a text separated by "," or ";".
#pragma once

#include "CUString.h"

#include <cstddef>
#include <cstdint>
#include <string>

class I_CUStringList;
class C_CUStringList;

// Index of the first text of the list equal to the text without regard to case, or -1 when
// none matches or the list is null or empty. A null text counts as "".
int FindStringInList(const char* text, I_CUStringList* list);
bool IsStringInList(const char* text, I_CUStringList* list);

// Number parsing. The value is accumulated in 32 bits and wraps ("0xFFFFFFFF" gives -1,
// "4294967297" gives 1); no sign is accepted. Each attempt that gets past its prefix or
// suffix test sets the value to 0 and accumulates digits up to the first character it
// refuses, so a refused text still leaves behind what the last started attempt collected
// ("12x" leaves 12, "0x1g" leaves 1, "2b" leaves 0); an empty or null text leaves the value
// untouched.

// True when the whole text is a number, tried as decimal, then hexadecimal, then binary.
bool ParseNumber(const char* text, int& value);
// Digits 0-9 only, at least one.
bool ParseDecimalNumber(const char* text, int& value);
// "0x"/"0X" prefix or else "h"/"H" suffix around hexadecimal digits; no digits at all ("0x",
// "h") is the value 0.
bool ParseHexNumber(const char* text, int& value);
// "b"/"B" suffix after the digits 0 and 1; a lone "b" is the value 0.
bool ParseBinaryNumber(const char* text, int& value);
// A text ParseNumber takes whole, read without wrapping: its value in 64 bits, UINT64_MAX for
// anything larger, so that a reader can refuse what its field cannot hold. The value is only set
// when the whole text is a number.
bool ParseWideNumber(const char* text, uint64_t& value);

// The n-th field (from 1) of a text whose fields are separated by "," or ";", trimmed of
// blanks, tabs and newlines; n of 0 or less gives the whole text trimmed; a missing field or
// a null text gives "".
C_CUString GetListField(const char* text, int n);

// Walks the fields of one text ("," and ";" separate them; every field, an empty one too,
// counts). Asking for fields in ascending order walks the text once.
struct S_FieldTokenizer {
    S_FieldTokenizer() = default;
    explicit S_FieldTokenizer(const char* text) { SetText(text); }

    // Takes a new text (null counts as "") and starts again at field 1.
    void SetText(const char* text);
    // Field n (from 1) trimmed of blanks and tabs, "" beyond the last field; n of 0 or less
    // gives the whole text trimmed of blanks and tabs.
    C_CUString GetField(int n);

    std::string text;     // the text as set
    std::string work;     // the text with a blank before every separator and one at the end
    int nextField = 1;    // number of the field the position stands at
    size_t position = 0;  // offset in work where the next field starts
    std::string whole;    // the text for "whole text" answers

private:
    void Restart();
};

// Empties the list and adds fields 1, 2, ... of the text until a field comes out empty
// ("a, b ;c" gives "a", "b", "c"; "a,,b" gives only "a"). A null text or list changes nothing.
void SplitToStringList(const char* text, C_CUStringList* list);

// The text with its control characters (below 0x20, and 0x7F) shown as "\n", "\r" or "\xNN", except
// those in `keep`; for printing texts that came from files or other programs, so one message stays
// one line and no text can make the rest of it look like a line of its own.
std::string EscapeControlCharacters(const std::string& text, const char* keep = "");

// How many bytes of `text` from `at` on go into a piece of at most `max` bytes without cutting a
// UTF-8 character in two: all that is left when it fits, else `max` backed off to the start of the
// character it would split (`max` itself when no character starts there, as in bytes of no UTF-8).
size_t Utf8PieceLength(const std::string& text, size_t at, size_t max);

// A message of several lines (a message box's text, a reader's report) as one console line: each
// line end, with the blanks around it, becomes one space; other control characters are shown as
// EscapeControlCharacters shows them.
std::string MessageAsOneLine(const std::string& text);
