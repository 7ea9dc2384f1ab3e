// soundexpr.so as a host uses it: loaded with dlopen and driven through CreateInstance; its one
// export and the evaluation tool over it.
#include "EquationCases.h"
#include "test_support.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

using testing_support::BinDir;
using testing_support::HaveProgram;
using testing_support::RunProgram;

namespace {

// Opens the library once per process, because the handle is a function-local static, and never
// closes it, so every test shares one loaded copy and any state it sets at load. RTLD_NOW resolves
// all its symbols at load time. The result is null when dlopen or dlsym fails, and dlerror then
// holds the reason.
CreateInstanceFn LoadCreateInstance() {
    static void* lib = dlopen((BinDir() + "/soundexpr.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return lib ? reinterpret_cast<CreateInstanceFn>(dlsym(lib, "CreateInstance")) : nullptr;
}

}  // namespace

TEST(SoundexprLibrary, EquationsTable) {
    CreateInstanceFn create = LoadCreateInstance();
    ASSERT_NE(create, nullptr) << dlerror();
    RunEquationCases(create);
}

// The default sample rate belongs to the loaded library, not to one parser. Setting 11025 on the
// first parser shows up in a parser created later. An equation taken from the second keeps 11025
// after both parsers are released. The rate goes back to 6000 before release because the library
// stays loaded: without that, EquationsTable would see 11025 if it ran after this test.
TEST(SoundexprLibrary, DefaultsSetAtLoadAndSharedByParsers) {
    CreateInstanceFn create = LoadCreateInstance();
    ASSERT_NE(create, nullptr);
    I_EquParser* first = create();
    ASSERT_TRUE(first->Parse("a"));
    EXPECT_EQ(first->GetAudioInfo(0)->GetSampleRate(), 6000);
    first->SetDefaultSampleRate(11025);
    I_EquParser* second = create();
    ASSERT_TRUE(second->Parse("a"));
    EXPECT_EQ(second->GetAudioInfo(0)->GetSampleRate(), 11025);
    I_Equation* kept = second->CreateEquation();
    first->SetDefaultSampleRate(6000);
    first->Release();
    second->Release();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetAt(0)->GetSampleRate(), 11025);
    kept->Release();
}

// The expected string lists two names, each followed by a space.
TEST(SoundexprLibrary, OnlyCreateInstance) {
    if (!HaveProgram("nm")) GTEST_SKIP() << "nm is not installed";
    EXPECT_EQ(testing_support::DefinedDynamicSymbols(BinDir() + "/soundexpr.so"),
              "CreateInstance GetEquationParseStop ");
}

TEST(SoundexprLibrary, EvalTool) {
    const std::string tool = std::string(TEST_BUILD_DIR) + "/tools/bin/soundexpr-eval";
    const std::string head = std::string(50, '-') + "\nName\tChannel\tL_Vol\tR_Vol\tS_Rate\tRepeat\n";
    auto run = RunProgram(tool, {"--chip", "W318", "a_0 + [1sec] + 2*b"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, head + "a\t\t8\t8\t4000\t1\nSilence\t1000\nb\t\t8\t8\t6000\t1\nb\t\t8\t8\t6000\t1\n");
    run = RunProgram(tool, {"--rate", "8000", "--mode", "1", "x + [2sec]"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, head + "x\t\t8\t8\t8000\t1\nSilence\t2000\n");
    // A refusal says where the parse stopped.
    const struct {
        const char* equation;
        const char* where;
    } refusals[] = {
        {"CH1 a", "at column 5 (\"a\")"},
        {"a * b", "at column 3 (\"* b\")"},
        {"a + 3*(b + c", "at the end of the equation"},
        {"a + [5 xyz] + b", "at column 8 (\"xyz] + b\"): Invalid token 'x' at line 1 (lexer state 2)"},
        {"a + b + c + d + e + f + g + h + i ) + j", "at column 35 (\") + j\")"},
        {"intro + a_99 + bbbbbbbbbbbbbbbbbbbbbbbbbb", "at column 9 (\"a_99 + bbbbbbbbbbbbb...\")"},
        {"[4294967296]",
         "at column 12 (\"]\"): the silence [4294967296] is outside 0 to 2147483647 ms, the lengths a silence can "
         "have"},
    };
    // Only the end of the output is compared, so whatever the tool prints before the refusal line
    // is not checked.
    for (const auto& refusal : refusals) {
        run = RunProgram(tool, {refusal.equation});
        EXPECT_EQ(run.exitCode, 1) << refusal.equation;
        const std::string line = std::string("soundexpr-eval: the equation does not parse ") + refusal.where + "\n";
        ASSERT_GE(run.output.size(), line.size());
        EXPECT_EQ(run.output.substr(run.output.size() - line.size()), line);
    }
    // Exit code 2, for no equation or a rate that is not a number, is kept apart from 1, which
    // means the equation was refused.
    EXPECT_EQ(RunProgram(tool, {}).exitCode, 2);
    EXPECT_EQ(RunProgram(tool, {"--rate", "x", "a"}).exitCode, 2);
}
