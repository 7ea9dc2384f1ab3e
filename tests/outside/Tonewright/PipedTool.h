// The build tool's stand-in started as the workbench's build runner starts it: in the tool
// project's folder, with an argument vector, its output read line by line through the piped runner.
#pragma once

#include "workbench/base/PipedRunner.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

namespace tonewright_test {

// Runs `tool` in `folder` with `args` to its end: its output lines into *lines, its exit code
// returned (-1, with a test failure, when it did not start).
inline int RunPiped(const QString& folder, const QString& tool, const QStringList& args, QStringList* lines) {
    PipedProcess child;
    child.workingFolder = folder;
    if (!StartPipedProcess(&child, tool, args)) {
        ADD_FAILURE() << child.lastError.toStdString();
        return -1;
    }
    QString line;
    while (ReadPipedLine(&child, &line)) *lines << line;
    const int exitCode = child.process.Wait().CombinedCode();
    ClosePipedProcess(&child);
    return exitCode;
}

}  // namespace tonewright_test
