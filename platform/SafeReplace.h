// Replacing a file safely: the new contents go into a fresh sibling file that is renamed over the
// old one only when it is complete, so a failed or interrupted write leaves what was there.
// Every writer of the toolchain replaces files through this one guard.
//
//   platform::SafeReplace out(path);           // creates the sibling temp file
//   if (!out.Ok()) return Fail(out.Error());
//   out.Write(bytes.data(), bytes.size());     // or std::fwrite(..., out.Stream())
//                                              // or out.WriteAt(offset, ...) from several threads
//   if (!out.Commit()) return Fail(out.Error());  // fsync, then rename over the target
//
// The rules, the same for everyone:
// - Writing to a symbolic link writes the file it points to; the link stays a link. A link whose
//   end is missing or no regular file is refused with both paths: writing would make or change a
//   file wherever the link points. A build's output replaces a link at its name by the new file
//   instead (E_AtLink::ReplaceLink), never writing what the link points to.
// - Only a regular file is replaced. A folder, a device, a FIFO or a socket at the name (or at
//   the end of a link written through) is refused with its kind named and left as it is: a
//   rename would put a file in its place, and writing into it would lose the bytes or wait.
//   A new name longer than the file system takes is refused with both lengths, before writing.
// - A tool that reads files and writes one refuses, before it writes anything, an output that is
//   one of its inputs (OutputRefusal): the same file by device and inode, so the input's own
//   name, a hard link to it and a symbolic link to it are all caught.
// - The new file keeps the old file's permission bits; a new file gets 0666 minus the umask. On a
//   file system that keeps no modes (the mode call fails with ENOSYS, EPERM or ENOTSUP) the new
//   file has the mode that file system gives every file.
// - The temp file is created exclusively next to the target (same folder, so the rename is atomic)
//   and removed on `Discard`, on a failed `Commit` and when the guard ends without a commit. Where
//   the file system allows, it is an unnamed file of that folder until `Commit` gives it its
//   sibling name just before the rename: no one sees it while it is written.
// - Writes, syncs and renames are retried when a signal interrupts them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class CommitGroup;

// The file that writing to `path` changes: the end of its chain of symbolic links (which may not
// exist yet), or `path` itself when it is no link.
std::string ResolveWriteTarget(const std::string& path);

// The permission bits a newly created file gets: 0666 minus the process umask (read without
// changing it, so other threads never see a moment without a mask).
mode_t NewFileMode();

// The temporary files SafeReplace makes for a target named `name` (the file name, without its
// folder) lie beside it named TempNamePrefix(name) and six letters or digits: "." and the name (at
// most its first 200 bytes), "." and the mark kTempNameMark, which no user types into a name (so a
// user's ".Audio_A.p16.backup" is never taken for one). A writer killed before its rename leaves
// such a file.
inline constexpr char kTempNameMark[] = "~sr~";
std::string TempNamePrefix(const std::string& name);
// Whether `fileName` is a name SafeReplace gives its temporary file for a target named `name`.
bool IsTempNameOf(const std::string& fileName, const std::string& name);
// The inverse: the target's name (its first 200 bytes, as the temporary name holds them) of a
// temporary name SafeReplace gives; "" when `fileName` is none.
std::string TempNameTarget(const std::string& fileName);

// What writing to a symbolic link changes.
enum class E_AtLink {
    WriteTarget,  // the regular file at the end of the link's chain
    ReplaceLink,  // the link itself: the new file takes its place
};

// The kind of file a mode is, as messages name it: "a FIFO", "a character device", "a folder", ...
const char* FileKindName(mode_t mode);

// Why a new file cannot take the place of `path` as SafeReplace would write it ("" when it can):
// a folder, a device, a FIFO or a socket at the name, a link written through whose end is
// missing or no regular file, or a new name longer than the file system of its folder takes.
// SafeReplace refuses with the same reason.
std::string ReplaceRefusal(const std::string& path, E_AtLink atLink = E_AtLink::WriteTarget);

// Why `output` must not be written by a step that reads `input` ("" when it may): both name one
// file, the same device and inode (the same name, a hard link or a symbolic link to it).
std::string OutputOverInput(const std::string& input, const std::string& output);

// What a tool checks before it reads anything: ReplaceRefusal of its output, then
// OutputOverInput against each of its inputs; "" when the output may be written.
std::string OutputRefusal(const std::string& output, const std::vector<std::string>& inputs);

class SafeReplace {
public:
    // Resolves the target and creates the sibling temp file; check Ok().
    explicit SafeReplace(const std::string& path, E_AtLink atLink = E_AtLink::WriteTarget);
    ~SafeReplace();
    SafeReplace(const SafeReplace&) = delete;
    SafeReplace& operator=(const SafeReplace&) = delete;

    // True while the temp file is open and no write has failed.
    bool Ok() const { return fd_ >= 0 && ok_; }
    // Why the guard failed ("" while it has not).
    const std::string& Error() const { return error_; }
    // The errno of the first failure (0 while none, or when it was no system error).
    int ErrorCode() const { return errno_; }
    // The file that Commit replaces (the resolved target).
    const std::string& Target() const { return target_; }

    // Appends bytes to the temp file; false (and the guard failed) when they cannot be written.
    bool Write(const void* data, size_t size);
    bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
    // Writes bytes at `offset` of the temp file, which grows to hold them. Threads may call it
    // side by side (and nothing else meanwhile) for a file built in pieces as each is made: the
    // bytes are those of the same pieces written in order. A file written so is written only so
    // (no Write or Stream). False (and the guard failed) when the bytes cannot be written.
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // A buffered stream over the temp file for writers that work on FILE*; null when the guard
    // failed. After the first call Write goes through the same stream.
    std::FILE* Stream();

    // Flushes, gives the file its mode, syncs it and renames it over the target. False (and the
    // temp file removed, the old file untouched) when any step fails or a write failed before.
    bool Commit();
    // Drops the new contents: the temp file is removed, the target is untouched.
    void Discard();

private:
    friend class CommitGroup;
    // The steps of Commit: Seal flushes and gives the file its mode, Sync makes its bytes
    // durable, Finish names and closes it and renames it over the target. Each answers false (the
    // guard failed) when it fails or a step before it did.
    bool Seal();
    bool Sync();
    bool Finish();
    // The descriptor of a sealed file whose bytes still need a sync; -1 when none do.
    int SyncDescriptor() const { return Ok() && synced_ ? fd_ : -1; }

    // Keeps the first failure: `what`, with the system's text of `err` unless `said` (the text
    // already says it); ErrorCode() gives `err`.
    bool Fail(const std::string& what, int err, bool said = false);
    bool FailShared(const std::string& what, int err);
    // The sibling temp name pattern (mkostemp's "XXXXXX" at its end).
    std::string TempPattern() const;
    // Links the unnamed file under a fresh sibling name (temp_); false, the guard failed, when not.
    bool NameUnnamedFile();
    // The file being written, for messages.
    std::string Written() const { return temp_.empty() ? "the new " + target_ : temp_; }
    void CloseQuietly();
    // Asks the kernel to start writing out what has been written since the last ask, once that
    // is a good stretch, so the sync in Commit finds most of the file on its way already.
    void StartWriteback(size_t written);

    std::string target_;
    std::string temp_;  // "" while the file is unnamed
    std::string error_;
    std::FILE* stream_ = nullptr;
    int fd_ = -1;
    int errno_ = 0;
    std::atomic<bool> ok_ = true;
    std::mutex failing_;        // WriteAt's threads record their first failure one at a time
    bool synced_ = true;        // Commit syncs the file (not inside a live temporary folder)
    bool newFileMode_ = false;  // the file was made with a new file's mode
    uint64_t written_ = 0;      // bytes handed to Write and Stream's writes so far
    uint64_t writtenBack_ = 0;  // bytes whose writeback has been started
};

// Commits the files of several guards with one wait for the disk: each guard handed over is
// sealed at once, and Commit then makes all of their bytes durable together (their writeback
// started side by side, then each one synced) and only then renames each over its target, in the
// order they came. What a crash leaves is what Commit of each guard would leave: every target
// holds its complete old file or its complete new one. Files still held when the group ends are
// dropped and their targets left as they were.
//
//   platform::CommitGroup group;
//   auto out = std::make_unique<platform::SafeReplace>(path);
//   out->Write(bytes);
//   const platform::CommitGroup::Result kept = group.Add(std::move(out));   // ... more files ...
//   group.Commit();                      // or: for (const std::string& failed : group.Commit()) ...
//   if (!kept.Committed()) Fail(kept.Error());
class CommitGroup {
public:
    // What becomes of one file handed to Add, for the caller that handed it: it tests true when
    // Add kept the file; once the group is committed, Committed() says whether it is in place.
    class Result {
    public:
        Result() = default;  // no file was added
        explicit operator bool() const { return state_ && state_->kept; }
        bool Committed() const { return state_ && state_->committed; }
        // Why the file is not in place: Add's reason or Commit's; "" while it waits, and once it
        // is committed.
        const std::string& Error() const;

    private:
        friend class CommitGroup;
        struct State {
            bool kept = false;
            bool committed = false;
            std::string error;
        };
        std::shared_ptr<State> state_;
    };

    CommitGroup() = default;
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // Seals the guard's file and keeps it for Commit (the result tests true); false, with the
    // reason (also in `error`), when the guard failed before or cannot be sealed (it is dropped
    // and its target left alone; the group does not count it).
    Result Add(std::unique_ptr<SafeReplace> guard, std::string* error = nullptr);
    // Files added since the last Commit.
    size_t Size() const { return files_.size(); }
    // Makes the files durable, renames them over their targets and empties the group. One entry
    // a file in the order added: "" when committed, else why not (its target holds the old file).
    std::vector<std::string> Commit();

private:
    std::vector<std::pair<std::unique_ptr<SafeReplace>, std::shared_ptr<Result::State>>> files_;
};

// Replaces the file at `path` by `size` bytes in one step; false with `error` filled when not.
bool ReplaceFile(const std::string& path, const void* data, size_t size, std::string* error = nullptr,
                 E_AtLink atLink = E_AtLink::WriteTarget);
inline bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    return ReplaceFile(path, bytes.data(), bytes.size(), error);
}

// Copies the regular file `source` over `target` through the same guard: the target holds its
// old contents or the whole copy, never a part. False with `error` filled when not.
bool CopyFileReplacing(const std::string& source, const std::string& target, std::string* error = nullptr);

}  // namespace platform
