// The names a build gives the files it writes: the output stem ("Audio_" and the resource's name
// upper-cased in ASCII), the companions the encoder leaves beside its draft (appended into the
// output, never written as files of their own), and the files of a tool project that no output
// may ever be: the tool project itself, its build log, its build record and the record's journal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace buildoutput {

// Every output's file name starts with this.
constexpr std::string_view kOutputPrefix = "Audio_";
// The companions an encoder leaves beside its draft: event data and segment data.
constexpr char kEventsCompanion[] = ".evo";
constexpr char kSegmentsCompanion[] = ".seg";
constexpr const char* kCompanionExtensions[] = {kEventsCompanion, kSegmentsCompanion};

// `folder` (with its trailing separator, or "") + "Audio_" + `baseName` with ASCII letters
// upper-cased: the output's path without its extension.
std::string OutputStem(const std::string& folder, const std::string& baseName);
// Whether a file name (no folder) is one an output may have.
bool IsOutputName(std::string_view fileName);

// `path` as the system opens it: a ".." after a symbolic link leads to the parent of the link's
// target, not back to where the link is, so the part up to the last ".." is resolved through the
// links before the rest is joined to it. A path without ".." is given back as it is; one whose part
// up to its last ".." leads nowhere is cut lexically.
std::string PathThroughLinks(const std::string& path);

// The files of a tool project besides the outputs, each the project's path with its own extension.
enum class E_ProjectFile { ToolProject, Log, Record, Journal };
std::string ProjectFilePath(const std::string& twp, E_ProjectFile file);
// How messages name each: "the tool project", "the build log", ...
const char* ProjectFileName(E_ProjectFile file);
// All of them, in the order of E_ProjectFile.
constexpr E_ProjectFile kProjectFiles[] = {E_ProjectFile::ToolProject, E_ProjectFile::Log, E_ProjectFile::Record,
                                           E_ProjectFile::Journal};

}  // namespace buildoutput
