// Starts converter processes and relays their output. Each child writes standard output and
// standard error into one pipe; its lines are relayed as they come, except that a "Result:"
// document spanning several lines ("Result:{" up to the closing "}") is relayed in one piece, so
// the documents of several converters never interleave.
//
//   C_ConverterRunner runner;
//   runner.Start(BinFolder() + "/resforge", {"--shm_tok=" + token}, 2, &error);
//   runner.Relay([](const std::string& text) { fputs(text.c_str(), stdout); });
//   for (const S_ChildExit& e : runner.Wait()) ...
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/PipedProcess.h"

// How a child ended.
struct S_ChildExit {
    bool exited = false;  // normal exit with exitCode
    int exitCode = 0;
    int signal = 0;  // the signal that ended it otherwise
};

// Splits a child's output into complete lines, keeping multi-line "Result:" documents together.
class C_OutputGrouper {
public:
    // Takes more bytes; answers the complete groups (each one or more lines with their breaks).
    std::vector<std::string> Feed(const std::string& bytes);
    // Whatever is left at the end of the output (an unfinished line or document).
    std::string Flush();

private:
    std::string m_partial;   // bytes after the last line break
    std::string m_document;  // lines of an open "Result:" document
    std::string m_closing;   // the line that closes it: "}" or "]"
};

// The jobs the converters' output reports as failed, counted group by group as they come (each
// with the converter it came from). A job's closing result (one with "OpF" or "Fmt"; an events
// result closes none) counts it failed when its "Fmt" is 0 or missing, when the output it names is
// no file, or when its converter said a failed Convert line ("Error: ... Convert x to ... Fail!!!")
// since its previous closing result: a converter goes on and ends with 0 after a job it could not
// convert, and the melody road keeps its format code when it fails. A document that does not
// parse counts nothing.
class C_FailedJobs {
public:
    void Take(size_t converter, const std::string& group);
    size_t Count() const { return m_count; }

private:
    std::vector<char> m_convertFailed;  // by converter: a failed Convert line since its last result
    size_t m_count = 0;
};

class C_ConverterRunner {
public:
    C_ConverterRunner() = default;
    ~C_ConverterRunner();
    C_ConverterRunner(const C_ConverterRunner&) = delete;
    C_ConverterRunner& operator=(const C_ConverterRunner&) = delete;

    // Starts `count` copies of the program with the arguments (no shell involved). On failure the
    // children started so far keep running; Relay and Wait still handle them.
    bool Start(const std::string& program, const std::vector<std::string>& args, int count, std::string* error);
    // Relays output until every child has closed its pipe.
    void Relay(const std::function<void(const std::string&)>& sink);
    // The same, saying which child (its place in start order) each group came from.
    void RelayFrom(const std::function<void(size_t child, const std::string&)>& sink);
    // The same, calling `tick` about every `every` while the children print (or do not).
    void RelayFrom(const std::function<void(size_t child, const std::string&)>& sink, const std::function<void()>& tick,
                   std::chrono::milliseconds every);
    // Waits for every child; one entry per child, in start order.
    std::vector<S_ChildExit> Wait();
    // The process ids of the children started.
    std::vector<pid_t> Pids() const;

private:
    struct S_Child {
        std::unique_ptr<platform::PipedProcess> process;
        C_OutputGrouper grouper;
    };
    std::vector<S_Child> m_children;
};

// The folder of the running program, without a trailing separator.
std::string ProgramFolder();
