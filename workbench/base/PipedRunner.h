// The workbench's piped runner: a console program started hidden with its standard output and
// standard error on one pipe, its output handed back line by line as text. A thin layer over
// platform::PipedProcess that decodes whole lines as UTF-8.
//
//   PipedProcess child;
//   if (StartPipedProcess(&child, toolPath, {"-b", project}) == 0) ...;
//   QString line;
//   while (ReadPipedLine(&child, &line)) Show(line);
//   const platform::ProcessExit exit = child.process.Wait();
//   ClosePipedProcess(&child);
#pragma once

#include "platform/PipedProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// One hidden child program, owned by the one thread that reads it.
struct PipedProcess {
    platform::PipedProcess process;  // the child, its pipe and its buffered output
    int started = 0;                 // 1 after a successful start
    QString workingFolder;           // empty: the caller's current folder
    QString lastError;               // why the last start failed
};

// Starts the program with its arguments (each one argument, no shell) in the record's working
// folder; 1 when it runs, 0 when the pipe cannot be made or the program cannot be started.
int StartPipedProcess(PipedProcess* record, const QString& program, const QStringList& arguments);

// The next line of output without its line end: 1 with a line, 0 when the output is exhausted
// (or nothing was started). Runs of CR/LF are one line end; empty lines are never returned.
int ReadPipedLine(PipedProcess* record, QString* line);

// Closes the pipe and forgets the buffered output; neither waits for nor ends the child.
void ClosePipedProcess(PipedProcess* record);

// The bytes as UTF-8 text (the whole string, NUL bytes included); empty when it yields nothing.
QString BytesToCString(const QByteArray& bytes);
