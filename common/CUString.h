// C_CUString: the library's byte string (UTF-8 here), passed around by every part of the
// utility library and the converter. A null character pointer always counts as "".
#pragma once

#include <cstdarg>
#include <string>

class C_CUString : public std::string {
public:
    C_CUString() = default;
    C_CUString(const std::string& s) : std::string(s) {}
    C_CUString(std::string&& s) : std::string(std::move(s)) {}
    C_CUString(const char* text) : std::string(text ? text : "") {}
    C_CUString(const char* text, size_t n) : std::string(text ? std::string(text, n) : std::string()) {}
    C_CUString(const C_CUString&) = default;
    C_CUString(C_CUString&&) = default;
    C_CUString& operator=(const C_CUString&) = default;
    C_CUString& operator=(C_CUString&&) = default;
    C_CUString& operator=(const char* text) {
        Assign(text);
        return *this;
    }
    C_CUString& operator=(const std::string& s) {
        std::string::operator=(s);
        return *this;
    }
    virtual ~C_CUString() = default;

    // Replaces the text; null gives "".
    void Assign(const char* text) { std::string::assign(text ? text : ""); }
    void AssignString(const C_CUString& other) { std::string::assign(other); }
    // Exact, case-sensitive comparison with a character text.
    bool IsEqual(const char* text) const { return compare(text ? text : "") == 0; }

    // Removes leading/trailing characters found in the set; a text made only of them becomes "".
    void TrimLeftChars(const char* set);
    void TrimLeft() { TrimLeftChars(" \t\n"); }
    void TrimRightChars(const char* set);
    void TrimRight() { TrimRightChars(" \t\n"); }

    // printf-style formatting; the whole text is built, whatever its length.
    C_CUString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    C_CUString& FormatV(const char* format, va_list args);

    // Upper-cases ASCII letters (multibyte UTF-8 sequences are left as they are).
    void MakeUpper();
    // Loads a string resource of the library's module; 1 and the text on success. With no
    // module returns 0 and leaves the text unchanged; a missing resource gives "" and 0.
    int LoadString(unsigned int id);

    // The whole text when n exceeds the length, the first n characters when 0 < n <= length,
    // "" when n <= 0.
    C_CUString Left(int n) const;
    // From position to the end ("" when position is past the end).
    C_CUString MidToEnd(size_t position) const;
    // At most count characters from position.
    C_CUString Mid(size_t position, size_t count) const;

    static C_CUString Concat(const C_CUString& left, const C_CUString& right);
    static C_CUString ConcatText(const C_CUString& left, const char* text);
};

// printf-style formatting into a new std::string (two-pass, no length limit, thread-safe).
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringFormatV(const char* format, va_list args);
