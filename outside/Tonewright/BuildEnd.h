// The end of a build: the build record (waiting in a commit group, RunTonewright) and the build log
// (BuildLogPath: the lines the build printed) go in place together, after one wait for the disk,
// and what cannot be kept is said.
//
//   S_RecordCommit record;
//   int code = RunTonewright(options, delivery, print, &record);
//   return CommitBuildFiles(&record, JournalPath(options.project), {logPath, refusal, lines}, say, code);
#pragma once

#include "platform/SafeReplace.h"

#include <functional>
#include <string>

// Where a build leaves its record for the caller to commit with its log.
struct S_RecordCommit {
    platform::CommitGroup group;
    // Tests false when no record waits in the group (nothing in it changed, or it failed and was
    // said already).
    platform::CommitGroup::Result record;
};

struct S_BuildLog {
    std::string path;     // "" when the build leaves no log (it read no tool project)
    std::string refusal;  // why no file can take the log's name (platform::ReplaceRefusal), "" when one can
    std::string lines;    // what the build printed, each line with its line end
};

// Commits the record and the log together; then the record's journal (`journal`) goes, whether the
// record is in place or not (RecordNotKeptWarning: the next Build converts everything). A record
// that fails is warned of after the summary, and the log is written again to hold the warning too.
// A build that cannot leave its log has not done all it was asked (the resource page reads the
// results from the log): that is said as an error, with what became of an earlier build's log at
// the name (removed, where it can go; else said to be not this build's), and the build fails.
// Lines it adds go to `say` (and the log). Answers the build's exit code: `code`, or
// kToolExitFailed for an ended build (kToolExitOk) that left no log.
int CommitBuildFiles(S_RecordCommit* record, const std::string& journal, S_BuildLog log,
                     const std::function<void(const std::string&)>& say, int code);
