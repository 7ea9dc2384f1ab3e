/*
 * Records the program's own module, then hands the arguments after the program name to
 * irscan::Run.
 */
#include <iostream>

#include "IrScan.h"
#include "common/CUDllFile.h"

int main(int argc, char** argv) {
    g_CULibModule = platform::ProgramModule();
    return irscan::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
