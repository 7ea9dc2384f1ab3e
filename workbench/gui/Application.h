// The workbench program's start-up and end: the command line is examined before Qt sees it, then
// either command-line mode (open, build, exit with the result) or GUI mode (show the frame, run the
// event loop, keep the recent list and the window layout in the preferences). RunSoundbench carries
// the application class CSoundbenchApp (its start-up, the choice between the two modes, the exit
// code); AppState holds its state.
//
//   int main(int argc, char** argv) { return RunSoundbench(argc, argv); }
#pragma once

#include <QString>
#include <QStringList>

class AppState;
class ProjectService;

// Runs the program; answers the process exit code.
int RunSoundbench(int argc, char** argv);

// Opens the project given on the command line of GUI mode; a file that cannot be opened is named
// with what is wrong with it in a box.
void OpenGivenProject(const QString& given, AppState& app, ProjectService& projects);

// The arguments a restarted instance gets: the recorded project when that file exists.
QStringList RestartArguments(const QString& projectPath);

// At exit after "reset layout": the saved window state is removed from the preferences and the keys
// of SoundbenchLayout.ini beside the program (when it exists) take its place.
void ResetSavedLayout(const AppState& app);
