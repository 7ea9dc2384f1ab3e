// A scratch copy of the parser's source tree with a private temporary folder ($TMPDIR points at it
// while a test runs, so the parser's "vps" files can be counted and tampered with), and dumps of
// what a parser gives.
#pragma once

#include "interfaces/QxParser.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class HdrscanTree : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        base_ = dir_.file("tree");
        fs::copy(testing_support::SourceDir() + "/tests/parsers/hdrscan/data/tree", base_, fs::copy_options::recursive);
        tmp_ = dir_.file("tmp");
        fs::create_directory(tmp_);
        const char* old = std::getenv("TMPDIR");
        hadTmp_ = old != nullptr;
        if (old) oldTmp_ = old;
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp_) setenv("TMPDIR", oldTmp_.c_str(), 1);
        else unsetenv("TMPDIR");
    }

    std::string Base(const std::string& name = {}) const { return name.empty() ? base_ : base_ + "/" + name; }
    // The parser's temporary files in the private folder (in the process's folder of copies there).
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp_))
            if (!entry.is_directory()) names.push_back(entry.path().string());
        return names;
    }
    // Everything in the private folder, folders included.
    std::vector<std::string> TempEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp_))
            names.push_back(entry.path().string());
        return names;
    }
    std::string Golden(const std::string& name) const {
        return testing_support::ReadFileText(testing_support::SourceDir() + "/tests/parsers/hdrscan/data/" + name);
    }

    testing_support::TempDir dir_;
    std::string base_, tmp_;

private:
    bool hadTmp_ = false;
    std::string oldTmp_;
};

// One line per symbol: kind, source line, name, text (line ends written as "\n").
inline std::string DumpSymbols(I_SymbolList* list) {
    std::string out;
    if (!list) return "(null)\n";
    for (I_SymbolInfo* s = list->First(); s; s = list->Next()) {
        std::string text;
        for (const char* p = s->GetText(); *p; ++p) {
            if (*p == '\r') text += "\\r";
            else if (*p == '\n') text += "\\n";
            else text += *p;
        }
        out +=
            std::to_string(s->GetKind()) + " " + std::to_string(s->GetValue()) + " " + s->GetName() + " " + text + "\n";
    }
    return out;
}
