// soundbench: the workbench program.
#include "workbench/gui/Application.h"

int main(int argc, char** argv) { return RunSoundbench(argc, argv); }
