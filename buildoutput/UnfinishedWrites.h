// The sweep of unfinished writes: what a writer stopped before its rename left beside the files of
// a build (platform::SafeReplace's temporary names, TempNamePrefix and the letters). Only a regular
// file of this user whose name carries the writers' mark and names one of the given files goes: a
// user's hidden file named after an output (".Audio_B.p16.backup") never does, nor another user's
// file, a link or a folder of such a name.
//
//   SweepUnfinishedWrites(folder, {"Audio_B.p16", "AudioRes.build.log"},
//                         [&](const std::string& path, const std::string& name) { ...said... });
#pragma once

#include <functional>
#include <set>
#include <string>

namespace buildoutput {

// Removes from `folder` the unfinished writes of the files named `names` (file names, no folder);
// `removed` gets the path of each one removed and the name it was written for.
void SweepUnfinishedWrites(const std::string& folder, const std::set<std::string>& names,
                           const std::function<void(const std::string& path, const std::string& name)>& removed);

}  // namespace buildoutput
