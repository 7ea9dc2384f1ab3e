/*
 * Owns one producer's job queue: a lock file named after its token and a shared-memory block
 * holding the job document. Create makes the lock file, notes the producer's pid in it, then makes
 * the block. Write and Refill change the block under the queue's lock, which is taken for each
 * call unless Hold keeps it across calls. Remove undoes only what this object created and disarms
 * the signal handlers that RemoveOnSignals installs; those handlers delete the same two names and
 * pass the signal on to the converters before the process stops. RemoveQueuesOfGoneProducers
 * clears queues whose producing process no longer exists.
 */
#include "JobQueueProducer.h"

#include <csignal>
#include <cstring>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "JobFeed.h"
#include "platform/NamedLock.h"
#include "platform/ProcessState.h"
#include "platform/ShmQueue.h"

namespace {

constexpr char kTokenStart[] = "resforgeRVB";

}  // namespace

// Example: pid 1234 gives "resforgeRVB1234/ResFileList/Proc1234", and a pid of zero or below
// stands for the calling process.
std::string MakeProducerToken(pid_t pid) {
    const std::string number = std::to_string(pid > 0 ? pid : getpid());
    return kTokenStart + number + "/ResFileList/Proc" + number;
}

std::vector<std::string> RemoveQueuesOfGoneProducers() {
    // By the lock files of this user's folder: a producer makes its lock file before its block and
    // removes it after, so a queue left behind always left its lock file.
    const std::string start = EscapeObjectName(kTokenStart);
    std::vector<std::string> removed;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(RuntimeFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, start.size(), start) != 0) continue;
        // strtol reads the digits right after the prefix; a name whose rest is no number gives 0
        // and is skipped.
        const long pid = std::strtol(name.c_str() + start.size(), nullptr, 10);
        // Only the exact names of a producer's token, and only once its process is gone.
        if (pid <= 0 || pid > INT32_MAX) continue;
        const std::string token = MakeProducerToken(static_cast<pid_t>(pid));
        const std::string lock = NamedLockPath(QueueMutexName(token));
        // Rebuilding the token from the pid and demanding the exact lock path rejects files that
        // only share the prefix.
        if (lock != entry.path().string() || !platform::ProcessIsGone(static_cast<pid_t>(pid))) continue;
        for (const std::string& path : {"/dev/shm" + PosixShmName(QueueBlockName(token)), lock}) {
            struct stat st {};
            // lstat refuses symbolic links and files of other users, so only this user's regular
            // files are unlinked.
            if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) continue;
            if (unlink(path.c_str()) == 0) removed.push_back(path);
        }
    }
    return removed;
}

namespace {

// Declared ahead because Remove, defined before it, disarms the handlers.
void StopRemovingOnSignals();
constexpr const char* kProducerNote = "producer ";

// Why a queue of the token exists already: its lock file names the producer that made it.
std::string ExistingQueueHint(const std::string& token) {
    // Reads the notes under the queue's lock; the note Create writes first starts with "producer "
    // and the pid.
    const std::string lockPath = NamedLockPath(QueueMutexName(token));
    const std::string block = "/dev/shm" + PosixShmName(QueueBlockName(token));
    C_NamedLock lock;
    std::string notes;
    if (lock.Open(QueueMutexName(token)) == E_NamedObjectOpen::Ok && lock.Lock()) lock.ReadNotes(notes);
    long pid = 0;
    if (notes.rfind(kProducerNote, 0) == 0) pid = std::strtol(notes.c_str() + std::strlen(kProducerNote), nullptr, 10);
    // A kill with signal 0 only probes, and EPERM means the process exists under another user, so
    // it counts as alive.
    const bool alive = pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    if (alive)
        return "the queue of this token is in use by process " + std::to_string(pid) + "; choose another token with -t";
    return std::string("a queue of this token was left behind by ") +
           (pid > 0 ? "process " + std::to_string(pid) + ", which is gone" : "a producer that is gone") + ": remove " +
           lockPath + " and " + block + ", or choose another token with -t";
}

// The job document into the token's queue block, its writer holding the queue's lock.
bool WriteBlock(const std::string& token, const std::string& document, std::string* error) {
    std::string why;
    // TooLong is told apart so a document larger than kJobQueueBlockSize gets its own message.
    switch (WriteSharedText(QueueBlockName(token), document, kJobQueueBlockSize, nullptr, &why)) {
    case E_SharedWrite::Written: return true;
    case E_SharedWrite::TooLong:
        if (error) *error = "the job document does not fit into the queue's block: " + why;
        return false;
    default:
        if (error) *error = "cannot write the queue's block: " + why;
        return false;
    }
}

}  // namespace

C_JobQueueProducer::C_JobQueueProducer(std::string token) : m_token(std::move(token)) {}

// Removes only what Create made, so a queue made by another producer is left in place.
C_JobQueueProducer::~C_JobQueueProducer() {
    Remove();
    Release();
}

bool C_JobQueueProducer::Hold(std::string* error) {
    // A second Hold keeps the lock already taken.
    if (m_held) return true;
    auto lock = std::make_unique<C_NamedLock>();
    if (lock->Open(QueueMutexName(m_token), error) != E_NamedObjectOpen::Ok) return false;
    if (!lock->Lock()) {
        if (error) *error = "cannot take the queue's lock";
        return false;
    }
    // Stored only once locking succeeds, so a set m_held means the lock is taken; Write and Refill
    // then skip their own locking.
    m_held = std::move(lock);
    return true;
}

void C_JobQueueProducer::Release() { m_held.reset(); }

bool C_JobQueueProducer::Create(std::string* error) {
    if (!C_NamedLock::CreateLockFile(QueueMutexName(m_token), error)) {
        // errno still holds the lock file's creation error here, and EEXIST adds a hint about
        // whoever made the existing queue.
        if (errno == EEXIST && error) *error += " (" + ExistingQueueHint(m_token) + ")";
        return false;
    }
    // Set before anything else can fail, so each Remove below also deletes the lock file.
    m_lockCreated = true;
    {
        // This lock lives only in this scope and is released before the block is created.
        C_NamedLock lock;
        if (lock.Open(QueueMutexName(m_token), error) != E_NamedObjectOpen::Ok || !lock.Lock() ||
            !lock.AppendNote(kProducerNote + std::to_string(getpid()) + "\n")) {
            Remove();
            return false;
        }
    }
    if (!CreateSharedBlock(QueueBlockName(m_token), kJobQueueBlockSize, error)) {
        if (error && errno == EEXIST) *error += " (" + ExistingQueueHint(m_token) + ")";
        Remove();
        return false;
    }
    m_blockCreated = true;
    return true;
}

bool C_JobQueueProducer::Write(const std::string& document, std::string* error) {
    // The block's text counts a terminating zero byte, so one inside the document would end it
    // early.
    if (document.find('\0') != std::string::npos) {
        if (error) *error = "the job document holds a zero byte";
        return false;
    }
    C_NamedLock own;
    // Without Hold, a lock is opened and taken through the guard for this write alone; with Hold,
    // the held lock already covers it.
    if (!m_held && own.Open(QueueMutexName(m_token), error) != E_NamedObjectOpen::Ok) return false;
    std::optional<C_NamedLockGuard> guard;
    if (!m_held) guard.emplace(own);
    return WriteBlock(m_token, document, error);
}

bool C_JobQueueProducer::Refill(C_JobFeed& feed, std::string* error) {
    if (feed.Pending() == 0) return true;
    // The lock is opened once and kept for later calls, since refills repeat while the converters
    // run.
    if (!m_held && !m_refillLock) {
        auto lock = std::make_unique<C_NamedLock>();
        if (lock->Open(QueueMutexName(m_token), error) != E_NamedObjectOpen::Ok) return false;
        m_refillLock = std::move(lock);
    }
    std::optional<C_NamedLockGuard> guard;
    if (!m_held) {
        guard.emplace(*m_refillLock);
        // Held reports whether locking worked; refilling without the lock could clash with
        // converters taking entries.
        if (!guard->Held()) {
            if (error) *error = "cannot take the queue's lock";
            return false;
        }
    }
    if (!m_refillView) m_refillView = std::make_unique<C_SharedTextEditor>(QueueBlockName(m_token));
    std::optional<std::string> refilled;
    bool fed = true;
    std::string why;
    // The callback only reads: feed.Refill sees the block's current text, and any new text is
    // written afterwards by WriteBlock while the guard still holds the lock.
    const E_NamedObjectOpen opened = m_refillView->Edit(
        [&](char* text, size_t length) {
            fed = feed.Refill(std::string_view(text, length), kJobQueueBlockSize, &refilled, error);
            return length;
        },
        &why);
    if (opened != E_NamedObjectOpen::Ok) {
        if (error) *error = "cannot read the queue's block" + (why.empty() ? std::string() : ": " + why);
        return false;
    }
    // A failing feed.Refill has already set error, and no refilled text means nothing was due.
    if (!fed) return false;
    if (!refilled) return true;
    return WriteBlock(m_token, *refilled, error);
}

namespace {

// Whether the document's queue is empty; nothing when the block cannot be read or holds no job
// document.
std::optional<bool> QueueEmpty(C_JobQueueProducer& queue) {
    std::string text;
    if (!queue.Read(text, nullptr)) return std::nullopt;
    const std::optional<S_QueueEnd> end = FindQueueEnd(text);
    if (!end) return std::nullopt;
    return end->empty;
}

}  // namespace

// The optional is compared with true or false, so an unreadable block answers false to both RanDry
// and HoldsEntries.
bool C_JobQueueProducer::RanDry() { return QueueEmpty(*this) == true; }

bool C_JobQueueProducer::HoldsEntries() { return QueueEmpty(*this) == false; }

// Opens and takes a lock of its own for the read, whether or not Hold is in effect.
bool C_JobQueueProducer::Read(std::string& document, std::string* error) {
    C_NamedLock lock;
    if (lock.Open(QueueMutexName(m_token), error) != E_NamedObjectOpen::Ok) return false;
    C_NamedLockGuard guard(lock);
    std::string why;
    if (ReadSharedText(QueueBlockName(m_token), document, &why) != E_NamedObjectOpen::Ok) {
        if (error) *error = "cannot read the queue's block" + (why.empty() ? std::string() : ": " + why);
        return false;
    }
    return true;
}

// Disarms the handlers first and drops the editor's view before the block goes. Each name is
// removed only if this object created it, and the flags are cleared so a second call, as from the
// destructor, removes nothing.
void C_JobQueueProducer::Remove() {
    StopRemovingOnSignals();
    m_refillView.reset();
    if (m_blockCreated) RemoveSharedBlock(QueueBlockName(m_token));
    if (m_lockCreated) C_NamedLock::RemoveLockFile(QueueMutexName(m_token));
    m_blockCreated = m_lockCreated = false;
}

namespace {

// What the signal handler needs, made before any signal can come: nothing is built inside it.
constexpr size_t kMaxForwarded = 64;
// Filled by RemoveOnSignals ahead of time; an empty block name tells the handler there is nothing
// to remove.
char g_blockName[256];
char g_lockPath[4096];
char g_notice[512];
pid_t g_converters[kMaxForwarded];
volatile sig_atomic_t g_converterCount = 0;
// What handled each stop signal before the queue did (a program's own last word); it runs after
// the queue's work.
struct sigaction g_before[NSIG];

// Uses write directly because stdio functions may not be called from a signal handler; a failed
// write is ignored.
void WriteText(const char* text) {
    const size_t length = std::strlen(text);
    ssize_t ignored = write(STDERR_FILENO, text, length);
    (void)ignored;
}

// Hands the signal to the program's earlier handler if there was one. Otherwise it restores the
// default action and raises the signal again, so the process ends as it would have.
void StopAsBefore(int signal) {
    const auto before = g_before[signal].sa_handler;
    if (before != SIG_DFL && before != SIG_IGN && before != nullptr) {
        before(signal);
        return;
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// Unlinks the block and lock file by their prepared names, forwards the signal to the converters,
// writes the notice, then stops as before.
void RemoveQueueAndStop(int signal) {
    if (!g_blockName[0]) {
        StopAsBefore(signal);
        return;
    }
    shm_unlink(g_blockName);
    unlink(g_lockPath);
    // A reader that went away (SIGPIPE) stops the converters as a termination would.
    for (sig_atomic_t i = 0; i < g_converterCount; ++i) kill(g_converters[i], signal == SIGPIPE ? SIGTERM : signal);
    WriteText(g_notice);
    StopAsBefore(signal);
}

// Clearing the count first means a handler that runs in between forwards nothing.
void StopRemovingOnSignals() {
    // The handler stays (a signal ends the producer either way) but has nothing left to remove.
    g_converterCount = 0;
    g_blockName[0] = '\0';
}

}  // namespace

void C_JobQueueProducer::RemoveOnSignals(const std::vector<pid_t>& converters) {
    const std::string block = PosixShmName(QueueBlockName(m_token));
    const std::string lock = NamedLockPath(QueueMutexName(m_token));
    // Names that do not fit the fixed buffers leave the handlers uninstalled rather than
    // truncated.
    if (block.size() >= sizeof g_blockName || lock.size() >= sizeof g_lockPath) return;
    std::memcpy(g_blockName, block.c_str(), block.size() + 1);
    std::memcpy(g_lockPath, lock.c_str(), lock.size() + 1);
    // The notice is formatted now, because the handler only copies out prepared text.
    std::snprintf(g_notice, sizeof g_notice,
                  "%s: interrupted; the queue's shared-memory block and lock file were removed\n",
                  program_invocation_short_name);
    size_t count = 0;
    for (pid_t pid : converters) {
        // At most 64 converters are kept. Pids of zero or below are dropped, since kill with such
        // a pid signals whole process groups.
        if (pid > 0 && count < kMaxForwarded) g_converters[count++] = pid;
    }
    g_converterCount = static_cast<sig_atomic_t>(count);
    struct sigaction action {};
    action.sa_handler = RemoveQueueAndStop;
    sigemptyset(&action.sa_mask);
    // All four stop signals stay blocked while the handler runs, so a second one cannot enter it
    // midway.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        // The earlier action is kept only if it is not this handler already (a repeated call) and
        // is not a SA_SIGINFO handler, since StopAsBefore calls it through sa_handler.
        if (before.sa_handler != RemoveQueueAndStop && !(before.sa_flags & SA_SIGINFO)) g_before[signal] = before;
        sigaction(signal, &action, nullptr);
    }
}
