/*
 * Wraps platform::PipedProcess: a start converts program, arguments and working folder to
 * std::string and records success or the error text, and reading answers 0 until a start has
 * succeeded.
 */
#include "PipedRunner.h"

#include <string>
#include <vector>

int StartPipedProcess(PipedProcess* record, const QString& program, const QStringList& arguments) {
    // Reset first so a failed restart leaves started at 0 and holds only this attempt's error.
    record->started = 0;
    record->lastError.clear();
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(a.toStdString());
    platform::PipedProcessOptions options;
    options.workingFolder = record->workingFolder.toStdString();
    std::string error;
    if (!record->process.Start(program.toStdString(), args, options, &error)) {
        record->lastError = QString::fromStdString(error);
        return 0;
    }
    record->started = 1;
    return 1;
}

int ReadPipedLine(PipedProcess* record, QString* line) {
    if (!record->started) return 0;
    std::string bytes;
    if (record->process.ReadLine(&bytes) != platform::PipedRead::Line) return 0;
    *line = BytesToCString(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return 1;
}

void ClosePipedProcess(PipedProcess* record) { record->process.Close(); }

QString BytesToCString(const QByteArray& bytes) { return QString::fromUtf8(bytes); }
