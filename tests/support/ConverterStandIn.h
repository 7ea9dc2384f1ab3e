// A delivery folder of a test's own for the build tool: the real Tonewright in its tool folder (a
// hard link, or a copy where none can be made), so it runs the converter of that folder; in the
// converter's place either the real one or a stand-in the test holds, which marks that it has been
// started on its job and then waits until it is stopped. A test that stops a build so stops it
// while a job is known to be converting, however loaded the machine is.
//
//   converter_stand_in::InstallTool(bin);                             // bin/Tool/Tonewright_V3/
//   converter_stand_in::UseRealConverter(bin);                        // bin/resforge: the real one
//   const std::string busy = converter_stand_in::HoldConverter(bin);  // the job started: busy exists
//   converter_stand_in::ScriptConverter(bin, "exit 0\n");             // any other stand-in
#pragma once

#include "test_support.h"

#include <filesystem>
#include <string>

namespace converter_stand_in {

inline void InstallTool(const std::filesystem::path& bin) {
    namespace fs = std::filesystem;
    const fs::path to = bin / "Tool/Tonewright_V3";
    fs::create_directories(to);
    const fs::path from = fs::path(testing_support::BinDir()) / "Tool/Tonewright_V3";
    for (const char* file : {"Tonewright", "Tarn.cfg"}) {
        std::error_code ec;
        fs::remove(to / file);
        fs::create_hard_link(from / file, to / file, ec);
        if (ec) fs::copy_file(from / file, to / file);
    }
}

inline void UseRealConverter(const std::filesystem::path& bin) {
    namespace fs = std::filesystem;
    fs::remove(bin / "resforge");
    fs::create_symlink(fs::path(testing_support::BinDir()) / "resforge", bin / "resforge");
}

// A shell script in the converter's place (`body` after "#!/bin/sh"); the real converter is
// `RealConverter()` to it.
inline void ScriptConverter(const std::filesystem::path& bin, const std::string& body) {
    namespace fs = std::filesystem;
    fs::remove(bin / "resforge");
    testing_support::WriteFileText((bin / "resforge").string(), "#!/bin/sh\n" + body);
    fs::permissions(bin / "resforge", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

inline std::string RealConverter() { return testing_support::BinDir() + "/resforge"; }

// The stand-in in the converter's place; answers the file it makes once it has been started.
inline std::string HoldConverter(const std::filesystem::path& bin) {
    namespace fs = std::filesystem;
    const fs::path busy = bin / "converter-busy";
    fs::remove(busy);
    ScriptConverter(bin, ": > '" + busy.string() + "'\nexec sleep 3600\n");
    return busy.string();
}

}  // namespace converter_stand_in
