// Temporary files: a unique, created file in the system's temporary folder, named from a fixed
// prefix, removed when its guard goes out of scope (on every path, also on errors and exceptions).
//
//   auto tmp = platform::TempFile::Create("Wav");   // e.g. /tmp/WavAb12Cd.tmp, an empty file
//   if (!tmp) return 0;
//   Write(tmp->path()); ...                            // removed when tmp ends
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The temporary folder ($TMPDIR when set and a folder, else /tmp) with a trailing "/".
std::string TempFolder();

class TempFile {
public:
    // Creates the file (mode 0600) with mkstemps, in `folder` when one is given (else in
    // TempFolder()); nullopt and `error` filled when it cannot.
    static std::optional<TempFile> Create(const std::string& prefix, const std::string& suffix = ".tmp",
                                          std::string* error = nullptr, const std::string& folder = {});

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::string& path() const { return path_; }
    // Replaces the file's content with `bytes`; false when they could not all be written.
    bool Write(std::string_view bytes) const;
    // Keeps the file: the guard no longer removes it; answers the path.
    std::string Release();
    // Removes the file now (no error when it is gone already).
    void Remove();

private:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// A private folder (mode 0700) in the temporary folder, made with mkdtemp from a fixed prefix and
// removed with everything in it when its guard goes. A job's intermediate files live there, so
// two jobs never share one and a failed step leaves nothing beside the user's files.
// True when the path lies inside a TempDirectory of this process that still exists: its files
// go with the folder, so writing them needs no flush to the disk.
bool IsInLiveTempDirectory(const std::string& path);

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the folders of this process's live
// TempDirectory objects (their files and the folders in them) before the signal ends the process
// as it would have, so an interrupted program leaves no work folder behind.
void RemoveTempDirectoriesOnSignals();

// The same from a library, which must leave the host's own signal handling alone: only the
// signals whose action is still the default (ending the process) get the removal; a signal the
// host handles or ignores stays as it is.
void RemoveTempDirectoriesOnDefaultSignals();

// The folders in TempFolder() named `prefix` + a process id + "-" + anything whose process is gone:
// what a program that made its folders with TempDirectory::Create(prefix + its pid + "-") left
// when it was killed. Removes them and answers their paths.
std::vector<std::string> RemoveTempDirectoriesOfGoneProcesses(const std::string& prefix);

class TempDirectory {
public:
    // nullopt and `error` filled when the folder cannot be made.
    static std::optional<TempDirectory> Create(const std::string& prefix, std::string* error = nullptr);

    TempDirectory(TempDirectory&& other) noexcept;
    TempDirectory& operator=(TempDirectory&& other) noexcept;
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory();

    // The folder's path with a trailing "/".
    const std::string& path() const { return path_; }
    // Removes the folder and its content now.
    void Remove();

private:
    explicit TempDirectory(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace platform
