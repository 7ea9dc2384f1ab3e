// A child program with its standard output and standard error joined on one pipe, read line by
// line, with no terminal or window of its own.
//
// The program is started from an argument vector (never through a shell), optionally in a working
// folder, with standard input at end-of-file and, by default, in a process group of its own so
// that everything it starts can be ended together. Output is cut into lines on the bytes: a run of
// CR and LF characters is one line end, empty lines are never returned, a last line without a line
// end comes out once at the end of the output, and the bytes of a line are kept whole (UTF-8 that
// spans two reads, NUL bytes) so the caller decodes complete lines.
//
//   platform::PipedProcess child;
//   std::string error, line;
//   if (!child.Start("/usr/bin/make", {"-C", folder}, {}, &error)) ...;
//   while (child.ReadLine(&line) == platform::PipedRead::Line) ...;
//   const platform::ProcessExit exit = child.Wait();
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// How a child ended.
struct ProcessExit {
    bool exited = false;  // a normal exit with exitCode
    int exitCode = 0;
    int signal = 0;  // the signal that ended it otherwise
    // The shell's single figure: the exit code, or 128 + the signal.
    int CombinedCode() const { return exited ? exitCode : 128 + signal; }
};

// Cuts bytes into lines by the rule "(.*)[\r\n]+", on however many pieces the bytes arrive in.
class LineCutter {
public:
    // Appends bytes read from the child.
    void Feed(const char* bytes, size_t count);
    // Takes the next complete line (without its line end); false when no line end is buffered.
    bool Next(std::string* line);
    // At the end of the output: takes what is left after the last line end; false when nothing is.
    bool Rest(std::string* line);
    // Bytes buffered but not yet returned as lines.
    const std::string& Pending() const { return m_pending; }
    void Clear() { m_pending.clear(); }

private:
    std::string m_pending;
};

// What a read of the child's output gave.
enum class PipedRead {
    Line,     // a line (or a chunk of bytes) was returned
    End,      // the child closed its output (or the pipe failed, or nothing was started)
    Timeout,  // the time ran out first; call again to go on
};

// How to start a child.
struct PipedProcessOptions {
    std::string workingFolder;          // empty: the caller's current folder
    std::vector<std::string> extraEnv;  // "NAME=value" entries added to (or replacing in) the environment
    bool ownProcessGroup = true;        // the child leads a new process group
};

class PipedProcess {
public:
    // Bytes asked of the pipe per read.
    static constexpr size_t kReadChunk = 1024;

    PipedProcess() = default;
    // Closes the pipe and collects the child when it has already ended; a child still running is
    // neither waited for nor ended (call Wait or Terminate first when that matters).
    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // Starts `program` with `args` (argv[1] on). A program name without '/' is looked up on PATH.
    // False when the pipe cannot be made, the folder cannot be entered or the program cannot be
    // run; `error` then says why. A running child of this object is closed first (see the
    // destructor).
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const PipedProcessOptions& options = {}, std::string* error = nullptr);

    // The next line of output, without its line end. Waits without limit when timeoutMs < 0.
    PipedRead ReadLine(std::string* line, int timeoutMs = -1);
    // The next bytes of output as they arrive (at most kReadChunk), bypassing the line cutting;
    // for callers that group the output themselves. Do not mix with ReadLine.
    PipedRead ReadChunk(std::string* bytes, int timeoutMs = -1);
    // Everything the child still writes, until it closes its output.
    std::string ReadAll();

    // Waits until the child has ended (without limit when timeoutMs < 0). False when it still runs
    // after the time, or when there is no child to wait for. The status is kept: later calls
    // answer it again.
    bool WaitFor(int timeoutMs, ProcessExit* exit);
    // Waits without limit; a default ProcessExit when nothing was started.
    ProcessExit Wait();

    // Sends `signal` to the child's process group (or to the child alone when it has none).
    // False when the child has already been collected or the signal cannot be sent.
    bool Terminate(int signal);

    // Closes the pipe and forgets the buffered text; the child is neither waited for nor ended.
    void Close();

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The read end of the pipe, for callers that poll several children; -1 once closed.
    int OutputFd() const { return m_fd; }

private:
    PipedRead Fill(int timeoutMs);

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_ownGroup = false;
    bool m_collected = false;
    ProcessExit m_exit;
    LineCutter m_cutter;
};

}  // namespace platform
