// The C source parser (hdrscan.so) as its hosts see it: source files registered from disk or as
// text, preprocessed in memory, and the symbols each declares, read through a symbol list that the
// parser owns. Virtual slot orders are part of these interfaces: keep them. Texts are UTF-8;
// every int result is 1 for success and 0 for failure.
//
//   auto create = reinterpret_cast<CreateParserFn>(dlsym(lib, "CreateParser"));
//   I_QxParser* parser = nullptr;
//   create(&parser);
//   parser->SetBaseFolder("/src/app");
//   parser->AddFile("/src/app/main.c");
//   I_SymbolList* symbols = parser->Parse("/src/app/main.c");
//   for (I_SymbolInfo* s = symbols ? symbols->First() : nullptr; s; s = symbols->Next())
//       printf("%d %d %s: %s\n", s->GetKind(), s->GetValue(), s->GetName(), s->GetText());
#pragma once

#include "common/CUStringList.h"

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

class I_QxParser {
public:
    // Deletes the parser with every registered file and its temporary file.
    virtual void Release() = 0;
    // The folder relative paths are resolved against; a relative folder is taken from the folder of
    // hdrscan.so. Always 1 (0 for null).
    virtual int SetBaseFolder(const char* folder) = 0;
    // Include folders of every file (relative ones against the base folder); 0 for null.
    virtual int SetIncludeFolders(I_CUStringList* folders) = 0;
    // Macro definitions of every file ("NAME" or "NAME=VALUE"); 0 for null.
    virtual int SetDefines(I_CUStringList* defines) = 0;
    // Registers an existing absolute path with a text held in memory (the file is not read).
    virtual int AddFileText(const char* path, const char* text) = 0;
    // Registers an existing absolute path with the text read from sourcePath.
    virtual int AddFile(const char* path, const char* sourcePath) = 0;
    virtual int AddFile(const char* path) = 0;
    // Include folders and definitions of one file, in addition to the parser's.
    virtual int SetFileIncludeFolders(const char* path, I_CUStringList* folders) = 0;
    virtual int SetFileDefines(const char* path, I_CUStringList* defines) = 0;
    // The file's preprocessed text with every "#define" and "#include" the preprocessor acted on
    // once, in its place, as the source writes it (continuation lines and comment included); valid
    // until the next call for that file. A path not registered is resolved and added. After 1, the
    // last error is the first error the preprocessor reported while still reading the text to its
    // end ("" when it reported none); after 0, why there is no text.
    virtual int GetPreprocessedText(const char* path, const char** out) = 0;
    // The symbols the file declares; a file the grammar rejects gives the symbols found before the
    // error (and GetLastError says so). Null when the file cannot be found or preprocessed.
    virtual I_SymbolList* Parse(const char* path) = 0;
    // Adds every registered path to the list, in byte-wise order.
    virtual int GetFileList(I_CUStringList* list) = 0;
    // The last error text; valid until it changes.
    virtual const char* GetLastError() = 0;

protected:
    ~I_QxParser() = default;
};

// The export of hdrscan.so: a new parser in *out (null when memory runs out); 1.
extern "C" {
typedef int (*CreateParserFn)(I_QxParser** out);
}
