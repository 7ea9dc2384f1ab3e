/*
 * Hands the arguments after the program name to Run with the standard streams and returns its exit
 * code.
 */
#include <iostream>

#include "TransformCodecTool.h"

int main(int argc, char** argv) {
    return transform_tool::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
