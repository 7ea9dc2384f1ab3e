// The build tool's stand-in: builds a tool project (.twp) by queueing one converter job for its
// resources and running the delivery folder's `resforge` on it, several converters sharing the one
// queue, and reports in the line grammar the workbench's build runner reads ("Information:",
// "Warning:", "Error:", "Debug:"; "Information: (i/n) ..." for progress), in resource order
// whichever converter took a resource.
//
//   Tonewright -Hide -Build [-NewFormat] [-R] [-Converters=N] AudioRes.twp   (run in the tool project's folder)
//
// Exit code: 0 when every resource converted and nothing was missing, 1 otherwise, 2 for a bad
// command line or a tool project that cannot be read.
#pragma once

#include "BuildEnd.h"

#include <functional>
#include <string>
#include <vector>

struct S_ToolArgs {
    bool hide = false;
    bool build = false;
    bool newFormat = false;
    bool rebuild = false;  // -R: the converter rebuilds everything ("-ba")
    int converters = 0;    // -Converters=N (1 to kMaxConverters); 0 when not given
    std::string project;   // the .twp (made an absolute path by AbsoluteToolProject)
    std::string given;     // the .twp as the command line names it
};

constexpr int kToolExitOk = 0;
constexpr int kToolExitFailed = 1;
constexpr int kToolExitUsage = 2;

// Options start with "-" and compare without regard to case; anything else is the project (one).
bool ParseToolArgs(const std::vector<std::string>& args, S_ToolArgs* parsed, std::string* error);

// The usage error said, with the usage line: the exit code of a bad command line.
int RefuseToolArgs(const std::string& error, const std::function<void(const std::string&)>& print);
// The parsed tool project made an absolute path, once (a build whose folder goes away later then
// never needs its current folder); false with the reason when the current folder is gone already.
bool AbsoluteToolProject(S_ToolArgs* options, std::string* error);

// Runs the whole build of the parsed command line (ParseToolArgs, then AbsoluteToolProject); every
// output line goes to `print` without its line end. Given `recordCommit`, the build record is not
// put in place here but added to its group (its handle in `record`, false when nothing in the
// record changed), for the caller to commit together with files of its own (the build log) after
// one wait for the disk (CommitBuildFiles); a record that fails there is the caller's to say
// (RecordNotKeptWarning).
int RunTonewright(const S_ToolArgs& options, const std::string& deliveryFolder,
                  const std::function<void(const std::string&)>& print, S_RecordCommit* recordCommit = nullptr);
