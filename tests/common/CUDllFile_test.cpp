/*
 * Checks the module-loading and file helpers on a POSIX system. It covers loading a module and
 * looking up its functions, and the message box each failure shows when asked to report. It also
 * tests the existence, length and time queries, both alone and through the external fileprops
 * module, and how a module's folder is cut from its path. Boxes are caught by a recorder rather
 * than shown, so each test reads shownBoxes and LastBox.
 */
#include "common/CUDllFile.h"
#include "platform/MessageBox.h"

#include "BoxRecorder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The test plugins are built under the build tree, not the source tree.
std::string PluginDir() { return std::string(TEST_BUILD_DIR) + "/tests/plugins/"; }

using testing_support::LastBox;

// The recorder captures every box the fixture's tests cause and answers each with IDOK.
class DllFunctions : public testing::Test {
    testing_support::BoxRecorder boxes_{platform::IDOK};
};

}  // namespace

TEST_F(DllFunctions, LoadFailureTexts) {
    testing_support::TempDir dir;
    const std::string missing = dir.file("Nothing.dll");
    // With the last argument 0 a failure is silent, and no box is recorded.
    EXPECT_EQ(LoadDllLibrary(missing.c_str(), nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(testing_support::shownBoxes.empty());

    EXPECT_EQ(LoadDllLibrary(missing.c_str(), nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(LastBox().caption, "Load Dll Library");
    // The message names the .so path although .dll was asked for, and the loader's own text
    // follows the code.
    const std::string head = "Load '" + dir.file("Nothing.so") + "' failed !\r\nError Code 126: ";
    EXPECT_EQ(LastBox().text.substr(0, head.size()), head) << LastBox().text;
    EXPECT_GT(LastBox().text.size(), head.size());  // the loader's own words follow

    testing_support::WriteFileText(dir.file("Broken.so"), "text, not an object");
    // This name has no suffix. The caption comes from the second argument when one is given, and
    // "Load Dll Library" is the default.
    LoadDllLibrary(dir.file("Broken").c_str(), "Fmtquery Reader", nullptr, 1);
    EXPECT_EQ(LastBox().caption, "Fmtquery Reader");
    EXPECT_NE(LastBox().text.find("failed !\r\nError Code 193: "), std::string::npos) << LastBox().text;
}

TEST_F(DllFunctions, ProcedureLookupAndItsFailureText) {
    const std::string path = PluginDir() + "test_plugin.dll";
    ModuleHandle module = LoadDllLibrary(path.c_str(), nullptr, nullptr, 1);
    ASSERT_NE(module, nullptr) << LastBox().text;
    // The address is cast to the plugin function's known signature before it is called.
    auto answer = reinterpret_cast<int (*)()>(GetDllProcAddress(module, "TestPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(testing_support::shownBoxes.empty());

    // A missing symbol gives null. Without the report flag no box is shown; with it, the box
    // quotes the canonical path of the loaded .so.
    EXPECT_EQ(GetDllProcAddress(module, "CreateInstance", nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(testing_support::shownBoxes.empty());
    EXPECT_EQ(GetDllProcAddress(module, "CreateInstance", nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(LastBox().caption, "Get Procedure Address");
    const std::string head = "Get 'CreateInstance()' address from '" +
                             fs::canonical(PluginDir() + "test_plugin.so").string() + "' failed !\r\nError Code 127: ";
    EXPECT_EQ(LastBox().text.substr(0, head.size()), head) << LastBox().text;
    EXPECT_NE(LastBox().text.find("CreateInstance", head.size()), std::string::npos) << LastBox().text;

    GetDllProcAddress(module, "Other", "Fileprops", nullptr, 1);
    EXPECT_EQ(LastBox().caption, "Fileprops");
    // A successful free answers 1.
    EXPECT_EQ(FreeDllLibrary(module), 1);
}

TEST_F(DllFunctions, ANullModuleIsNeverReported) {
    // A null module gives null and no box, even when reporting is asked for.
    EXPECT_EQ(GetDllProcAddress(nullptr, "Anything", nullptr, nullptr, 1), nullptr);
    EXPECT_TRUE(testing_support::shownBoxes.empty());
}

TEST(FileFunctions, ExistenceOfFilesAndFolders) {
    testing_support::TempDir dir;
    testing_support::WriteFileText(dir.file("f.txt"), "12345");
    struct Case {
        std::string path;
        int file, folder;
    } cases[] = {
        {"", 0, 0},
        {dir.file("f.txt"), 1, 0},
        {dir.path().string(), 0, 1},
        {dir.file("missing"), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(DirectoryExists(c.path), c.folder) << c.path;
    }
    // Both queries answer 0 to a null char pointer.
    EXPECT_EQ(FileExists(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(DirectoryExists(static_cast<const char*>(nullptr)), 0);
}

TEST(FileFunctions, LengthAndTimesWithoutTheOutsideComponent) {
    testing_support::TempDir dir;
    testing_support::WriteFileText(dir.file("f.txt"), "12345");
    // The 5-byte file reports 5, while a missing path and a folder both give -1.
    EXPECT_EQ(QueryFileLength(dir.file("f.txt").c_str()), 5);
    EXPECT_EQ(QueryFileLength(dir.file("missing").c_str()), -1);
    EXPECT_EQ(QueryFileLength(dir.path().c_str()), -1);

    FILETIME c, a, w;
    EXPECT_EQ(QueryFileTimes(dir.file("missing").c_str(), &c, &a, &w), 0);
    ASSERT_EQ(QueryFileTimes(dir.file("f.txt").c_str(), &c, &a, &w), 1);
    // FILETIME ticks are 100 ns, so the write time must lie within 2 s ahead of now (20000000
    // ticks) and 600 s behind it.
    const std::uint64_t now = platform::FileTimeTicks(platform::FileTimeFromTimespec({std::time(nullptr), 0}));
    const std::uint64_t written = platform::FileTimeTicks(w);
    EXPECT_LE(written, now + 20000000);
    EXPECT_GE(written + 600ULL * 10000000, now);
}

TEST(FileFunctions, TheOutsideComponentAnswersWhenPresent) {
    // The plugin answers fixed values for any path, so 4242 and 0x12345678 show the plugin
    // answered rather than the file system.
    C_FilepropsAccess with(PluginDir() + "fileprops");
    ASSERT_TRUE(with.IsLoaded());
    EXPECT_EQ(with.QueryFileLength("/anything"), 4242);
    FILETIME w;
    EXPECT_EQ(with.QueryFileTimes("/anything", nullptr, nullptr, &w), 1);
    EXPECT_EQ(w.dwLowDateTime, 0x12345678u);

    testing_support::TempDir empty;
    // In a folder with no plugin nothing is loaded, and the missing file still gives -1.
    C_FilepropsAccess without(empty.path().string());
    EXPECT_FALSE(without.IsLoaded());
    EXPECT_EQ(without.QueryFileLength(empty.file("none").c_str()), -1);
}

TEST(ModuleFolder, FromAModulePath) {
    struct Case {
        const char* path;
        int trailing;
        const char* out;
    } cases[] = {
        {"c:\\Tools\\conv.exe", 1, "c:\\Tools\\"},  // never upper-cased
        {"c:\\Tools\\conv.exe", 0, "c:\\Tools"},
        {"c:\\Tools\\conv.exe", 2, "c:\\Tools\\"},
        {"/opt/kit/bin/resforge", 1, "/opt/kit/bin/"},
        {"/opt/kit/bin/resforge", 0, "/opt/kit/bin"},
        {"/a/b:c/x.dat", 1, "/a/b:c/"},  // a colon in a folder is no drive
        {"ROM:\\bin\\x.dat", 0, "ROM:\\bin"},
        {"C:conv.exe", 0, "C:/"},  // no folder: the drive and a separator
        {"/resforge", 0, ""},
    };
    // With trailing 0 the last separator is dropped, while 1 and 2 keep it. A colon inside a
    // folder name is not taken as a drive.
    for (const auto& c : cases) EXPECT_EQ(FolderOfModulePath(c.path, c.trailing), c.out) << c.path << " " << c.trailing;
}

TEST(ModuleFolder, OfTheRunningProgram) {
    // The global is saved and restored so later tests see the same module.
    ModuleHandle previous = g_CULibModule;
    const std::string expected = fs::canonical("/proc/self/exe").parent_path().string();
    // With a null module, the folder is that of the running program, the same as for the program's
    // own module.
    g_CULibModule = nullptr;
    EXPECT_EQ(GetModuleFolder(1), expected + "/");
    g_CULibModule = platform::ProgramModule();
    EXPECT_EQ(GetModuleFolder(0), expected);
    g_CULibModule = previous;
}
