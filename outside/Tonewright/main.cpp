// Tonewright: the build tool's stand-in (ToolBuild.h). Runs the `resforge` of the delivery
// folder, two folders above its own (bin/Tool/Tonewright_V3/Tonewright -> bin/resforge). The
// lines it prints are also left beside the tool project (BuildLogPath) once the build has ended,
// or with the line that says so when a signal stops it (StopLog.h).
#include "outside/resforge-feed/ConverterRunner.h"
#include "BuildLock.h"
#include "BuildRecord.h"
#include "IncrementalBuild.h"
#include "StopLog.h"
#include "ToolBuild.h"
#include "toolproject/ToolProject.h"
#include "common/TextFunctions.h"
#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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

int Build(const std::vector<std::string>& args, const std::string& delivery) {
    const auto say = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    S_ToolArgs options;
    std::string error;
    // The tool project's absolute path, made once: a build whose folder goes away under it (an
    // unmount, the folder removed) never asks for its current folder again.
    if (!ParseToolArgs(args, &options, &error) || !AbsoluteToolProject(&options, &error))
        return RefuseToolArgs(error, say);
    // The log is named as the command line names the tool project (as its messages say it).
    std::string logPath;
    std::error_code ec;
    if (std::filesystem::is_regular_file(options.project, ec)) logPath = BuildLogPath(options.given);
    // One build of a project folder at a time, whoever starts it: a second one is refused before it
    // reads or writes anything there (the log, record and journal are the running build's); one
    // that cannot hold the lock does not run unlocked.
    C_BuildLock lock;
    std::string holder, lockProblem;
    const C_BuildLock::E_Take taken =
        logPath.empty()
            ? C_BuildLock::E_Take::Taken
            : lock.Take(std::filesystem::path(options.project).parent_path().string(), &holder, &lockProblem);
    if (taken == C_BuildLock::E_Take::Held) {
        std::printf("Error: another build of this folder is running (%s): this build is not started\n",
                    EscapeControlCharacters(holder).c_str());
        return kToolExitFailed;
    }
    if (taken == C_BuildLock::E_Take::Refused) {
        std::printf("Error: cannot lock this folder for the build: %s: this build is not started\n",
                    EscapeControlCharacters(lockProblem).c_str());
        return kToolExitFailed;
    }
    // A device, a FIFO or a socket at the log's name is left as it is: the build goes on without a
    // log and fails at its end, saying why.
    const std::string logRefusal =
        logPath.empty() ? "" : platform::ReplaceRefusal(logPath, platform::E_AtLink::ReplaceLink);
    // A build stopped by a signal leaves the lines it printed, and that it was stopped, as its log.
    C_StopLog stopLog(logRefusal.empty() ? logPath : "");
    // A stop leaves no lock file in the folder either.
    C_StopLog::RemoveOnStop(lock.Path());
    std::string lines;
    const auto print = [&lines, &stopLog, &say](const std::string& line) {
        say(line);
        lines += line + '\n';
        stopLog.Add(line);
    };
    // The build record and the build log go in place together, after one wait for the disk.
    platform::CommitGroup commits;
    const int code = RunTonewright(options, delivery, print, &commits);
    stopLog.Drop();
    const bool recordPending = commits.Size() > 0;
    const auto logGuard = [&] {
        auto log = std::make_unique<platform::SafeReplace>(logPath, platform::E_AtLink::ReplaceLink);
        log->Write(lines.data(), lines.size());
        return log;
    };
    std::string logError = logRefusal;
    bool logWritten = !logPath.empty() && logRefusal.empty() && commits.Add(logGuard(), &logError);
    const std::vector<std::string> outcome = commits.Commit();
    if (logWritten && !outcome.back().empty()) {
        logWritten = false;
        logError = outcome.back();
    }
    // The build ended: the journal of what it made goes, with the record in place or not (as
    // RecordNotKeptWarning says, the next Build then converts everything).
    if (recordPending) ::unlink(JournalPath(options.project).c_str());
    // Whether a log of this build is in place (its summary, if not a later warning).
    const bool ownLog = logWritten;
    if (recordPending && !outcome.front().empty()) {
        // Said after the summary, and the log written again to hold it too.
        print(RecordNotKeptWarning(outcome.front()));
        if (logWritten) logWritten = logGuard()->Commit();
    }
    if (!logPath.empty() && !logWritten) {
        // The outputs are as the lines say, but the page reads the build's results from the log: a
        // build that could not leave one has not done all it was asked. Nor may the log of a build
        // before it stand for it: that one goes, or, where nothing in the folder can be changed,
        // it is said to be another build's.
        std::string said = logError.empty() ? "cannot write " + logPath : logError;
        if (!ownLog && logRefusal.empty()) {
            if (RemoveEarlierLog(logPath)) said += "; the log of an earlier build is removed";
            else if (LogThere(logPath))
                said += "; the log of an earlier build stays at " + EscapeControlCharacters(logPath) +
                        " and is not this build's";
        }
        print("Error: " + said);
        return code == kToolExitOk ? kToolExitFailed : code;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const std::string delivery = std::filesystem::path(ProgramFolder()).parent_path().parent_path().string();
        return Build(args, delivery);
    } catch (const std::exception& error) {
        // Whatever a build meets (a file system that goes away under it, a file it cannot read) it
        // says and ends with, never a signal.
        std::printf("Error: the build stopped: %s\n", EscapeControlCharacters(error.what()).c_str());
        std::fflush(stdout);
        return kToolExitFailed;
    }
}
