/*
 * Tests the platform layer that loads shared objects, looks up their exports and maps code
 * addresses back to the module that holds them. A name given with .dll, or with no extension, is
 * rewritten to .so before loading, and a bare name is looked for only in the folder passed in.
 * Loading the same object twice gives the same handle, and each load needs its own FreeModule.
 * Failures fill a LoadError with a platform code and the loader's text. The plugin's own exports
 * are its only defined dynamic symbols, and nm checks this.
 */
#include "platform/DynamicLoader.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The plugin is built under the build folder's tests/plugins, next to the other test outputs.
std::string PluginDir() { return std::string(TEST_BUILD_DIR) + "/tests/plugins/"; }
std::string PluginPath() { return PluginDir() + "test_plugin.so"; }

int LocalFunction() { return 1; }

}  // namespace

// The program's own module has to match three ways: ProgramModule, the module that holds a
// function of this file, and CurrentModule called from here. A null address gives a null handle,
// and a null handle gives an empty name.
TEST(Module, TheProgramKnowsItsOwnPath) {
    platform::ModuleHandle program = platform::ProgramModule();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(platform::ModuleFileName(program), fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(platform::ModuleFromAddress(reinterpret_cast<const void*>(&LocalFunction)), program);
    EXPECT_EQ(platform::CurrentModule(), program);
    EXPECT_EQ(platform::ModuleFromAddress(nullptr), nullptr);
    EXPECT_EQ(platform::ModuleFileName(nullptr), "");
}

// A .dll extension of any case becomes .so, a name with no extension gets .so added, and .so stays
// as it is. A dot in a folder name, as in /opt/a.b, is not taken for an extension.
TEST(DynamicLoader, SharedObjectNames) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/opt/a/Fmtquery.dll", "/opt/a/Fmtquery.so"},
        {"/opt/a/Fmtquery.DLL", "/opt/a/Fmtquery.so"},
        {"/opt/a/Fmtquery", "/opt/a/Fmtquery.so"},
        {"/opt/a/Fmtquery.so", "/opt/a/Fmtquery.so"},
        {"Midisieve", "Midisieve.so"},
        {"/opt/a.b/Tool", "/opt/a.b/Tool.so"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::SharedObjectPath(c.in), c.out) << c.in;
}

TEST(DynamicLoader, LoadsCallsAndFreesASharedObject) {
    platform::LoadError error;
    // The .dll name loads because it is rewritten to test_plugin.so first, which the canonical
    // file name below confirms.
    platform::ModuleHandle module = platform::LoadModule(PluginDir() + "test_plugin.dll", &error);
    ASSERT_NE(module, nullptr) << error.text;
    EXPECT_EQ(platform::ModuleFileName(module), fs::canonical(PluginPath()).string());

    auto answer = reinterpret_cast<int (*)()>(platform::ModuleSymbol(module, "TestPluginAnswer", &error));
    ASSERT_NE(answer, nullptr) << error.text;
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(platform::ModuleFromAddress(reinterpret_cast<const void*>(answer)), module);

    // Code inside the object sees its own file, not the program's.
    auto name = reinterpret_cast<const char* (*)()>(platform::ModuleSymbol(module, "TestPluginName", &error));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name()), "test_plugin|" + fs::canonical(PluginPath()).string());

    // Loading an object that is already loaded returns the same handle. That is why two FreeModule
    // calls succeed and a third, with nothing left to free, returns false.
    EXPECT_EQ(platform::LoadModule(PluginPath(), &error), module);
    EXPECT_TRUE(platform::FreeModule(module));
    EXPECT_TRUE(platform::FreeModule(module));
    EXPECT_FALSE(platform::FreeModule(module));
}

TEST(DynamicLoader, ErrorsCarryTheCodeAndTheLoadersText) {
    testing_support::TempDir dir;
    platform::LoadError error;
    EXPECT_EQ(platform::LoadModule(dir.file("missing.dll"), &error), nullptr);
    // The loader's text names missing.so, the rewritten name, not the .dll that was asked for.
    EXPECT_EQ(error.code, platform::kErrorModNotFound);
    EXPECT_NE(error.text.find("missing.so"), std::string::npos) << error.text;

    testing_support::WriteFileText(dir.file("text.so"), "not an object file");
    EXPECT_EQ(platform::LoadModule(dir.file("text.so"), &error), nullptr);
    EXPECT_EQ(error.code, platform::kErrorBadExeFormat);
    EXPECT_FALSE(error.text.empty());

    platform::ModuleHandle module = platform::LoadModule(PluginPath(), &error);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(platform::ModuleSymbol(module, "NoSuchExport", &error), nullptr);
    EXPECT_EQ(error.code, platform::kErrorProcNotFound);
    EXPECT_NE(error.text.find("NoSuchExport"), std::string::npos) << error.text;
    // Hidden helpers are not reachable by name.
    EXPECT_EQ(platform::ModuleSymbol(module, "_Z33InternalHelperWithExternalLinkagei", &error), nullptr);
    platform::FreeModule(module);
}

TEST(DynamicLoader, ABareNameIsLookedForInTheGivenFolderOnly) {
    platform::LoadError error;
    platform::ModuleHandle module = platform::LoadModule("test_plugin", &error, PluginDir());
    ASSERT_NE(module, nullptr) << error.text;
    platform::FreeModule(module);
    // Without a folder, the current folder is meant, never the system's library path.
    EXPECT_EQ(platform::LoadModule("libc.so.6", &error), nullptr);
}

TEST(DynamicLoader, OnlyTheExportsAreDynamicSymbols) {
    if (!testing_support::HaveProgram("nm")) GTEST_SKIP() << "nm is not installed";
    auto result = testing_support::RunProgram("nm", {"-D", "--defined-only", PluginPath()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::set<std::string> symbols;
    std::istringstream lines(result.output);
    std::string line;
    // Each nm line reads as address, kind and name. Lines with fewer fields leave the name empty
    // and are skipped, so only defined symbol names are collected.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, kind, symbol;
        fields >> address >> kind >> symbol;
        if (!symbol.empty()) symbols.insert(symbol);
    }
    EXPECT_EQ(symbols, (std::set<std::string>{"TestPluginAnswer", "TestPluginName"})) << result.output;
}
