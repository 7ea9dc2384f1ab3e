#include "SafeReplace.h"
#include "RegularFile.h"
#include "TempFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform {

namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinkHops = 40;
// Room left in a 255-byte file name for the "." prefix and the ".~sr~XXXXXX" suffix.
constexpr size_t kMaxTempStem = 200;
// The random letters or digits at the end of a temporary name (mkostemp's "XXXXXX").
constexpr size_t kTempLetters = 6;
// Writeback of the bytes written is started every this many bytes.
constexpr uint64_t kWritebackEvery = uint64_t{8} << 20;
// A positioned write this long or longer starts its own writeback.
constexpr size_t kWritebackPiece = size_t{256} << 10;
constexpr uint64_t kPage = 4096;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Unnamed files are given their name through the process's descriptor links.
bool CanNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", F_OK) == 0;
    return can;
}

template <class Call>
int RetryInterrupted(Call call) {
    int rc;
    do {
        rc = call();
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// The kinds of file a new file never takes the place of, as messages name them.
struct S_FileKind {
    mode_t type;
    const char* name;
};
constexpr S_FileKind kFileKinds[] = {
    {S_IFREG, "a regular file"}, {S_IFDIR, "a folder"},  {S_IFIFO, "a FIFO"},          {S_IFCHR, "a character device"},
    {S_IFBLK, "a block device"}, {S_IFSOCK, "a socket"}, {S_IFLNK, "a symbolic link"},
};

}  // namespace

const char* FileKindName(mode_t mode) {
    for (const S_FileKind& kind : kFileKinds) {
        if ((mode & S_IFMT) == kind.type) return kind.name;
    }
    return "no regular file";
}

namespace {

// Why no file can be made at `path` for the length of its name ("" when it can): a name longer
// than the file system of its folder takes.
std::string NameLengthRefusal(const std::string& path) {
    const size_t length = NameOf(path).size();
    if (length <= 14) return "";  // every file system takes names this short
    const long longest = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);
    if (longest <= 0 || length <= static_cast<size_t>(longest)) return "";
    return "its name is " + std::to_string(length) + " bytes long, longer than the " + std::to_string(longest) +
           " bytes the file system takes";
}

// Why a new file cannot take the place of `path`, and the errno that goes with it (0 when it is
// no system error; `*said` when the reason already says what its text would); "" when it can.
std::string Refusal(const std::string& path, E_AtLink atLink, int* err, bool* said) {
    *err = 0;
    *said = false;
    if (path.empty()) return "no file name given";
    const std::string target = atLink == E_AtLink::ReplaceLink ? path : ResolveWriteTarget(path);
    struct stat st {};
    const bool there = ::lstat(target.c_str(), &st) == 0;
    if (target != path) {
        // A link: its end must be a regular file that is there.
        if (!there) return "cannot write " + path + ": it is a link to " + target + ", which does not exist";
        if (!S_ISREG(st.st_mode))
            return "cannot write " + path + ": it is a link to " + target + ", which is " + FileKindName(st.st_mode);
        return "";
    }
    if (NameOf(target).empty() || (there && S_ISDIR(st.st_mode))) {
        *err = EISDIR;
        return "cannot replace " + target;
    }
    if (!there) {
        if (const std::string why = NameLengthRefusal(target); !why.empty()) {
            *err = ENAMETOOLONG;
            *said = true;
            return "cannot write " + target + ": " + why;
        }
    }
    // A device, a FIFO or a socket holds no file's contents: the rename would put a file in its
    // place, and writing into it would lose the bytes or wait for a reader that never comes.
    if (there && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return "cannot write " + target + ": it is " + FileKindName(st.st_mode);
    return "";
}

}  // namespace

std::string ReplaceRefusal(const std::string& path, E_AtLink atLink) {
    int err = 0;
    bool said = false;
    const std::string why = Refusal(path, atLink, &err, &said);
    return err && !said ? why + ": " + std::strerror(err) : why;
}

std::string OutputOverInput(const std::string& input, const std::string& output) {
    struct stat in {};
    struct stat out {};
    if (::stat(input.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0) return "";
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return "";
    return "cannot write " + output + ": it is the input " + input + " itself";
}

std::string OutputRefusal(const std::string& output, const std::vector<std::string>& inputs) {
    std::string why = ReplaceRefusal(output);
    for (size_t i = 0; why.empty() && i < inputs.size(); ++i) why = OutputOverInput(inputs[i], output);
    return why;
}

std::string ResolveWriteTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0) return current;
        link.resize(static_cast<size_t>(n));
        current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
    }
    return current;
}

mode_t NewFileMode() {
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
            break;
        }
    }
    return 0666 & ~mask;
}

SafeReplace::SafeReplace(const std::string& path, E_AtLink atLink) {
    target_ = atLink == E_AtLink::ReplaceLink ? path : ResolveWriteTarget(path);
    int err = 0;
    bool said = false;
    if (const std::string why = Refusal(path, atLink, &err, &said); !why.empty()) {
        Fail(why, err, said);
        return;
    }
    synced_ = !IsInLiveTempDirectory(target_);
    // An unnamed file of the target's folder where the file system has them: it is made without
    // holding the folder, so writers into one folder do not wait on each other while the file
    // system finds room for it, and it goes by itself when the process ends before the commit.
    // It takes its sibling name at the commit.
    // Made with a new file's mode (0666 minus the umask, applied by the system): no one can open
    // it while it has no name, and a new target needs no change of mode at the commit.
    if (CanNameUnnamedFiles()) {
        fd_ = RetryInterrupted([&] { return ::open(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); });
        newFileMode_ = fd_ >= 0;
        if (fd_ >= 0) return;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            Fail("cannot create a file beside " + target_, errno);
            return;
        }
    }
    std::string pattern = TempPattern();
    fd_ = RetryInterrupted([&] { return ::mkostemp(pattern.data(), O_CLOEXEC); });
    if (fd_ < 0) {
        Fail("cannot create a file beside " + target_, errno);
        return;
    }
    temp_ = pattern;
}

std::string TempNamePrefix(const std::string& name) { return "." + name.substr(0, kMaxTempStem) + "." + kTempNameMark; }

bool IsTempNameOf(const std::string& fileName, const std::string& name) {
    return !name.empty() && TempNameTarget(fileName) == name.substr(0, kMaxTempStem);
}

std::string TempNameTarget(const std::string& fileName) {
    // "." name "." mark and the letters.
    const size_t mark = sizeof kTempNameMark - 1;
    if (fileName.size() < 2 + mark + kTempLetters + 1 || fileName[0] != '.') return "";
    const size_t letters = fileName.size() - kTempLetters;
    for (size_t i = letters; i < fileName.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(fileName[i]))) return "";
    if (fileName.compare(letters - mark - 1, mark + 1, std::string(".") + kTempNameMark) != 0) return "";
    const std::string name = fileName.substr(1, letters - mark - 2);
    return name.size() <= kMaxTempStem ? name : "";
}

std::string SafeReplace::TempPattern() const {
    return FolderOf(target_) + "/" + TempNamePrefix(NameOf(target_)) + std::string(kTempLetters, 'X');
}

bool SafeReplace::NameUnnamedFile() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempPattern();
        unsigned char random[kTempLetters] = {};
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return Fail("cannot name " + Written(), errno);
        for (size_t i = 0; i < sizeof random; ++i)
            name[name.size() - sizeof random + i] = kLetters[random[i] % (sizeof kLetters - 1)];
        if (RetryInterrupted(
                [&] { return ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW); }) == 0) {
            temp_ = name;
            return true;
        }
        if (errno != EEXIST) return Fail("cannot name " + Written(), errno);
    }
    return Fail("cannot name " + Written(), EEXIST);
}

SafeReplace::~SafeReplace() { Discard(); }

bool SafeReplace::Fail(const std::string& what, int err, bool said) {
    ok_ = false;
    if (!error_.empty()) return false;
    error_ = err && !said ? what + ": " + std::strerror(err) : what;
    errno_ = err;
    return false;
}

std::FILE* SafeReplace::Stream() {
    // Once made, the stream stays valid until Commit or Discard, so callers may ask each time.
    if (stream_ || !Ok()) return stream_;
    stream_ = ::fdopen(fd_, "wb");
    if (!stream_) Fail("cannot write " + Written(), errno);
    return stream_;
}

bool SafeReplace::Write(const void* data, size_t size) {
    if (!Ok()) return false;
    if (size == 0) return true;
    if (stream_) {
        if (std::fwrite(data, 1, size, stream_) != size) return Fail("cannot write " + Written(), errno);
        StartWriteback(size);
        return true;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail("cannot write " + Written(), errno);
        if (n == 0) return Fail("cannot write " + Written(), EIO);
        done += static_cast<size_t>(n);
    }
    StartWriteback(size);
    return true;
}

bool SafeReplace::FailShared(const std::string& what, int err) {
    std::lock_guard<std::mutex> hold(failing_);
    return Fail(what, err);
}

bool SafeReplace::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (!Ok()) return false;
    if (size == 0) return true;
    if (stream_) return FailShared("cannot write " + Written() + " at an offset through its stream", 0);
    if (offset > static_cast<uint64_t>(INT64_MAX) - size) return FailShared("cannot write " + Written(), EFBIG);
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FailShared("cannot write " + Written(), errno);
        if (n == 0) return FailShared("cannot write " + Written(), EIO);
        done += static_cast<size_t>(n);
    }
    if (synced_ && size >= kWritebackPiece) {
        // Only a hint, as in StartWriteback; the whole pages inside the piece (a page it shares
        // with a piece beside it may not be complete yet).
        const uint64_t first = (offset + kPage - 1) & ~(kPage - 1), end = (offset + size) & ~(kPage - 1);
        if (end > first)
            ::sync_file_range(fd_, static_cast<off_t>(first), static_cast<off_t>(end - first), SYNC_FILE_RANGE_WRITE);
    }
    return true;
}

void SafeReplace::StartWriteback(size_t written) {
    written_ += written;
    if (!synced_ || written_ - writtenBack_ < kWritebackEvery) return;
    // Only a hint: the sync in Commit stays what makes the file durable, so a refusal is no
    // failure. Bytes still in the stream's buffer are not in the range yet; the sync takes them.
    const uint64_t end = written_ & ~(kWritebackEvery - 1);
    ::sync_file_range(fd_, static_cast<off_t>(writtenBack_), static_cast<off_t>(end - writtenBack_),
                      SYNC_FILE_RANGE_WRITE);
    writtenBack_ = end;
}

void SafeReplace::CloseQuietly() {
    // close() is not retried: on Linux the descriptor is gone even when it reports EINTR.
    if (stream_) std::fclose(stream_);
    else if (fd_ >= 0) ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
}

bool SafeReplace::Commit() { return Seal() && Sync() && Finish(); }

bool SafeReplace::Seal() {
    if (!Ok()) {
        Discard();
        return false;
    }
    if (stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_))) Fail("cannot write " + Written(), errno);
    // The old file's permissions, read now so a change made while we wrote is kept too.
    struct stat old {};
    const bool replacing = ::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A file system that keeps no modes (FAT, exFAT, some FUSE drivers) refuses the call: the file
    // keeps the mode that file system gives every file, and the write goes on.
    if (ok_ && (replacing || !newFileMode_) &&
        RetryInterrupted([&] { return ::fchmod(fd_, replacing ? (old.st_mode & 07777) : NewFileMode()); }) != 0 &&
        errno != ENOSYS && errno != EPERM && errno != ENOTSUP)
        Fail("cannot set the mode of " + Written(), errno);
    return Ok() || Finish();
}

bool SafeReplace::Sync() {
    // A file of a live temporary folder goes with the folder: the rename keeps it whole, and a
    // flush to the disk would only make the job wait.
    if (ok_ && synced_ && RetryInterrupted([&] { return ::fsync(fd_); }) != 0) Fail("cannot write " + Written(), errno);
    return ok_ || Finish();
}

bool SafeReplace::Finish() {
    if (ok_ && temp_.empty()) NameUnnamedFile();
    const bool closed = stream_ ? std::fclose(stream_) == 0 : fd_ < 0 || ::close(fd_) == 0;
    const int closeErr = errno;
    stream_ = nullptr;
    fd_ = -1;
    if (ok_ && !closed) Fail("cannot write " + Written(), closeErr);
    if (ok_ && RetryInterrupted([&] { return ::rename(temp_.c_str(), target_.c_str()); }) != 0)
        Fail("cannot replace " + target_, errno);
    if (!ok_) {
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

const std::string& CommitGroup::Result::Error() const {
    static const std::string none;
    return state_ ? state_->error : none;
}

CommitGroup::Result CommitGroup::Add(std::unique_ptr<SafeReplace> guard, std::string* error) {
    Result result;
    result.state_ = std::make_shared<Result::State>();
    if (guard && guard->Seal()) {
        result.state_->kept = true;
        files_.emplace_back(std::move(guard), result.state_);
        return result;
    }
    result.state_->error = !guard                   ? "no file"
                           : guard->Error().empty() ? "cannot write " + guard->Target()
                                                    : guard->Error();
    if (error) *error = result.state_->error;
    return result;
}

std::vector<std::string> CommitGroup::Commit() {
    // The writeback of every file first, so the disk takes them together; then each sync waits
    // only for what is still on its way.
    for (const auto& [file, result] : files_) {
        if (file->SyncDescriptor() >= 0) ::sync_file_range(file->SyncDescriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    for (const auto& [file, result] : files_) file->Sync();
    std::vector<std::string> outcome;
    for (const auto& [file, result] : files_) {
        result->committed = file->Finish();
        if (!result->committed) result->error = file->Error();
        outcome.push_back(result->error);
    }
    files_.clear();
    return outcome;
}

void SafeReplace::Discard() {
    CloseQuietly();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    ok_ = false;
}

bool ReplaceFile(const std::string& path, const void* data, size_t size, std::string* error, E_AtLink atLink) {
    SafeReplace out(path, atLink);
    const bool ok = out.Write(data, size) && out.Commit();
    if (!ok && error) *error = out.Error();
    return ok;
}

bool CopyFileReplacing(const std::string& source, const std::string& target, std::string* error) {
    std::string bytes, why;
    if (!ReadRegularFile(source, &bytes, &why)) {
        if (error) *error = source + ": " + why;
        return false;
    }
    return ReplaceFile(target, bytes.data(), bytes.size(), error);
}

}  // namespace platform
