// The main() of every folder's test program. ctest runs the program once per test file, with
// --test-file=NAME_test.cpp: only that file's cases run, in a process of their own, as when each
// file was a program of its own. Without it (or with an explicit --gtest_filter) gtest's own
// selection holds.
//
// Built with LeakSanitizer (AddressSanitizer brings it), the program looks for leaks once its
// cases have run and before the exit handlers: what the libraries tear down there (Qt's threads
// ending while the process exits) is no leak of the cases, and it is checked at a moment that does
// not depend on how far those threads have come. The check then does not run again at the exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TEST_LEAK_CHECK 1
#endif
#endif
#ifdef TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr char kFileOption[] = "--test-file=";

// Removes --test-file=NAME from the arguments and returns NAME (empty when absent).
std::string TakeFileOption(int& argc, char** argv) {
    std::string name;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], kFileOption, sizeof kFileOption - 1) == 0) {
            name = argv[i] + sizeof kFileOption - 1;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return name;
}

bool UserChoseFilter(int argc, char** argv) {
    if (std::getenv("GTEST_FILTER")) return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_filter", 14) == 0) return true;
    }
    return false;
}

// "Suite.Name:Suite.Other..." for every case written in the file named `name`; "-*" (nothing)
// when the file has none, since an empty filter would select every case.
std::string FilterForFile(const std::string& name) {
    std::string filter;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (std::filesystem::path(info.file()).filename() != name) continue;
            if (!filter.empty()) filter += ':';
            filter += std::string(info.test_suite_name()) + "." + info.name();
        }
    }
    return filter.empty() ? "-*" : filter;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = TakeFileOption(argc, argv);
    const bool userFilter = UserChoseFilter(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    if (!file.empty() && !userFilter) {
        const std::string filter = FilterForFile(file);
        if (filter == "-*") std::fprintf(stderr, "No test cases are written in %s.\n", file.c_str());
        GTEST_FLAG_SET(filter, filter);
    }
    const int result = RUN_ALL_TESTS();
#ifdef TEST_LEAK_CHECK
    __lsan_do_leak_check();  // a leak ends the program here with LeakSanitizer's exit code
#endif
    return result;
}
