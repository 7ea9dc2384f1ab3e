/*
 * Makes and plays sample previews. Each service owns a folder named "<pid>.XXXXXX" below a shared
 * "MIDI_PlaySound" folder, and clears away folders left by dead processes when it starts.
 * MakePreview names each preview with a counter taken under lock_, then links or deciphers the
 * source. PlaySample and PreparePreview keep a PreviewRecord per source in prepared_ so later
 * calls reuse it. PlaySample also pushes onto queue_, which the play worker empties one entry per
 * round. Every shared list and the counter are touched only while lock_ is held.
 */
#include "PreviewService.h"

#include "SearchPath.h"

#include "common/CipherKeys.h"
#include "platform/TempFile.h"
#include "workbench/base/PathCrc64.h"
#include "workbench/base/PipedRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <stdlib.h>
#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace wavetable {
namespace {

constexpr char kTempName[] = "MIDI_PlaySound";

std::string Utf8(const QString& text) { return text.toStdString(); }

// The fixed folder is used only when it is a real folder of ours that nobody else may write.
bool IsPrivateFolder(const std::string& path) {
    // lstat rather than stat, so a link placed at the fixed name is judged as a link and rejected,
    // never followed to some other folder.
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    // (mode & 077) == 0 means group and others have no bits at all; the folder must also belong to
    // this user.
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// The process id a service's folder is named after ("<pid>.XXXXXX"), 0 when the name is none of ours.
pid_t OwnerOf(const std::string& name) {
    // Only "<digits>.<rest>" names count: "1234.ab12cd" gives 1234, while ".x", "12a.x" and "abc"
    // give 0.
    const size_t dot = name.find('.');
    if (dot == 0 || dot == std::string::npos) return 0;
    pid_t pid = 0;
    for (size_t i = 0; i < dot; ++i) {
        // Stopping once pid passes 100000000 keeps pid * 10 + 9 below 2^31, so a long digit run
        // cannot overflow pid_t.
        if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Several workbenches (and the command-line builds) run side by side: each service makes its
// previews in a folder of its own below the shared one, so emptying it never takes another's
// previews away. Folders left by processes that are gone are removed.
QString MakePrivateTempFolder(QString root) {
    if (root.isEmpty()) root = QDir::tempPath();
    std::string parent = Utf8(root) + "/" + kTempName;
    // mkdir fails when the name already exists; if what exists is not private, a fresh
    // "MIDI_PlaySound.XXXXXX" from mkdtemp is used instead.
    if (mkdir(parent.c_str(), 0700) != 0 && !IsPrivateFolder(parent)) {
        std::string pattern = parent + ".XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return {};
        parent = pattern;
    }
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = OwnerOf(it->path().filename().string());
        // kill(pid, 0) sends nothing, it only probes. Only ESRCH (no such process) marks the owner
        // gone; EPERM means it lives under another user, so its folder is kept.
        if (owner <= 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
        // symlink_status, so a link that only looks like a folder is skipped, not followed into
        // its target.
        if (!fs::is_directory(fs::symlink_status(it->path(), ec))) continue;
        PreviewService::ClearFolder(QString::fromStdString(it->path().string()));
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
    // The "<pid>." prefix is what OwnerOf reads, so a later service can tell whether this folder's
    // owner is still alive.
    std::string pattern = parent + "/" + std::to_string(getpid()) + ".XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) return QString::fromStdString(pattern);
    return {};
}

// A preview that is still there to play: the link and what it points to, or the deciphered copy.
bool PreviewExists(const QString& preview) {
    std::error_code ec;
    return fs::exists(Utf8(preview), ec);
}

bool IsWax(const QString& path) { return QFileInfo(path).suffix().toUpper() == QStringLiteral("WAX"); }

}  // namespace

void SilentPlayer::Play(const QString& path) {
    LogToHost(log_, PLUGIN_LEVEL_WARNING, QStringLiteral("Cannot play [%1]: no sound output is set up.").arg(path),
              kPaneOutput);
}

// silent_ is built from options_.log after options_ was moved in; this works because options_ is
// declared before silent_.
PreviewService::PreviewService(Options options) : options_(std::move(options)), silent_(options_.log) {
    if (options_.player == nullptr) options_.player = &silent_;
    tempFolder_ = MakePrivateTempFolder(options_.tempRoot);
    const int repeat = 1;
    playWorker_.SetRepeat(&repeat);
    // The worker rests 100 ms between rounds, but a queued play or a stop wakes it at once: a
    // click sounds without waiting out the rest, and stopping the worker never waits for it.
    playWorker_.SetBody([this] {
        RunPlayQueueOnce();
        (void)wake_.try_acquire_for(std::chrono::milliseconds(kRestMs));
    });
}

// The workers stop first, so no round hands the player a file that is being deleted below.
PreviewService::~PreviewService() {
    StopWorkers();
    options_.player->StopAll();
    if (tempFolder_.isEmpty()) return;
    ClearFolder(tempFolder_);
    std::error_code ec;
    fs::remove(Utf8(tempFolder_), ec);
}

// The hex text has no leading zeros (a hash 0x0A1F gives "A1F"), and an empty path still hashes to
// a key.
QString PreviewService::ProjectKey(const QString& toolProjectPath) {
    const QByteArray bytes = toolProjectPath.toUtf8();
    return QString::number(ComputePathCrc64(bytes.constData(), static_cast<size_t>(bytes.size())), 16).toUpper();
}

void PreviewService::SetProjectKey(const QString& key) {
    projectKey_ = key;
    // The project folder is made only when there is both a key and a temporary folder; otherwise
    // previews go straight into tempFolder_.
    if (!key.isEmpty() && !tempFolder_.isEmpty()) QDir().mkpath(ProjectFolder());
}

QString PreviewService::ProjectFolder() const {
    return projectKey_.isEmpty() ? QString() : tempFolder_ + u'/' + projectKey_;
}

// Waits at most kLockMs. On a timeout the caller skips its work instead of stalling the UI thread
// behind a worker.
bool PreviewService::Lock(std::unique_lock<std::timed_mutex>& lock) {
    lock = std::unique_lock<std::timed_mutex>(lock_, std::defer_lock);
    return lock.try_lock_for(std::chrono::milliseconds(kLockMs));
}

QString PreviewService::MakePreview(const QString& source) {
    if (tempFolder_.isEmpty()) return {};
    int32_t number = 0;
    {
        // The counter is taken under the lock, so two previews never share a name.
        std::unique_lock<std::timed_mutex> lock;
        if (!Lock(lock)) return {};
        number = counter_++;
    }
    // A project's folder that went meanwhile is made again rather than mixing its previews with others.
    const QString project = ProjectFolder();
    if (!project.isEmpty()) QDir().mkpath(project);
    const QString folder = !project.isEmpty() && QFileInfo(project).isDir() ? project : tempFolder_;
    // Width 3 is a minimum: 7 gives "PlayFile007.wav", 1234 gives "PlayFile1234.wav".
    const QString preview = folder + QStringLiteral("/PlayFile%1.wav").arg(number, 3, 10, QLatin1Char('0'));
    if (IsWax(source)) return DecryptSample(source, preview) ? preview : QString();
    std::error_code ec;
    const fs::path target = Utf8(preview);
    fs::remove(target, ec);
    // A symbolic link is tried first. fs::exists follows it, so a link that fails or dangles is
    // replaced by a hard link to the same source.
    fs::create_symlink(Utf8(source), target, ec);
    if (ec || !fs::exists(target)) {
        fs::remove(target, ec);
        fs::create_hard_link(Utf8(source), target, ec);
    }
    // symlink_status checks the name itself; it is empty only when neither kind of link could be
    // made.
    return fs::exists(fs::symlink_status(target)) ? preview : QString();
}

int32_t PreviewService::DecryptSample(const QString& source, const QString& preview) {
    if (!IsWax(source)) return 0;
    if (!QFileInfo(options_.decryptTool).isExecutable()) {
        LogToHost(options_.log, PLUGIN_LEVEL_WARNING,
                  QStringLiteral("Can't preview [%1]: the decrypt program is missing.").arg(source), kPaneOutput);
        return 0;
    }
    std::string key, error;
    if (!GetCipherKey(E_CipherKey::Settings, key, &error)) {
        LogToHost(options_.log, PLUGIN_LEVEL_WARNING,
                  QStringLiteral("Can't preview [%1]: %2").arg(source, QString::fromStdString(error)), kPaneOutput);
        return 0;
    }
    // Every decipher works on a private copy of its own, removed on every path.
    std::optional<platform::TempFile> temp = platform::TempFile::Create("TempFile", ".wax", nullptr, Utf8(tempFolder_));
    if (!temp) return 0;
    const std::string& copy = temp->path();
    std::error_code ec;
    fs::copy_file(Utf8(source), copy, fs::copy_options::overwrite_existing, ec);
    // The old preview is removed first, so a stale file cannot pass the existence check at the
    // end.
    fs::remove(Utf8(preview), ec);
    PipedProcess child;
    if (StartPipedProcess(&child, options_.decryptTool,
                          {QString::fromStdString(copy), QString::fromStdString(key), preview})) {
        QString line;
        // The child's output is read to its end before waiting for it to exit.
        while (ReadPipedLine(&child, &line)) {}
        const platform::ProcessExit exit = child.process.Wait();
        ClosePipedProcess(&child);
        if (exit.CombinedCode() != 0) {
            fs::remove(Utf8(preview), ec);
            return 0;
        }
    }
    // When the tool could not be started at all, the preview removed above is absent and the
    // result is 0.
    return QFileInfo::exists(preview) ? 1 : 0;
}

int32_t PreviewService::PlaySample(const QString& title, const QStringList& dirs) {
    QString source;
    if (!FindSampleFile(title, dirs, &source)) return 0;
    {
        std::unique_lock<std::timed_mutex> lock;
        if (Lock(lock)) {
            // A record whose file has vanished is dropped first, so a cleared folder leads to a
            // new preview instead of a dead path.
            DropVanishedRecord(source);
            for (const PreviewRecord& record : prepared_)
                if (record.source == source) {
                    // Reuses the prepared preview: the same file is queued again and no new
                    // counter number is spent.
                    queue_.push_back(record);
                    wake_.release();
                    return 1;
                }
        }
    }
    // MakePreview takes lock_ itself, and a timed_mutex is not recursive, so the lock above must
    // be released first.
    const QString preview = MakePreview(source);
    if (preview.isEmpty()) return 0;
    std::unique_lock<std::timed_mutex> lock;
    if (Lock(lock)) {
        PreviewRecord record{source, preview, {}, 0};
        queue_.push_back(record);
        prepared_.push_back(record);
        wake_.release();
    }
    return 1;
}

int32_t PreviewService::PreparePreview(const QString& source, WaveFormat* format, int32_t* dataSize) {
    if (!QFileInfo::exists(source)) return 0;
    {
        std::unique_lock<std::timed_mutex> lock;
        if (!Lock(lock)) return 0;
        DropVanishedRecord(source);
        for (PreviewRecord& record : prepared_) {
            if (record.source != source) continue;
            // A record made by PlaySample has dataSize 0; its format is read here once and then
            // cached in the record.
            if (record.dataSize == 0) {
                WaveParser parser;
                int error = 0;
                if (!parser.ReadWaveInfo(Utf8(record.preview), &error) || error != kWaveOk) return 0;
                record.format = parser.GetFormat();
                record.dataSize = parser.DataSize();
            }
            *format = record.format;
            *dataSize = record.dataSize;
            return 1;
        }
    }
    // Made outside the lock for the same reason as in PlaySample; a parse failure leaves no
    // record, so the next call tries again.
    const QString preview = MakePreview(source);
    if (preview.isEmpty()) return 0;
    std::unique_lock<std::timed_mutex> lock;
    if (!Lock(lock)) return 0;
    WaveParser parser;
    int error = 0;
    if (!parser.ReadWaveInfo(Utf8(preview), &error) || error != kWaveOk) return 0;
    prepared_.push_back({source, preview, parser.GetFormat(), parser.DataSize()});
    *format = parser.GetFormat();
    *dataSize = parser.DataSize();
    return 1;
}

void PreviewService::DropVanishedRecord(const QString& source) {
    prepared_.erase(std::remove_if(prepared_.begin(), prepared_.end(),
                                   [&](const PreviewRecord& record) {
                                       return record.source == source && !PreviewExists(record.preview);
                                   }),
                    prepared_.end());
}

// The queue is emptied before the player is silenced, so the worker has nothing left to start
// afterwards.
void PreviewService::StopSound() {
    {
        std::unique_lock<std::timed_mutex> lock;
        if (Lock(lock)) queue_.clear();
    }
    options_.player->StopAll();
}

void PreviewService::RunPlayQueueOnce() {
    QString path;
    {
        std::unique_lock<std::timed_mutex> lock;
        if (Lock(lock) && !queue_.empty()) {
            path = queue_.front().preview;
            queue_.erase(queue_.begin());
        }
    }
    // The player is called after the lock is released, so a slow Play never holds up PlaySample or
    // StopSound.
    if (!path.isEmpty()) options_.player->Play(path);
}

void PreviewService::RunPreparePreviews(const PreparationSnapshot& snapshot,
                                        const std::function<bool()>& stopRequested) {
    for (const QString& title : snapshot.titles) {
        QString source;
        if (FindSampleFile(title, snapshot.dirs, &source)) {
            WaveFormat format;
            int32_t size = 0;
            PreparePreview(source, &format, &size);
        }
        // The stop is checked after each sample, so a stop waits for at most one sample's
        // preparation.
        if (stopRequested()) return;
    }
}

void PreviewService::StartPlayWorker() {
    // A running worker is stopped first: told to stop before it is woken, it ends the round it is
    // in rather than beginning another and resting in it.
    playWorker_.RequestStop();
    wake_.release();
    playWorker_.Start();
}

void PreviewService::StartPreparation(PreparationSnapshot snapshot) {
    // The running body reads snapshot_ by reference, so the worker must be stopped before
    // snapshot_ is replaced.
    prepareWorker_.Stop();
    snapshot_ = std::move(snapshot);
    prepareWorker_.SetBody(
        [this] { RunPreparePreviews(snapshot_, [this] { return prepareWorker_.IsRunning() == 0; }); });
    prepareWorker_.Start();
}

void PreviewService::StopPreparation() { prepareWorker_.Stop(); }

void PreviewService::StopWorkers() {
    playWorker_.RequestStop();
    // The release wakes a worker resting in try_acquire_for, so Stop does not wait out the rest of
    // up to kRestMs.
    wake_.release();
    playWorker_.Stop();
    prepareWorker_.Stop();
}

void PreviewService::ClearFolder(const QString& folder) {
    std::error_code ec;
    const fs::path root = Utf8(folder);
    // A link at the root is not a folder by symlink_status, so nothing behind it is emptied.
    if (!fs::is_directory(fs::symlink_status(root, ec))) return;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (fs::is_directory(status)) {
            ClearFolder(QString::fromStdString(entry.string()));
            fs::remove(entry, ec);
        } else {
            fs::remove(entry, ec);  // a link goes, its target stays
        }
    }
}

// lock_guard blocks without the timeout; it returns a copy taken under the lock.
int32_t PreviewService::Counter() {
    std::lock_guard<std::timed_mutex> lock(lock_);
    return counter_;
}

// Returns a copy, so the caller may use it while the workers change prepared_.
std::vector<PreviewRecord> PreviewService::Prepared() {
    std::lock_guard<std::timed_mutex> lock(lock_);
    return prepared_;
}

QString PreviewService::BuildSampleTooltip(const QString& title, const QStringList& dirs) {
    QString path;
    if (!FindSampleFile(title, dirs, &path)) return {};
    const QFileInfo info(path);
    WaveFormat format;
    int32_t size = 0;
    // A format with sampleRate 0 counts as unknown, and the tooltip is then empty.
    if (!info.exists() || !PreparePreview(path, &format, &size) || format.sampleRate == 0) return {};
    // The length from the byte rate: right for every channel count and sample width.
    const double seconds = format.byteRate != 0 ? static_cast<double>(size) / format.byteRate : 0.0;
    return QStringLiteral("File: %1\r\nModified:  %2\r\nSampling rate:  %3 Hz\r\nPlay Length:  %4 sec")
        .arg(path, info.lastModified().toString(QStringLiteral("yyyy/MM/dd, HH:mm:ss")))
        .arg(format.sampleRate)
        .arg(seconds, 0, 'f', 3);
}

}  // namespace wavetable
