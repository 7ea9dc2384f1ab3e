#include "ProcessState.h"

#include <signal.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace platform {

bool ProcessIsGone(pid_t pid) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    // "<pid> (<name>) <state> ...": the name may hold spaces and parentheses, the state follows
    // the last ")".
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state == 'Z' || state == 'X';
}

}  // namespace platform
