// Line operations on preprocessed C text: finding its line end, cutting it into lines, mapping a
// line back to the source file through the preprocessor's "#line" lines, and giving each symbol of
// a parse its text and source line. The line filter of the preprocessed text uses them as well.
#pragma once

#include <string>
#include <vector>

class C_SymbolList;

// The text's line end: the first CR or LF, with the next character when that is the other one
// (CR LF or LF CR). "" when the text has neither (or is null).
std::string DetectLineEnd(const char* text);

// The text cut after every occurrence of its line end, each line keeping its line end; a rest
// after the last one is the last line. Without a line end the whole text is one line; an empty or
// null text gives no lines.
std::vector<std::string> SplitLines(const char* text);

// The source line of line k (1-based) of a preprocessed text: from the nearest line j <= k that
// begins with "#line" and is longer than five characters, N + (k - j - 1) where N is the number
// after "#line". -1 when no such line exists.
int MapToSourceLine(const std::vector<std::string>& lines, int k);
// MapToSourceLine of every line in one pass: element k - 1 is the source line of line k.
std::vector<int> MapAllToSourceLines(const std::vector<std::string>& lines);

// Lines first to last (1-based, line ends included) joined into out and trimmed of white space at
// both ends. A line outside the text fails the join and leaves what was joined before it.
bool JoinLines(int first, int last, const std::vector<std::string>& lines, std::string& out);

// Gives every symbol of the list its text (from its name's line to the ";" of a prototype, to the
// ")" of a definition's parameter list, or its own line) and its source line. A null list or an
// empty text changes nothing.
void FillSymbolTexts(const char* text, C_SymbolList* list);
