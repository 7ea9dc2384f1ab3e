// Sample previews: every sample that is listened to, or whose format the page shows, gets a
// preview file "PlayFile%.3d.wav" in a private temporary folder (or in the project's preview
// folder below it): a link to a ".wav" source, a deciphered copy of a ".wax" source made by the
// installed `decrypt` program. A play worker plays the queued previews one after another; a
// preparation worker makes the previews of a whole table in the background.
//
//   PreviewService previews({.decryptTool = binDir + "/decrypt", .log = sink, .player = &player});
//   previews.StartPlayWorker();
//   previews.PlaySample("kick", db.searchDirs);     // queued, played by the worker
#pragma once

#include "HostLog.h"
#include "WaveParser.h"

#include "workbench/base/ManageThread.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <semaphore>
#include <vector>

namespace wavetable {

struct PreviewRecord {
    QString source;   // the sample file found on the search path
    QString preview;  // its preview file
    WaveFormat format;
    int32_t dataSize = 0;  // 0: the format is not read yet
};

// Sound output of the previews.
class PreviewPlayer {
public:
    virtual ~PreviewPlayer() = default;
    // Plays the file at once, cutting off whatever still sounds.
    virtual void Play(const QString& path) = 0;
    virtual void StopAll() = 0;
};

// The player when no other is given (command-line uses and tests): every play is a warning line.
class SilentPlayer : public PreviewPlayer {
public:
    explicit SilentPlayer(HostLogSink* log) : log_(log) {}
    void Play(const QString& path) override;
    void StopAll() override {}

private:
    HostLogSink* log_;
};

// What the preparation worker walks: the samples' titles and the search folders, copied on the
// UI thread when the worker starts, so edits made meanwhile never reach it.
struct PreparationSnapshot {
    QStringList titles;  // every instrument's samples, then every drum's
    QStringList dirs;
};

class PreviewService {
public:
    struct Options {
        QString tempRoot;     // the system's temporary folder when empty
        QString decryptTool;  // the installed `decrypt` program
        HostLogSink* log = nullptr;
        PreviewPlayer* player = nullptr;
    };
    explicit PreviewService(Options options);
    // Stops both workers and any sound, then removes the temporary folder.
    ~PreviewService();
    PreviewService(const PreviewService&) = delete;
    PreviewService& operator=(const PreviewService&) = delete;

    // A folder of this service's own ("<pid>.XXXXXX") in "MIDI_PlaySound" below the temporary
    // folder when that is the user's own and private (0700), else in a fresh private folder.
    const QString& TempFolder() const { return tempFolder_; }
    // "%llX" of the path hash of the tool project's UTF-8 path.
    static QString ProjectKey(const QString& toolProjectPath);
    // The project's preview folder below the temporary folder (made now); empty key: none.
    void SetProjectKey(const QString& key);
    QString ProjectFolder() const;

    // Queues a preview of the sample for the play worker; 0 when it is not found or no preview
    // could be made.
    int32_t PlaySample(const QString& title, const QStringList& dirs);
    // The format and data size of the source's preview, made when needed; 0 when unknown.
    int32_t PreparePreview(const QString& source, WaveFormat* format, int32_t* dataSize);
    // Deciphers a ".wax" source into the preview path; 1 when the preview exists afterwards.
    int32_t DecryptSample(const QString& source, const QString& preview);

    void StartPlayWorker();
    void StartPreparation(PreparationSnapshot snapshot);
    void StopPreparation();
    void StopWorkers();
    // Silences what plays and forgets the plays still queued (a project is closed).
    void StopSound();

    // One round of the play worker: the oldest queued preview goes to the player.
    void RunPlayQueueOnce();
    // The preparation worker's run: every sample of the snapshot; stops between samples when told.
    void RunPreparePreviews(const PreparationSnapshot& snapshot, const std::function<bool()>& stopRequested);

    // Deletes everything below the folder (links are removed, never followed); the folder stays.
    static void ClearFolder(const QString& folder);

    int32_t Counter();
    std::vector<PreviewRecord> Prepared();

    // "File: ...\r\nModified:  ...\r\nSampling rate:  %d Hz\r\nPlay Length:  %.3f sec", empty when the
    // sample is not found or its format is unknown.
    QString BuildSampleTooltip(const QString& title, const QStringList& dirs);

private:
    static constexpr int kLockMs = 100;
    static constexpr int kRestMs = 100;  // the play worker's rest between rounds
    QString MakePreview(const QString& source);
    // Forgets the source's record when its preview file went (its folder was emptied); under the lock.
    void DropVanishedRecord(const QString& source);
    bool Lock(std::unique_lock<std::timed_mutex>& lock);

    Options options_;
    QString tempFolder_;
    QString projectKey_;
    int32_t counter_ = 0;
    std::timed_mutex lock_;
    std::vector<PreviewRecord> queue_;
    std::vector<PreviewRecord> prepared_;
    PreparationSnapshot snapshot_;
    // Wakes the resting play worker (a play was queued, or the worker is to stop); extra wakes
    // only cost an empty round.
    std::counting_semaphore<> wake_{0};
    CManageThread playWorker_;
    CManageThread prepareWorker_;
    SilentPlayer silent_;
};

}  // namespace wavetable
