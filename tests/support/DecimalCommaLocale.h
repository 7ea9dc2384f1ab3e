// Puts a German locale (decimal comma) in force for LC_NUMERIC while it lives, built with
// localedef into a scratch folder, and puts the previous locale back when it goes. Active() is
// false when this machine cannot build one (the test then skips).
//
//   testing_support::DecimalCommaLocale comma;
//   if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
//   ... std::strtod("2.5", nullptr) reads 2 here ...
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace testing_support {

class DecimalCommaLocale {
public:
    DecimalCommaLocale() : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
        if (!HaveProgram("localedef")) return;
        const std::string target = dir_.file("de_DE.UTF-8");
        RunProgram("/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", target});
        if (!std::filesystem::is_directory(target)) return;
        setenv("LOCPATH", dir_.path().c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~DecimalCommaLocale() {
        std::setlocale(LC_NUMERIC, previous_.c_str());
        unsetenv("LOCPATH");
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool Active() const { return active_; }

private:
    TempDir dir_;
    std::string previous_;
    bool active_ = false;
};

}  // namespace testing_support
