#include "BuildEnd.h"

#include "IncrementalBuild.h"
#include "ToolBuild.h"
#include "common/TextFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Removes the log an earlier build left (a link at its name is removed, never what it points to);
// where its folder lets no name go, the file is emptied. False when there was none, or it stays.
bool RemoveEarlierLog(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (::unlink(path.c_str()) == 0) return true;
    if (!S_ISREG(info.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Whether anything is at the log's name (an earlier build's log that stays).
bool LogThere(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int CommitBuildFiles(S_RecordCommit* record, const std::string& journal, S_BuildLog log,
                     const std::function<void(const std::string&)>& say, int code) {
    const auto print = [&log, &say](const std::string& line) {
        say(line);
        log.lines += line + '\n';
    };
    const auto logGuard = [&log] {
        auto out = std::make_unique<platform::SafeReplace>(log.path, platform::E_AtLink::ReplaceLink);
        out->Write(log.lines.data(), log.lines.size());
        return out;
    };
    platform::CommitGroup::Result logKept;
    if (!log.path.empty() && log.refusal.empty()) logKept = record->group.Add(logGuard());
    record->group.Commit();
    bool logWritten = logKept.Committed();
    std::string logError = log.refusal.empty() ? logKept.Error() : log.refusal;
    // The build ended: the journal of what it made goes, with the record in place or not.
    if (record->record) ::unlink(journal.c_str());
    // Whether a log of this build is in place (its summary, if not a later warning).
    const bool ownLog = logWritten;
    if (record->record && !record->record.Committed()) {
        // Said after the summary, and the log written again to hold it too.
        print(RecordNotKeptWarning(record->record.Error()));
        if (logWritten) logWritten = logGuard()->Commit();
    }
    if (log.path.empty() || logWritten) return code;
    // The outputs are as the lines say, but the page reads the build's results from the log: a
    // build that could not leave one has not done all it was asked. Nor may the log of a build
    // before it stand for it: that one goes, or, where nothing in the folder can be changed, it is
    // said to be another build's.
    std::string said = logError.empty() ? "cannot write " + log.path : logError;
    if (!ownLog && log.refusal.empty()) {
        if (RemoveEarlierLog(log.path)) said += "; the log of an earlier build is removed";
        else if (LogThere(log.path))
            said += "; the log of an earlier build stays at " + EscapeControlCharacters(log.path) +
                    " and is not this build's";
    }
    print("Error: " + said);
    return code == kToolExitOk ? kToolExitFailed : code;
}
