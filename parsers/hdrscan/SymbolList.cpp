/*
 * Owns its symbols in the order Add received them; First and Next walk them with a cursor, and
 * Find returns the first one whose name matches.
 */
#include "SymbolList.h"

I_SymbolInfo* C_SymbolList::First() {
    cursor_ = 0;
    return At(0);
}

I_SymbolInfo* C_SymbolList::Next() {
    const long count = static_cast<long>(symbols_.size());
    // Past the end the cursor stays at the count, so later calls keep returning null.
    if (cursor_ + 1 >= count) {
        cursor_ = count;
        return nullptr;
    }
    return At(static_cast<size_t>(++cursor_));
}

I_SymbolInfo* C_SymbolList::Find(const char* name) {
    if (!name) return nullptr;
    for (const auto& symbol : symbols_)
        if (symbol->name == name) return symbol.get();
    return nullptr;
}

int C_SymbolList::Add(C_SymbolInfo* symbol) {
    if (!symbol) return 0;
    std::unique_ptr<C_SymbolInfo> owned(symbol);
    symbols_.push_back(std::move(owned));
    return 1;
}
