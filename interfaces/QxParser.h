// The C source parser (hdrscan.so) as its hosts see it: the symbols declared by a C file, read
// through a symbol list that the parser owns. Virtual slot orders are part of these interfaces:
// keep them.
//
//   I_SymbolList* symbols = parser->Parse("/src/app/main.c");
//   for (I_SymbolInfo* s = symbols ? symbols->First() : nullptr; s; s = symbols->Next())
//       printf("%d %d %s: %s\n", s->GetKind(), s->GetValue(), s->GetName(), s->GetText());
#pragma once

class C_SymbolInfo;

// Kinds of a declared name.
inline constexpr int kSymbolFunctionDeclaration = 0;  // a prototype
inline constexpr int kSymbolFunctionDefinition = 1;   // a function with its body
inline constexpr int kSymbolDeclaration = 2;          // a variable or anything without parentheses

// One declared name. Only its list deletes it: there is no destructor slot.
class I_SymbolInfo {
public:
    virtual const char* GetName() = 0;
    virtual int GetKind() = 0;
    // The declaration's text: whole lines of the preprocessed file, trimmed.
    virtual const char* GetText() = 0;
    // The declaration's line in the source file before preprocessing, -1 when unknown.
    virtual int GetValue() = 0;

protected:
    ~I_SymbolInfo() = default;
};

// The symbols of one parse in the order the parser found them, with a cursor. The list belongs
// to the parser that returned it: there is no release operation.
class I_SymbolList {
public:
    // The first symbol (the cursor moves onto it), or null when there is none.
    virtual I_SymbolInfo* First() = 0;
    // The symbol after the cursor, or null once the cursor is at or reaches the end.
    virtual I_SymbolInfo* Next() = 0;
    // The first symbol whose name equals the text byte for byte, or null (also for null).
    virtual I_SymbolInfo* Find(const char* name) = 0;
    virtual int Count() = 0;
    // Appends a symbol; the list takes ownership. Returns 1 (0 for null).
    virtual int Add(C_SymbolInfo* symbol) = 0;

protected:
    ~I_SymbolList() = default;
};
