// C_CUPath: a path split once into drive, folder, name and extension; and the free functions that
// join and split paths. Paths may use "\" or "/" (stored Windows paths are read as they are);
// the functions that build paths write "/".
#pragma once

#include "CUString.h"

#include <string>

class C_CUPath : public C_CUString {
public:
    C_CUPath() = default;
    C_CUPath(const char* text) { SetPath(text); }
    C_CUPath(const std::string& text) { SetPath(text.c_str()); }

    // Stores the text and splits it. A drive is a letter and a colon at the start; without one, a
    // prefix up to the first colon ("ROM:") is the drive when it holds no separator.
    void SetPath(const char* text);

    C_CUString GetDrive() const { return drive_; }
    // The folder with its separators, e.g. "\work\sounds\" or "/work/sounds/".
    C_CUString GetDir() const { return dir_; }
    // The file name without extension.
    C_CUString GetName() const { return name_; }
    // The extension with its dot, e.g. ".wav".
    C_CUString GetExt() const { return ext_; }
    C_CUString GetFileName() const { return C_CUString(name_ + ext_); }
    // Drive and folder (ends with a separator when the path had a folder).
    C_CUString GetFolder() const { return C_CUString(drive_ + dir_); }
    // Drive, folder and name: the path without its extension.
    C_CUString GetPathNoExt() const { return C_CUString(drive_ + dir_ + name_); }

private:
    std::string drive_, dir_, name_, ext_;
};

// Longest path the joining functions build (longer results are refused, not cut).
constexpr size_t kMaxPathLength = 4096;

// Appends each part in turn to the first path: one "/" between them where needed, a leading
// separator of a part ignored, a part with a drive replacing the path, "." and ".." steps folded.
// A part that would make the path longer than kMaxPathLength is not appended. The list of parts
// ends with a null pointer: JoinPath("/a", "b", "c.txt", nullptr).
C_CUString JoinPath(const char* first, ...) __attribute__((sentinel));

// Joins a base folder and a relative part, resolving the part's leading "/", "./" and "../" steps
// against the base ("\" is read as "/"): ("C:\a\b\", "..\c") gives "C:/a/c".
C_CUString CombineFolderPath(const std::string& base, const std::string& part);

// Splits a path into extension, folder (drive and folder joined by CombineFolderPath) and name.
// Answers 1, or 0 with the outputs unchanged when the drive or the extension is longer than 9
// characters or the folder or the name is longer than kMaxPathLength.
int SplitPathParts(const std::string& path, std::string& extension, std::string& folder, std::string& name);
