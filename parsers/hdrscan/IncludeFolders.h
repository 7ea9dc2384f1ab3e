// C_IncludeFolders: the include folders of the parser or of one file, each kept as given and as
// resolved against a base folder, and the path resolution both use. Stored texts may have been
// written on Windows: "\" is read as a separator. Folder names compare case-sensitively.
#pragma once

#include "common/CUStringList.h"

#include <string>
#include <vector>

// The process's current folder, read on first use and kept.
const std::string& StartupDirectory();

// A path with "\" read as "/", joined to a base folder and folded ("." and ".." steps, no trailing
// "/"); an absolute path stays itself.
std::string CombinePath(const std::string& base, const std::string& path);
bool IsAbsolutePath(const char* path);
// The text with every "\" turned into "/".
std::string ForwardSlashes(std::string text);
bool PathExists(const std::string& path);

class C_IncludeFolders {
public:
    struct S_Entry {
        std::string given;
        std::string resolved;  // "" when the folder does not exist
    };

    const std::vector<S_Entry>& Entries() const { return entries_; }
    const std::string& BaseFolder() const { return base_; }

    // Takes a new base folder (a relative one from moduleFolder) and resolves every folder again
    // when it changed. 0 for null.
    int SetBaseFolder(const char* folder, const std::string& moduleFolder);
    // Rebuilds the list from the texts of the list. 0 for null.
    int Resolve(I_CUStringList* folders);
    // Rebuilds the list from texts.
    void Resolve(const std::vector<std::string>& folders);
    // True when the list resolves to the same set of paths as the current entries.
    bool SameSet(I_CUStringList* folders) const;

    // A folder or file as given, against the base folder (the start-up folder when there is none):
    // the full path when it exists, else "".
    std::string ResolveExisting(const std::string& given) const;
    // A source path: an absolute one as it is, a relative one against the base folder, then against
    // each include folder in order; the first that exists, else "".
    std::string ResolveSourcePath(const std::string& path) const;

private:
    std::vector<S_Entry> entries_;
    std::string base_;
};

// The texts of a host's list, read with MoveFirst / GetNext only.
std::vector<std::string> ReadStringList(I_CUStringList* list);
