// Tonewright: the build tool's stand-in (ToolBuild.h). Runs the `resforge` of the delivery
// folder, two folders above its own (bin/Tool/Tonewright_V3/Tonewright -> bin/resforge).
#include "ConverterRunner.h"
#include "ToolBuild.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string delivery = std::filesystem::path(ProgramFolder()).parent_path().parent_path().string();
    return RunTonewright(args, delivery, [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}
