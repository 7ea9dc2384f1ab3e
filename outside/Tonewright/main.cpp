// Tonewright: the build tool's stand-in (ToolBuild.h). Runs the `resforge` of the delivery
// folder, two folders above its own (bin/Tool/Tonewright_V3/Tonewright -> bin/resforge). The
// lines it prints are also left beside the tool project (BuildLogPath) once the build has ended.
#include "outside/resforge-feed/ConverterRunner.h"
#include "ToolBuild.h"
#include "ToolProject.h"
#include "platform/SafeReplace.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string delivery = std::filesystem::path(ProgramFolder()).parent_path().parent_path().string();
    std::string lines;
    const int code = RunTonewright(args, delivery, [&lines](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        lines += line + '\n';
    });
    S_ToolArgs options;
    std::string error;
    if (ParseToolArgs(args, &options, &error)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(options.project, ec) &&
            !platform::ReplaceFile(BuildLogPath(options.project), lines.data(), lines.size(), nullptr,
                                   platform::E_AtLink::ReplaceLink))
            std::fprintf(stderr, "Warning: cannot write %s\n", BuildLogPath(options.project).c_str());
    }
    return code;
}
