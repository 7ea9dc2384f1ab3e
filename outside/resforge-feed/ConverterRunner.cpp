/*
 * Runs several converter children through pipes and relays their output group by group.
 * C_ConverterRunner polls each child's pipe and hands what it reads to that child's own
 * C_OutputGrouper. Each complete line, or each whole "Result:" document, then goes to the caller's
 * sink tagged with the child's start index. C_FailedJobs can take those groups in turn and count
 * failed jobs, keeping per converter a mark for a failure line seen since its last closing result.
 * Wait reaps every child in start order and also runs from the destructor.
 */
#include "ConverterRunner.h"

#include "common/JsonText.h"
#include "platform/Module.h"

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// Only complete lines leave, and an unfinished tail stays in m_partial for the next call. Example:
// Feed("a\nResult:{\n") returns {"a\n"} and opens a document closed by "}". A later
// Feed("\"OpF\":1\n}\n") then returns one group holding all three document lines.
std::vector<std::string> C_OutputGrouper::Feed(const std::string& bytes) {
    std::vector<std::string> groups;
    m_partial += bytes;
    size_t start = 0;
    for (size_t end; (end = m_partial.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = m_partial.substr(start, end + 1 - start);
        const std::string bare = m_partial.substr(start, end - start);
        if (!m_closing.empty()) {
            m_document += line;
            // The closing line matches on its own or with a carriage return, so CRLF output still
            // closes the document; an indented "}" does not match.
            if (bare == m_closing || bare == m_closing + "\r") {
                groups.push_back(m_document);
                m_document.clear();
                m_closing.clear();
            }
        } else if (bare == "Result:{" || bare == "Result:[") {
            m_document = line;
            m_closing = bare.back() == '{' ? "}" : "]";
        } else {
            groups.push_back(line);
        }
    }
    // Consumed lines are erased once after the loop rather than line by line.
    m_partial.erase(0, start);
    return groups;
}

// Unfinished document lines come before the partial line, in arrival order. A missing final break
// is added so the sink always gets line-terminated text, and all state is reset.
std::string C_OutputGrouper::Flush() {
    std::string rest = m_document + m_partial;
    if (!rest.empty() && rest.back() != '\n') rest += '\n';
    m_document.clear();
    m_partial.clear();
    m_closing.clear();
    return rest;
}

// A plain failure line only marks the converter. A Result document is parsed, and each result in
// it (one object or an array of them) is judged and clears that mark.
void C_FailedJobs::Take(size_t converter, const std::string& group) {
    // The flags grow on demand, so any converter index works without setup.
    if (converter >= m_convertFailed.size()) m_convertFailed.resize(converter + 1, 0);
    if (group.rfind("Result:", 0) != 0) {
        // "Error: <why>; Convert x.mid to IMF format Fail!!!", one line.
        std::string_view line(group);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.rfind("Error:", 0) == 0 && line.find("Convert ") != std::string_view::npos &&
            line.ends_with(" Fail!!!"))
            m_convertFailed[converter] = 1;
        return;
    }
    Json::Value root;
    // Skips the seven characters of "Result:" and parses the JSON that follows, which may span
    // several lines.
    if (ParseJsonText(std::string_view(group).substr(7), &root, nullptr) != E_JsonParse::Parsed) return;
    const auto take = [&](const Json::Value& result) {
        if (!result.isObject() || !(result.isMember("OpF") || result.isMember("Fmt"))) return;
        // std::exchange reads and clears the mark in one step, so a failure line counts against
        // only the next closing result.
        const bool said = std::exchange(m_convertFailed[converter], 0) != 0;
        struct stat info {};
        const bool written =
            result["OpF"].isString() && ::stat(result["OpF"].asCString(), &info) == 0 && S_ISREG(info.st_mode);
        // Example: Fmt 3 with OpF naming an existing regular file counts nothing unless a failure
        // line came first. Fmt 0, a non-integral Fmt, or an OpF that is no regular file counts
        // one.
        if (said || !written || !result["Fmt"].isIntegral() || result["Fmt"].asInt64() == 0) ++m_count;
    };
    if (!root.isArray()) take(root);
    else
        for (const Json::Value& result : root) take(result);
}

C_ConverterRunner::~C_ConverterRunner() { Wait(); }

bool C_ConverterRunner::Start(const std::string& program, const std::vector<std::string>& args, int count,
                              std::string* error) {
    platform::PipedProcessOptions options;
    // The converters stay in the producer's process group: a terminal's Ctrl-C reaches them too.
    options.ownProcessGroup = false;
    // On a failed start, the children already pushed stay in m_children, so Relay and Wait still
    // handle them.
    for (int i = 0; i < count; ++i) {
        S_Child child;
        child.process = std::make_unique<platform::PipedProcess>();
        std::string why;
        if (!child.process->Start(program, args, options, &why)) {
            if (error) *error = "cannot start " + program + ": " + why;
            return false;
        }
        m_children.push_back(std::move(child));
    }
    return true;
}

void C_ConverterRunner::Relay(const std::function<void(const std::string&)>& sink) {
    RelayFrom([&sink](size_t, const std::string& group) { sink(group); });
}

void C_ConverterRunner::RelayFrom(const std::function<void(size_t child, const std::string&)>& sink) {
    RelayFrom(sink, {}, std::chrono::milliseconds(-1));
}

// The poll set is rebuilt on every pass from the children whose pipe is still open, so closed ones
// drop out, and the loop ends when none remain. With a tick, poll times out after `every`, so tick
// runs about that often even without output.
void C_ConverterRunner::RelayFrom(const std::function<void(size_t child, const std::string&)>& sink,
                                  const std::function<void()>& tick, std::chrono::milliseconds every) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastTick = Clock::now();
    for (;;) {
        if (tick && Clock::now() - lastTick >= every) {
            tick();
            lastTick = Clock::now();
        }
        std::vector<pollfd> fds;
        std::vector<size_t> owners;
        for (size_t c = 0; c < m_children.size(); ++c) {
            if (m_children[c].process->OutputFd() < 0) continue;
            fds.push_back({m_children[c].process->OutputFd(), POLLIN, 0});
            owners.push_back(c);
        }
        if (fds.empty()) return;
        const int wait = tick ? static_cast<int>(every.count()) : -1;
        if (poll(fds.data(), fds.size(), wait) < 0) {
            // A signal that interrupts poll restarts the pass; any other poll error ends relaying.
            if (errno == EINTR) continue;
            return;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            S_Child& child = m_children[owners[i]];
            std::string bytes;
            // Only a Line read feeds the grouper and only End flushes and closes. Any other
            // outcome leaves the pipe in the next poll set.
            const platform::PipedRead read = child.process->ReadChunk(&bytes, 0);
            if (read == platform::PipedRead::Line) {
                for (const std::string& group : child.grouper.Feed(bytes)) sink(owners[i], group);
            } else if (read == platform::PipedRead::End) {
                // What the grouper still holds goes out before the pipe closes, so an unfinished
                // last line or document is not lost.
                const std::string rest = child.grouper.Flush();
                if (!rest.empty()) sink(owners[i], rest);
                child.process->Close();
            }
        }
    }
}

// Also called from the destructor. Each call waits on every child again, and the results come in
// start order.
std::vector<S_ChildExit> C_ConverterRunner::Wait() {
    std::vector<S_ChildExit> exits;
    for (S_Child& child : m_children) {
        const platform::ProcessExit exit = child.process->Wait();
        S_ChildExit result;
        result.exited = exit.exited;
        result.exitCode = exit.exitCode;
        result.signal = exit.signal;
        exits.push_back(result);
    }
    return exits;
}

// Cuts at the last '/': "/usr/bin/x" gives "/usr/bin" and "/x" gives "/"; an empty module name
// gives ".".
std::string ProgramFolder() {
    const std::string full = platform::ModuleFileName(platform::ProgramModule());
    if (full.empty()) return ".";
    const size_t sep = full.rfind('/');
    return sep == std::string::npos || sep == 0 ? "/" : full.substr(0, sep);
}

std::vector<pid_t> C_ConverterRunner::Pids() const {
    std::vector<pid_t> pids;
    for (const S_Child& child : m_children) pids.push_back(child.process->Pid());
    return pids;
}
