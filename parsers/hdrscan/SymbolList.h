// C_SymbolInfo and C_SymbolList: the names a parse of the C declaration grammar found, with the
// lines of the grammar elements that made them, handed to hosts as I_SymbolInfo / I_SymbolList.
#pragma once

#include "interfaces/QxParser.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// Slots of a symbol's line numbers (1-based lines of the preprocessed text, 0 when not set):
// elements 0 to 4 of the production that made it, then the end line of a prototype.
inline constexpr int kSymbolElementLines = 5;
inline constexpr int kSymbolEndLine = 5;

class C_SymbolInfo : public I_SymbolInfo {
public:
    C_SymbolInfo(std::string name, int kind) : name(std::move(name)), kind(kind) {}
    virtual ~C_SymbolInfo() = default;

    const char* GetName() override { return name.c_str(); }
    int GetKind() override { return kind; }
    const char* GetText() override { return text.c_str(); }
    int GetValue() override { return value; }

    std::string name;
    int kind;
    std::string text;
    int value = -1;
    std::array<int, kSymbolElementLines + 1> lines{};
};

class C_SymbolList : public I_SymbolList {
public:
    C_SymbolList() = default;
    C_SymbolList(const C_SymbolList&) = delete;
    C_SymbolList& operator=(const C_SymbolList&) = delete;
    virtual ~C_SymbolList() = default;

    I_SymbolInfo* First() override;
    I_SymbolInfo* Next() override;
    I_SymbolInfo* Find(const char* name) override;
    int Count() override { return static_cast<int>(symbols_.size()); }
    int Add(C_SymbolInfo* symbol) override;

    // The symbol at an index (0-based), or null.
    C_SymbolInfo* At(size_t index) { return index < symbols_.size() ? symbols_[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<C_SymbolInfo>> symbols_;
    // Index of the symbol the cursor stands on; -1 before the first.
    long cursor_ = -1;
};
