/*
 * Passes every argument after the program name to audiotool::Run, with standard output and error,
 * and exits with its code.
 */
#include <iostream>

#include "AudioTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return audiotool::Run(args, std::cout, std::cerr);
}
