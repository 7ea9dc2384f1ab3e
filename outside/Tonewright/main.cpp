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

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string delivery = std::filesystem::path(ProgramFolder()).parent_path().parent_path().string();
    S_ToolArgs options;
    std::string error;
    std::string logPath;
    if (ParseToolArgs(args, &options, &error)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(options.project, ec)) logPath = BuildLogPath(options.project);
    }
    // One build of an output folder at a time: a second one is refused before it reads or writes
    // anything there (the log, record and journal are the running build's).
    C_BuildLock lock;
    std::string holder, lockProblem;
    const C_BuildLock::E_Take taken =
        logPath.empty() ? C_BuildLock::E_Take::Taken
                        : lock.Take(std::filesystem::absolute(logPath).lexically_normal().parent_path().string(),
                                    &holder, &lockProblem);
    if (taken == C_BuildLock::E_Take::Held) {
        std::printf("Error: another build of this folder is running (%s): this build is not started\n",
                    EscapeControlCharacters(holder).c_str());
        return kToolExitFailed;
    }
    // A device, a FIFO or a socket at the log's name is left as it is: the build goes on without a
    // log and fails at its end, saying why.
    const std::string logRefusal =
        logPath.empty() ? "" : platform::ReplaceRefusal(logPath, platform::E_AtLink::ReplaceLink);
    // A build stopped by a signal leaves the lines it printed, and that it was stopped, as its log.
    C_StopLog stopLog(logRefusal.empty() ? logPath : "");
    std::string lines;
    const auto print = [&lines, &stopLog](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        lines += line + '\n';
        stopLog.Add(line);
    };
    if (!lockProblem.empty()) print("Debug: " + EscapeControlCharacters(lockProblem));
    // The build record and the build log go in place together, after one wait for the disk.
    platform::CommitGroup commits;
    const int code = RunTonewright(args, delivery, print, &commits);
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
    if (recordPending)
        ::unlink(JournalPath(std::filesystem::absolute(options.project).lexically_normal().string()).c_str());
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
        // before it stand for it: that one goes.
        std::string said = logError.empty() ? "cannot write " + logPath : logError;
        if (!ownLog && logRefusal.empty() && RemoveEarlierLog(logPath))
            said += "; the log of an earlier build is removed";
        print("Error: " + said);
        return code == kToolExitOk ? kToolExitFailed : code;
    }
    return code;
}
