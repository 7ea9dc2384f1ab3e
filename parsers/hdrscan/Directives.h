// The one reading of "which lines of a C text are directives" that the marking of a text's
// directives (PreprocessedText.h) and the walk over its includes (LongLines.h) share: the C rules
// of comments, literals and continued lines, as the preprocessor applies them.
//
//   for (const S_Directive& d : FindDirectives(text))
//       if (d.name == "include") Follow(d.Operand(text));
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The UTF-8 byte-order mark some editors write at a file's start; compilers read past it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// 3 when the text starts with the byte-order mark, 0 otherwise.
size_t ByteOrderMarkLength(std::string_view text);

// One directive of a text: a '#' (or its digraph "%:") that is the first thing on a logical line
// (blanks and comments before it allowed), up to that logical line's end.
struct S_Directive {
    size_t begin;    // start of the directive's first physical line
    size_t end;      // after its line end (or the end of the text)
    size_t nameEnd;  // after its name (where the operand starts, blanks before it)
    std::string name;
    // How many parentheses of the text before it are open: a directive inside a call's arguments
    // (a macro's arguments are not read for directives by the preprocessor) has more than 0.
    int openParentheses = 0;

    // The operand: the logical line after the name, joined lines without their backslash and line
    // end, leading blanks and the line end dropped.
    std::string Operand(std::string_view text) const;
};

// The directives of a text, in order. A byte-order mark at its start is read past. A backslash
// before a line end joins the lines; a comment stands for a blank (a "/*" comment may run over line
// ends, so a line starting inside one starts no directive, and a directive's comment may carry it
// over several lines). Blanks and comments may stand between the '#' and the name.
std::vector<S_Directive> FindDirectives(std::string_view text);
