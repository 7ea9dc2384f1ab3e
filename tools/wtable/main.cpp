/*
 * Hands the command line to RunWTable and returns its exit code.
 */
#include "WTable.h"

int main(int argc, char** argv) { return RunWTable(argc, argv); }
