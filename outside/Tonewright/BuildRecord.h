// What the builds of a tool project made, kept beside it (RecordPath: "AudioRes.build.record" for
// "AudioRes.twp", JSON): the output folder the builds wrote into, the versions of the converters
// they ran (each text once), and for each output file the resource it came from (the file it
// resolves to, with its size and time), the row's and the project's settings it was converted
// with, the files the conversion wrote (the output, as the converter says it, with its size and
// time; records of earlier builds may name companions beside it too) and which of those
// converters converted it. A file is stamped by its device, inode, size and its modification and
// change times in nanoseconds; a source whose times were not safely older
// than the build that converted it (a file system's time step is up to 2 s), or that lies on a file
// system whose times prove nothing (FAT, exFAT, FUSE, network: TimesCanProve), also has a digest of
// its content kept, which the next build compares. A Build converts only the resources whose
// output is missing or stale; a Rebuild first removes the files earlier builds wrote (only those
// still as the build left them, and only "Audio_*" files of the output folder: the record is a
// file anyone can edit, so it never decides what else is removed). A record of another folder (a
// project copied with its record) counts as no record.
//
//   C_BuildRecord record(RecordPath(twp), outputFolder);
//   record.Load(&warning);
//   if (record.IsCurrent(output, stamp)) { ... unchanged ... }   // stamp: StampConversionSource
//   record.Remember(output, stamp, madeFiles);
//   record.Save(&error);                    // or group.Add(record.Written(&error)), committed with other files
//
// A build writes its record when it ends; what it made before that is kept in a journal beside the
// record (JournalPath), a line a conversion as each is done, so a build stopped before its end
// leaves its work known: the next build applies the journal to the record it reads. The journal's
// first line names the output folder and the converter, and whether the build dropped the record's
// entries (a Rebuild's clean-up); a line cut short by the stop ends it.
//
//   record.Load(&warning); record.ApplyJournal(JournalPath(twp), &rebuild, &damage);  // a stopped build's work
//   record.StartJournal(JournalPath(twp), converter, cleared, carry, &error);  // Remember and Forget now go into it
//   ... record.Save(&error); record.RemoveJournal();
#pragma once

#include "platform/FileTimes.h"
#include "platform/SafeReplace.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Json {
class Value;
}
namespace buildoutput {
class C_OutputRules;
}
struct stat;
struct statfs;

// A file as the build saw it.
struct S_FileStamp {
    std::string path;
    uint64_t size = 0;
    int64_t time = 0;    // modification time, nanoseconds since the epoch
    int64_t change = 0;  // status change time, nanoseconds since the epoch
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const S_FileStamp&) const = default;
    // False for a stamp of a record of an earlier layout, which held the path, size and time only.
    bool Full() const { return change != 0 || inode != 0; }
    // Whether `now` is the file this stamp was taken of, as far as the stamp tells.
    bool Matches(const S_FileStamp& now) const {
        return Full() ? *this == now : path == now.path && size == now.size && time == now.time;
    }
};
// The stamp of a regular file (not following a symbolic link); false when there is none.
bool StampFile(const std::string& path, S_FileStamp* stamp);
// The stamp of what a source path resolves to, through every symbolic link on the way (of the
// file itself and of its folders): the resolved path, with that file's size and time. A source
// given as a link is then converted again when the link is pointed elsewhere or what it points
// to changes. False when it resolves to no regular file (`stamp` then holds the path alone).
bool StampSource(const std::string& path, S_FileStamp* stamp);
// Whether a file system's times prove a file's content (platform/FileTimes.h), under the names the
// build's stamps use.
using S_StampCalls = platform::S_FileSystemCalls;
inline S_StampCalls SetStampCalls(S_StampCalls calls) { return platform::SetFileSystemCalls(calls); }
using platform::C_FileSystemView;
using platform::TimesCanProve;
// A digest of a source's content, with its kind: "xxh3:" and the 16 hex digits of its XXH3 64-bit
// hash; "" when it cannot be read. A record's digest of another kind (the bare 64-bit FNV-1a of the
// build tool before) proves nothing: such a source converts once.
std::string FileDigest(const std::string& path);
// Whether a kept digest is of the kind FileDigest makes.
bool IsCurrentDigestKind(const std::string& digest);
// A digest of a text in memory (the settings a conversion depends on): 16 hex digits of its 64-bit
// FNV-1a, as the records hold them.
std::string TextDigest(const std::string& bytes);
// How much older than a build a source's times must be to prove it unchanged by themselves: a
// change within a file system's time step (2 s on FAT) can leave both times as they were.
constexpr int64_t kSettledNanoseconds = 3'000'000'000;

// What decides a resource's output: its source, the settings and the converter.
struct S_ConversionStamp {
    S_FileStamp source;
    // The digest of the source's content when its times cannot prove it (FileDigest): too recent,
    // or on a file system whose times prove nothing (TimesCanProve); "" when they prove it.
    std::string sourceDigest;
    std::string settings;  // the row's job entry and the project's settings, one text
    // The converter's version (ConverterVersion), over 1 KB: one text the caller keeps for the
    // whole build, viewed by every resource's stamp rather than copied into each.
    std::string_view converter;
    bool operator==(const S_ConversionStamp&) const = default;
};

// The stamp of a resource's source as a build that started at `start` (file-time nanoseconds)
// takes it: what its path resolves to, and the digest of its content where its times cannot prove
// it. False when it resolves to no regular file, or its content is needed and cannot be read.
bool StampConversionSource(const std::string& path, int64_t start, S_ConversionStamp* stamp);
// The same through a build's view of the file systems (read once for all its sources).
bool StampConversionSource(const std::string& path, int64_t start, S_ConversionStamp* stamp,
                           C_FileSystemView* fileSystems);

// The version of the converter a build runs: the name, size and time of every program and
// component in the delivery folder (the converter, its encoder and outside tools, their settings).
std::string ConverterVersion(const std::string& deliveryFolder);

// "<tool project without its extension>.build.record".
std::string RecordPath(const std::string& twp);
// "<tool project without its extension>.build.journal": what the build under way has made so far.
std::string JournalPath(const std::string& twp);

class C_BuildRecord {
public:
    explicit C_BuildRecord(std::string path, std::string outputFolder);
    ~C_BuildRecord();
    C_BuildRecord(const C_BuildRecord&) = delete;
    C_BuildRecord& operator=(const C_BuildRecord&) = delete;

    // Reads the record; a missing one is an empty record. False with a warning when it cannot be
    // read or is the record of another output folder (the record is then empty: everything
    // converts, nothing is removed). A record of the earlier layout, which repeated the converter's
    // version in every entry, is read as well.
    bool Load(std::string* warning);
    bool Save(std::string* error) const;
    // The record written into its guard, not yet in place (Commit it, or add it to a commit
    // group); null with `error` filled when it cannot be written.
    std::unique_ptr<platform::SafeReplace> Written(std::string* error) const;

    // True when `output` was made from exactly this stamp and every file that conversion wrote is
    // still as it was left.
    bool IsCurrent(const std::string& output, const S_ConversionStamp& stamp) const {
        return WhyNotCurrent(output, stamp).empty();
    }
    // Why `output` is not current ("no output of an earlier build", "the source changed", ...);
    // "" when it is. A source whose conversion kept a digest of it is read and compared.
    std::string WhyNotCurrent(const std::string& output, const S_ConversionStamp& stamp) const;
    // `output` was found current and its source's times now prove it (`stamp` holds no digest):
    // its kept digest is no longer needed.
    void Settled(const std::string& output, const S_ConversionStamp& stamp);
    // A conversion wrote `made` (the output first) from `stamp`.
    void Remember(const std::string& output, const S_ConversionStamp& stamp, const std::vector<S_FileStamp>& made);
    // A conversion of `output` failed: it is no longer current, but what it made earlier stays
    // known for a Rebuild.
    void Forget(const std::string& output);

    // Removes every output the recorded builds wrote that is still as they left it and the output
    // rules let go (an "Audio_*" regular file of the output folder, no row's source or file of the
    // project), forgetting them all. Other files an entry names (the companions builds before
    // recorded beside their outputs) are never removed. `removed` and `kept` get the paths.
    void RemoveMadeFiles(const buildoutput::C_OutputRules& rules, std::vector<std::string>* removed,
                         std::vector<std::string>* kept);

    // Applies the journal of a build that was stopped, when it names this output folder; true when
    // it held anything (the record then differs from the file it was read from). `rebuild` tells
    // whether that build was a Rebuild past its clean-up (the record then holds only its work).
    // A journal that cannot be read, of another folder, or with a damaged line (not the last one
    // cut short by the stop) is applied up to there and `damage` says why; "" otherwise.
    bool ApplyJournal(const std::string& path, bool* rebuild, std::string* damage);
    // Starts this build's journal at `path`, in place of any there: `converter` is the version
    // every conversion of this build is made by, `cleared` that the entries were all dropped (a
    // Rebuild's), `carry` that the entries made by `converter` are journaled again at once (a
    // Rebuild that goes on with a stopped one's work). False with the reason when it cannot be
    // made (nothing is then journaled).
    bool StartJournal(const std::string& path, std::string_view converter, bool cleared, bool carry,
                      std::string* error);
    // Closes the journal and removes it: the record that holds its work is in place.
    void RemoveJournal();

    size_t Size() const { return m_entries.size(); }
    // Whether the record differs from the file it was read from (an unchanged Build keeps that
    // file as it is).
    bool Changed() const { return m_changed; }
    // Every file the recorded builds wrote (the outputs, and companions earlier records name).
    std::vector<std::string> MadeFiles() const;

private:
    struct S_Entry {
        S_FileStamp source;
        std::string sourceDigest;
        std::string settings;
        size_t converter = 0;  // into m_converters
        bool current = false;
        std::vector<S_FileStamp> made;
    };
    bool LoadEntries(const Json::Value& root, std::string* warning);
    bool IsOurs(const S_FileStamp& file, const buildoutput::C_OutputRules& rules) const;
    size_t ConverterIndex(std::string_view version);
    // Appends one line to the journal; a journal that cannot be written is closed.
    void Journal(const Json::Value& line);
    // Journals what a conversion of `output` made.
    void JournalMade(const std::string& output, const S_FileStamp& source, const std::string& sourceDigest,
                     const std::string& settings, const std::vector<S_FileStamp>& made);

    std::string m_path;
    std::string m_outputFolder;                // with a trailing "/"
    std::vector<std::string> m_converters;     // every converter version the entries name, once
    std::map<std::string, S_Entry> m_entries;  // by output path
    std::string m_journalPath;
    int m_journal = -1;  // this build's journal, open for appending
    bool m_changed = false;
};
