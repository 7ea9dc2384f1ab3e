/*
 * Hands the arguments after the program name to RunDecryptTool and exits with its code.
 */
#include "DecryptTool.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = RunDecryptTool(args, std::cout);
    // Flushes so the failure line is out before the process ends.
    std::cout.flush();
    return code;
}
