// A child for the piped-process tests: does what its arguments say, in order.
//   o:TEXT  write TEXT to standard output     e:TEXT  write TEXT to standard error
//           (escapes \r \n \t \0 \\ and \xHH)  r:N     write N 'x' bytes to standard output
//   s:MS    sleep                             x:N     exit with N
//   k:SIG   raise a signal                    pwd     write the working folder and a line end
//   env:NAME write the variable's value       in      write "stdin:" and the bytes read from stdin
//   fork    leave a grandchild behind that sleeps a minute with the pipe open
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "WriteAll.h"

namespace {

std::string Unescape(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '\\' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x': {
            const char hex[3] = {p[1], p[1] ? p[2] : '\0', '\0'};
            out += static_cast<char>(std::strtol(hex, nullptr, 16));
            p += 2;
            break;
        }
        default: out += *p; break;
        }
    }
    return out;
}

void Put(int fd, const std::string& bytes) { testing_support::WriteAll(fd, bytes); }

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = std::strchr(argv[i], ':') ? std::strchr(argv[i], ':') + 1 : "";
        if (arg.rfind("o:", 0) == 0) Put(1, Unescape(value));
        else if (arg.rfind("e:", 0) == 0) Put(2, Unescape(value));
        else if (arg.rfind("r:", 0) == 0) Put(1, std::string(std::strtoul(value, nullptr, 10), 'x'));
        else if (arg.rfind("s:", 0) == 0) usleep(static_cast<useconds_t>(std::atoi(value)) * 1000);
        else if (arg.rfind("x:", 0) == 0) return std::atoi(value);
        else if (arg.rfind("k:", 0) == 0) raise(std::atoi(value));
        else if (arg.rfind("env:", 0) == 0) Put(1, std::getenv(value) ? std::getenv(value) : "(unset)");
        else if (arg == "pwd") {
            char cwd[4096];
            Put(1, std::string(getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n");
        } else if (arg == "in") {
            char buffer[256];
            const ssize_t n = read(0, buffer, sizeof buffer);
            Put(1, "stdin:" + std::to_string(n) + "\n");
        } else if (arg == "fork") {
            if (fork() == 0) {
                sleep(60);
                _exit(0);
            }
        } else {
            Put(2, "piped_child: unknown step " + arg + "\n");
            return 2;
        }
    }
    return 0;
}
