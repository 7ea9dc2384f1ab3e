// A Build that converts only what changed and a Rebuild that cleans first, over the build record
// (BuildRecord.h). Before the queue is filled, Prepare removes what writers stopped before their
// rename left of this project's outputs, and either takes the resources whose output is
// current out of the queue, saying so ("Information: (unchanged) <resource> -> <output>"), or, for
// a Rebuild, removes the files earlier builds made; after the converters ended, Finish records what
// each conversion wrote. A resource's output is current when the record holds it made from the same
// source (the file it resolves to through any symbolic link, its device, inode, size and times, and
// its content when those times are too recent to prove it), the same row and
// project settings and the same converter, and every file that conversion wrote is still as it was
// left. What a build made is journaled as it is done (BuildRecord.h): a stopped build's work is
// known to the next one, which converts only what is not done and warns of nothing it made.
//
//   C_IncrementalBuild incremental(project, deliveryFolder, options.rebuild, print);
//   incremental.Prepare(&queued);
//   ... convert what is left in queued, calling Done(queued, index, output, failed) as each result comes ...
//   incremental.Finish(queued, relay.Converted());   // or Finish(..., &group): group.Commit() puts the record in place
#pragma once

#include "BuildRecord.h"
#include "toolproject/ToolProject.h"

#include <json/json.h>

namespace buildoutput {
class C_OutputRules;
}

#include <functional>
#include <map>
#include <set>
#include <string>

// The warning for a build record that cannot be kept, with the reason.
std::string RecordNotKeptWarning(const std::string& error);

class C_IncrementalBuild {
public:
    using Printer = std::function<void(const std::string&)>;

    C_IncrementalBuild(const S_ToolProject& project, const std::string& deliveryFolder, bool rebuild,
                       const Printer& print);

    // `queued`: resource index -> the resource's file as found; `rules`: whose files the project's
    // names are (FindToolResources), which a Rebuild's removals keep to.
    void Prepare(std::map<Json::UInt, std::string>* queued, const buildoutput::C_OutputRules& rules);
    // A result came for a queued resource (as Prepare left `queued`): what its conversion made is
    // recorded at once, and journaled, so a build stopped before Finish keeps it known.
    void Done(const std::map<Json::UInt, std::string>& queued, Json::UInt index, const std::string& output,
              bool failed);
    // `queued` as Prepare left it; `converted`: resource index -> output of each conversion (those
    // not said Done yet are recorded now, the rest of `queued` forgotten). The
    // record is saved at once, or, given `commits`, added to it, to be committed with the caller's
    // own files (one wait for the disk for all); a record that cannot be kept is said at once, or
    // for one that fails in the group by the caller (RecordNotKeptWarning). The journal then goes
    // (here, or by the caller once the group is committed). Answers the record's handle in
    // `commits` (false when none was added there).
    platform::CommitGroup::Result Finish(const std::map<Json::UInt, std::string>& queued,
                                         const std::map<Json::UInt, std::string>& converted,
                                         platform::CommitGroup* commits = nullptr);

    size_t Unchanged() const { return m_unchanged; }
    // The files a rebuild's clean-up looked at (removed or kept): the progress steps before the
    // first conversion.
    size_t CleanupSteps() const { return m_cleanupSteps; }
    // The output a resource's conversion writes: the output folder, "Audio_" and its name.
    std::string ExpectedOutput(const S_ToolResource& res, const std::string& found) const;

private:
    // What earlier builds left that this one goes on from.
    struct S_EarlierBuilds {
        bool stoppedRebuild = false;  // the journal is of a Rebuild that was stopped
        bool journalFree = true;      // no stopped build's journal is kept: this build's may take its place
    };

    // The steps of Prepare, in their order. Reads the record and what a stopped build's journal
    // adds to it (the record with it is saved, so this build's journal can take its place).
    S_EarlierBuilds ReadRecord();
    // Whether this Rebuild goes on with one that was stopped past its clean-up.
    bool ResumesRebuild(bool stoppedRebuild) const;
    // A Rebuild's clean-up: removes the files earlier builds made (those `rules` let go).
    void RemoveMadeFiles(const buildoutput::C_OutputRules& rules);
    // From here on, what this build makes is journaled (BuildRecord.h).
    void StartJournal(bool resumed);
    // Takes the resources whose output is current out of `queued` and stamps the rest.
    void TakeOutUnchanged(std::map<Json::UInt, std::string>* queued, bool resumed);
    // The progress of the clean-up and the count of resources not converted again.
    void SayPrepared(size_t toConvert) const;
    // Removes the temporary files (buildoutput::SweepUnfinishedWrites) of this project's outputs
    // that a writer stopped before its rename left in the output folder: of the outputs of `queued`,
    // of every file the record names there, of the record and of the build log.
    void RemoveUnfinishedWrites(const std::map<Json::UInt, std::string>& queued);
    // False when the source resolves to no file that can be stamped: it is converted.
    bool Stamp(const S_ToolResource& res, const std::string& found, S_ConversionStamp* stamp) const;

    // `path` made absolute against the tool project's folder, never the current folder (a build
    // whose folder goes away has none).
    std::string InFolder(const std::string& path) const;

    const S_ToolProject& m_project;
    std::string m_twp;  // the tool project's absolute path (the caller makes it so, once)
    bool m_rebuild;
    const Printer& m_print;
    std::string m_outputFolder;
    std::string m_projectSettings;  // what every resource's conversion depends on besides its row
    std::string m_converter;        // every stamp views this one text
    C_BuildRecord m_record;
    // Read once for the whole build: the mount table and each file system's type.
    mutable C_FileSystemView m_fileSystems;
    bool m_recordRead = true;
    int64_t m_start = 0;  // when the build started (file-time nanoseconds)
    size_t m_unchanged = 0;
    size_t m_cleanupSteps = 0;
    std::map<Json::UInt, S_ConversionStamp> m_stamps;  // of the resources left to convert
    std::set<Json::UInt> m_unproven;                   // those whose source could not be stamped
    std::set<Json::UInt> m_done;                       // those whose result came (Done)
};
