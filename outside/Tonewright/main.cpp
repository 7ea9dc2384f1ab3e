// Tonewright: the build tool's stand-in (ToolBuild.h). Runs the `resforge` of the delivery
// folder, two folders above its own (bin/Tool/Tonewright_V3/Tonewright -> bin/resforge). The
// lines it prints are also left beside the tool project (BuildLogPath) once the build has ended,
// or with the line that says so when a signal stops it (StopLog.h).
#include "outside/resforge-feed/ConverterRunner.h"
#include "BuildEnd.h"
#include "BuildLock.h"
#include "BuildRecord.h"
#include "StopLog.h"
#include "ToolBuild.h"
#include "toolproject/ToolProject.h"
#include "common/TextFunctions.h"
#include "platform/SafeReplace.h"

#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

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
    S_RecordCommit record;
    const int code = RunTonewright(options, delivery, print, &record);
    stopLog.Drop();
    return CommitBuildFiles(&record, JournalPath(options.project), {logPath, logRefusal, std::move(lines)}, say, code);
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
