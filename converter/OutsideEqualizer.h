// The equalizer step's outside program: "Voxtuner" in the program's folder, started as a hidden
// child with one argument per value (never through a shell) and its output read line by line:
//
//   Voxtuner /command /access_setting:<settings> /eq_index:<n> /convert_source:<wav> /convert_output:<wav>
//
// Its lines, tested in this order: "Information:<text>" posts <text> as a type-7 message,
// "Warning:<text>" as a warning, "Error:<text>" as an error and fails the step, "Terminated:"
// ends the reading; other lines are ignored. <text> keeps everything after the colon, a leading
// blank included.
#pragma once

#include <string>
#include <vector>

#include "platform/MessageTarget.h"

constexpr const char* kEqualizerProgram = "Voxtuner";

// The argument vector of one run (without the program).
std::vector<std::string> EqualizerArguments(const std::string& settingsPath, int eqIndex, const std::string& source,
                                            const std::string& output);

// Runs the program and posts its lines to the window. True when it started and reported no error;
// a program that does not start fails the step without a message.
bool RunEqualizerProgram(const std::string& program, const std::string& settingsPath, int eqIndex,
                         const std::string& source, const std::string& output, platform::WindowHandle window);
