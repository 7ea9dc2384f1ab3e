// irscan: a developer's window on the IR protocol library.
//
//   irscan FOLDER [CUSTOMER [CHIP]]
//
// scans FOLDER/IR/*.ir as the converter would for the customer id (default 0), lets the chip's
// pin groups replace the protocols' pins when a chip is named (IOMap.ini and the chip-information
// component in FOLDER), and prints each admitted protocol with its values, pins, defaults ("*")
// and default bit formats.
//
// Exit codes: 0 success (also when nothing is admitted), 1 no ".ir" file in the folder, 2 usage.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace irscan {

// Runs the tool; `args` are the arguments after the program name.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace irscan
