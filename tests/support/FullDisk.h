// A full disk for the programs a test runs, that needs no mount, no namespace and no root: the
// environment to run them with preloads a small library (FullDiskShim.cpp) that fails with
// ENOSPC every write making a regular file of `folder` longer than `bytes`.
//
//   const auto run = RunProgram(tool, args, folder, testing_support::FullDiskEnvironment(folder, 64 << 10));
//   const auto fat = RunProgram(tool, args, folder, testing_support::NoModesEnvironment(folder));
//
// A desktop check, which runs the workbench in its own process, has the same shim linked in
// (test_full_disk_linked) and sets FULL_DISK_FOLDER and FULL_DISK_BYTES around the step it fills.
#pragma once

#include "test_support.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// The preloaded library, behind the sanitizer's runtime when this test program runs with it.
inline std::string FullDiskPreload() {
    std::string preload = HelperProgram("full_disk.so");
    // A program built with AddressSanitizer wants its runtime first among the preloaded libraries:
    // the one this test program runs with is theirs too.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find("/libasan.so", slash) != std::string::npos) {
            preload = line.substr(slash) + ":" + preload;
            break;
        }
    }
    return "LD_PRELOAD=" + preload;
}

// The library sees the files by their real paths.
inline std::vector<std::string> FullDiskEnvironment(const std::string& folder, uint64_t bytes) {
    return {FullDiskPreload(), "FULL_DISK_FOLDER=" + std::filesystem::weakly_canonical(folder).string(),
            "FULL_DISK_BYTES=" + std::to_string(bytes)};
}

// A folder whose files keep no modes, as on FAT: fchmod of its files fails with ENOSYS.
inline std::vector<std::string> NoModesEnvironment(const std::string& folder) {
    return {FullDiskPreload(), "NO_MODES_FOLDER=" + std::filesystem::weakly_canonical(folder).string()};
}

}  // namespace testing_support
