// A job's intermediate file written over in place from one job of a thread to the next rather
// than made anew and removed each time: making a file costs the file system far more than
// writing over one (it looks past every file lately removed near it). Between jobs the file waits
// in the job's folder under kSpareFileName; a job takes it under its own name and gives it back
// when it ends.
//
//   std::FILE* out = OpenWrittenOver(folder, folder + "x.emp.wav");
//   ... write the whole file from the start, in order ...
//   if (!CloseWrittenOver(out)) std::remove(path);
//   ...                                    // when the job ends:
//   KeepAsSpare(folder, folder + "x.emp.wav");
#pragma once

#include <cstdio>
#include <string>

// The spare file's name in the job's folder: no intermediate file has it (their names all end
// in a suffix with a dot).
inline constexpr const char* kSpareFileName = "spare";

// Opens `path` in `folder` (which ends in a slash) to be written from its start: the folder's
// spare file renamed to it when there is one, else a new file. Null when neither opens.
std::FILE* OpenWrittenOver(const std::string& folder, const std::string& path);

// Ends a file opened by OpenWrittenOver at what was written (the rest of a longer file before it
// goes) and closes it; false when a write failed.
bool CloseWrittenOver(std::FILE* out);

// Makes the regular file `path` of `folder` the folder's spare when there is none yet; false
// (the file left where it is) when not.
bool KeepAsSpare(const std::string& folder, const std::string& path);
