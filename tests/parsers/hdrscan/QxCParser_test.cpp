// The parser object and its file parsers on a small source tree, with libmcpp preprocessing for
// real: registration and path resolution, the preprocessed text a host reads, the symbols of a
// parse, caching, and every error text.
#include "HdrscanFixture.h"
#include "QxCParser.h"
#include "VParser.h"
#include "common/CUStringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using testing_support::WriteFileText;

namespace {

C_CUStringList& Fill(C_CUStringList& list, std::initializer_list<const char*> texts) {
    list.RemoveAll();
    for (const char* text : texts) list.Add(text);
    return list;
}

bool Contains(const std::vector<std::string>& v, const std::string& text) {
    return std::find(v.begin(), v.end(), text) != v.end();
}

// A parser object whose file-parser creation or registration can be made to fail.
class C_SeamParser : public C_QxCParser {
public:
    using C_QxCParser::C_QxCParser;
    bool failCreate = false;
    bool dropRegistration = false;

protected:
    I_VParser* CreateFileParser() override { return failCreate ? nullptr : C_QxCParser::CreateFileParser(); }
    void Register(const std::string& path, I_VParser* parser) override {
        if (dropRegistration) parser->Release();
        else C_QxCParser::Register(path, parser);
    }
};

class QxCParser : public HdrscanTree {
protected:
    void SetUp() override {
        HdrscanTree::SetUp();
        parser_ = new C_SeamParser(&factory_);
        parser_->SetBaseFolder(Base().c_str());
        C_CUStringList folders;
        parser_->SetIncludeFolders(&Fill(folders, {"sub\\inc", "missing"}));
    }
    void TearDown() override {
        if (parser_) parser_->Release();
        HdrscanTree::TearDown();
    }
    C_VParser* File(const std::string& path) { return static_cast<C_VParser*>(parser_->FileParser(path)); }

    C_ParserFactory factory_;
    C_SeamParser* parser_ = nullptr;
};

}  // namespace

TEST_F(QxCParser, PreprocessedTextOfTheTree) {
    const std::string main = Base("main.c");
    ASSERT_EQ(parser_->AddFile(main.c_str()), 1);
    const char* text = nullptr;
    ASSERT_EQ(parser_->GetPreprocessedText(main.c_str(), &text), 1) << parser_->GetLastError();
    EXPECT_EQ(text, Golden("main_text.golden"));
    const std::string out(text);
    EXPECT_EQ(out.find("#line"), std::string::npos);
    EXPECT_EQ(out.rfind("#include \"inc1.h\"", 0), 0u);  // an include on line 1 comes back as itself
    EXPECT_NE(out.find("#define TWICE(x) \\\n    ((x) * \\\n     2)\n"), std::string::npos);
    EXPECT_EQ(out.find("HIDDEN"), std::string::npos);

    // Folders go to the preprocessor with "/" only; a missing one is left out.
    const std::vector<std::string>& args = File(main)->LastArguments();
    EXPECT_TRUE(Contains(args, "-I" + Base() + "/sub/inc"));
    EXPECT_TRUE(Contains(args, "-I" + Base()));
    for (const std::string& arg : args) EXPECT_EQ(arg.find("missing"), std::string::npos) << arg;
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[0], "");
    EXPECT_EQ(args[1], "-z");
    EXPECT_EQ(args[2], "-C");
    EXPECT_EQ(args.back(), File(main)->TempPath());
}

TEST_F(QxCParser, SymbolsOfTheTree) {
    const std::string main = Base("main.c");
    ASSERT_EQ(parser_->AddFile(main.c_str()), 1);
    I_SymbolList* symbols = parser_->Parse(main.c_str());
    EXPECT_EQ(DumpSymbols(symbols), Golden("main_symbols.golden"));
    EXPECT_STREQ(parser_->GetLastError(), "");
    const std::vector<std::string>& args = File(main)->LastArguments();
    EXPECT_EQ(args[2].rfind("-D", 0) == 0 || args[2].rfind("-I", 0) == 0, true) << "no mode option in a parse";
}
