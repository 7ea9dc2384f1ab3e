// The build log of a build that is stopped: every line the tool prints is also written, as it is
// printed, to an unnamed file beside the log; when SIGINT, SIGTERM, SIGHUP or SIGPIPE stops the
// build, the handler adds the stopped line (StoppedLine, also on standard output) and puts that
// file in place of the log, so the log says what the stopped build did, never what the build
// before it did. A build that ends drops it (Drop) and puts its own log in place as before.
//
//   C_StopLog stopLog(BuildLogPath(twp));   // installs the handler; the queue's handler calls it last
//   print = [&](line) { ...; stopLog.Add(line); };
//   RunTonewright(...);
//   stopLog.Drop();                         // ended: what a signal does now no longer names this build
//
// Only what the system lets a signal handler do runs in the handler (write, fsync, linkat, rename):
// every name it uses is made when the log is set up, and the held lines are whole texts it reads
// through atomic pointers. Like the log itself, the file replaces a
// symbolic link found at the log's name, and keeps an earlier log's permission bits.
#pragma once

#include <string>

// StoppedLine is the line a stopped build ends with ("Warning: " and buildoutput::kStoppedText, the
// part readers look for, then "; 3 of 8 resources were converted before the stop, the rest not built
// again"), counting what the stop kept.
std::string StoppedLine(size_t converted, size_t total);

class C_StopLog {
public:
    // Nothing is kept (and a signal ends the tool as before) when `logPath` is empty or no file
    // can be made beside it.
    explicit C_StopLog(const std::string& logPath);
    ~C_StopLog();
    C_StopLog(const C_StopLog&) = delete;
    C_StopLog& operator=(const C_StopLog&) = delete;

    // Writes one line (its line end added) to the kept log.
    void Add(const std::string& line);
    // Work done but not said yet (a result held for an earlier resource): `slots` places for such
    // lines, then `line` in place `slot` ("" empties it). On a stop, the handler writes the lines
    // in their places' order, before the stopped line, to standard output and the log, so the log
    // names every output the stopped build made. The build's one thread sets them.
    static void Reserve(size_t slots);
    static void Held(size_t slot, const std::string& line);
    // How many of the `total` resources the build converts are converted so far: the stopped line
    // counts them. The build's one thread sets them.
    static void Progress(size_t converted, size_t total);
    // A file of the build that a stop removes too (its lock), while `path` still names the file
    // it names now; "" forgets it. Set while no stop can come (before the conversions).
    static void RemoveOnStop(const std::string& path);
    // The build ended: the kept file goes, and a signal from now on leaves the log as it is.
    void Drop();
};
