/*
 * Builds the equalizer program's argument vector, runs it as a piped child and turns its output
 * lines into window messages by the first matching label in kLineRules, then makes sure the child
 * is gone before reporting success.
 */
#include "OutsideEqualizer.h"

#include <csignal>
#include <string_view>

#include "common/CUMessage.h"
#include "platform/PipedProcess.h"

namespace {

enum class E_LineAction { Post, PostAndFail, Stop };

struct S_LineRule {
    std::string_view label;
    int messageType;
    E_LineAction action;
};

// Order matters: the first rule whose label starts the line wins, and the loop breaks there.
constexpr S_LineRule kLineRules[] = {
    {"Information:", 7, E_LineAction::Post},
    {"Warning:", 2, E_LineAction::Post},
    {"Error:", 3, E_LineAction::PostAndFail},
    {"Terminated:", 0, E_LineAction::Stop},
};

}  // namespace

std::vector<std::string> EqualizerArguments(const std::string& settingsPath, int eqIndex, const std::string& source,
                                            const std::string& output) {
    // The quotes around the paths were command-line syntax: each value is one argument as it is.
    return {"/command", "/access_setting:" + settingsPath, "/eq_index:" + std::to_string(eqIndex),
            "/convert_source:" + source, "/convert_output:" + output};
}

bool RunEqualizerProgram(const std::string& program, const std::string& settingsPath, int eqIndex,
                         const std::string& source, const std::string& output, platform::WindowHandle window) {
    platform::PipedProcess child;
    if (!child.Start(program, EqualizerArguments(settingsPath, eqIndex, source, output))) return false;
    bool failed = false;
    std::string line;
    bool reading = true;
    while (reading && child.ReadLine(&line) == platform::PipedRead::Line) {
        for (const S_LineRule& rule : kLineRules) {
            if (line.compare(0, rule.label.size(), rule.label) != 0) continue;
            if (rule.action == E_LineAction::Stop) {
                reading = false;
            } else {
                OutputCUMessage(window, rule.messageType, line.substr(rule.label.size()).c_str(), nullptr, 0);
                // Once set, failed stays true, so later information or warning lines cannot clear
                // an error.
                failed = failed || rule.action == E_LineAction::PostAndFail;
            }
            break;
        }
    }
    // The program is not waited for beyond its output: a child that lingers is ended.
    platform::ProcessExit exit;
    // If the child has not exited within the wait, it is killed and then waited for without limit,
    // so it is reaped.
    if (!child.WaitFor(2000, &exit)) {
        child.Terminate(SIGKILL);
        child.Wait();
    }
    // The child's exit status is not consulted: only error lines decide the result.
    return !failed;
}
