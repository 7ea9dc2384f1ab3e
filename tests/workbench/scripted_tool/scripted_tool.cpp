// A scripted stand-in of the build tool for the build runner's tests. Its last argument (the .twp
// the runner passes) is a script, one step a line:
//   out TEXT    TEXT and a line end on standard output     err TEXT   the same on standard error
//   nonl TEXT   TEXT without a line end                     raw HEX..  bytes given in hexadecimal
//   sleep MS    pause                                       exit N     end with exit code N
//   hang        wait for ever                               kill SIG   raise a signal
//   spawn-child-and-hang   print "Debug: pids <tool> <child>", leave a child running, wait for ever;
//               a SIGTERM ends the child after it printed "Debug: child ended by SIGTERM"
//   args        print "Debug: args" and every argument as one line
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "WriteAll.h"

namespace {

void Put(int fd, const std::string& bytes) { testing_support::WriteAll(fd, bytes); }

[[noreturn]] void Hang() {
    for (;;) pause();
}

// The child's SIGTERM: it says so (a line the runner can only read if the signal came before
// anything harder), then ends.
void ChildTerminated(int) {
    static const char kLine[] = "Debug: child ended by SIGTERM\n";
    (void)!write(1, kLine, sizeof kLine - 1);
    _exit(143);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 3;
    std::ifstream script(argv[argc - 1]);
    if (!script) return 4;
    for (std::string line; std::getline(script, line);) {
        const size_t space = line.find(' ');
        const std::string step = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (step == "out") Put(1, rest + "\n");
        else if (step == "err") Put(2, rest + "\n");
        else if (step == "nonl") Put(1, rest);
        else if (step == "raw") {
            std::istringstream hex(rest);
            std::string bytes;
            for (std::string byte; hex >> byte;) bytes += static_cast<char>(std::strtoul(byte.c_str(), nullptr, 16));
            Put(1, bytes);
        } else if (step == "sleep") usleep(static_cast<useconds_t>(std::atoi(rest.c_str())) * 1000);
        else if (step == "exit") return std::atoi(rest.c_str());
        else if (step == "kill") raise(std::atoi(rest.c_str()));
        else if (step == "hang") Hang();
        else if (step == "spawn-child-and-hang") {
            const pid_t child = fork();
            if (child == 0) {
                std::signal(SIGTERM, ChildTerminated);
                Hang();
            }
            Put(1, "Debug: pids " + std::to_string(getpid()) + " " + std::to_string(child) + "\n");
            Hang();
        } else if (step == "args") {
            Put(1, "Debug: args\n");
            for (int i = 1; i < argc; ++i) Put(1, std::string("Debug: ") + argv[i] + "\n");
        }
    }
    return 0;
}
