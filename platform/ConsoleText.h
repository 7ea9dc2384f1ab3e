// Console lines made from texts that came from jobs and files. Whoever reads our output (the
// converter's producer, a build runner) cuts it into lines, so one message must stay one line.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text made fit for one output line: CR becomes "\r", LF "\n" and every other control byte
// (below 0x20 except tab, and 0x7F) "\xHH", so no text can end a line early and make the rest
// look like a line of its own. Other bytes (UTF-8 included) stay as they are.
std::string OneLineText(std::string_view text);

}  // namespace platform
