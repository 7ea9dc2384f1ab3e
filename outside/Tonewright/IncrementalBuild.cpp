#include "IncrementalBuild.h"

#include "buildoutput/BuildLines.h"
#include "buildoutput/OutputRules.h"
#include "buildoutput/UnfinishedWrites.h"
#include "common/TextFunctions.h"
#include "jobformats/FormatTable.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The tool project's text without its [Resources] section: the settings every conversion reads
// (the converter reads the project's own sections too), as a digest.
std::string ProjectSettingsDigest(const S_ToolProject& project) {
    std::ifstream in(project.path, std::ios::binary);
    std::string kept;
    bool inResources = false;
    for (std::string line; std::getline(in, line);) {
        std::string trimmed = line;
        while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' ' || trimmed.back() == '\t'))
            trimmed.pop_back();
        if (!trimmed.empty() && trimmed.front() == '[') {
            std::string name = trimmed;
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            inResources = name == "[resources]";
        }
        if (inResources) continue;
        kept += line + "\n";
    }
    return TextDigest(kept);
}

// A melody plays on the instrument table: its content (not its time, as the wave-table page
// writes it again for every build) is part of a melody's settings.
std::string TableDigest(const S_ToolProject& project) {
    if (project.instrumentTable.empty()) return "none";
    std::string text, why;
    return platform::ReadRegularFile(project.instrumentTable, &text, &why) ? TextDigest(text) : "unreadable";
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

C_IncrementalBuild::C_IncrementalBuild(const S_ToolProject& project, const std::string& deliveryFolder, bool rebuild,
                                       const Printer& print)
    : m_project(project),
      m_twp(fs::path(project.path).lexically_normal().string()),
      m_rebuild(rebuild),
      m_print(print),
      // The converter writes beside the tool project as the job document names it.
      m_outputFolder(fs::path(m_twp).parent_path().string() + "/"),
      m_projectSettings(ProjectSettingsDigest(project)),
      m_converter(ConverterVersion(deliveryFolder)),
      m_record(RecordPath(m_twp), m_outputFolder),
      m_start(Now()) {}

std::string C_IncrementalBuild::InFolder(const std::string& path) const {
    const fs::path given(path);
    return (given.is_absolute() ? given : fs::path(m_outputFolder) / given).lexically_normal().string();
}

std::string C_IncrementalBuild::ExpectedOutput(const S_ToolResource& res, const std::string& found) const {
    return OutputPrefix(m_outputFolder, found) + OutputExtensionForFormat(res.format, 0.0f);
}

bool C_IncrementalBuild::Stamp(const S_ToolResource& res, const std::string& found, S_ConversionStamp* stamp) const {
    // What the source resolves to: a link pointed elsewhere, or a file behind it that changed,
    // is a changed source.
    // Times that do not prove the source (changed within a time step of this build's start, or
    // later, or on a file system whose times prove nothing): its content is kept as a digest; one
    // that cannot be read is not proven at all.
    const bool stamped = StampConversionSource(InFolder(found), m_start, stamp, &m_fileSystems);
    // The row as the converter gets it (the key and the place in the list do not matter).
    S_ToolResource row = res;
    row.key.clear();
    stamp->settings = ResourceValueText(row) + "|" + m_projectSettings;
    if (res.format == kMelodyFormat) stamp->settings += "|table " + TableDigest(m_project);
    stamp->converter = m_converter;
    return stamped;
}

void C_IncrementalBuild::RemoveUnfinishedWrites(const std::map<Json::UInt, std::string>& queued) {
    std::set<std::string> names;  // of the files this build and the earlier ones write in the output folder
    const auto add = [&](const std::string& path) {
        const fs::path file(path);
        if (file.parent_path().string() + "/" == m_outputFolder) names.insert(file.filename().string());
    };
    for (const auto& [index, found] : queued) add(ExpectedOutput(m_project.resources[index], found));
    for (const std::string& file : m_record.MadeFiles()) add(file);
    add(RecordPath(m_twp));
    add(BuildLogPath(m_twp));
    buildoutput::SweepUnfinishedWrites(m_outputFolder, names, [&](const std::string& path, const std::string& name) {
        m_print("Debug: removed " + EscapeControlCharacters(path) + ", the unfinished " +
                EscapeControlCharacters(name) + " of a writer that was stopped");
    });
}

void C_IncrementalBuild::Prepare(std::map<Json::UInt, std::string>* queued, const buildoutput::C_OutputRules& rules) {
    const S_EarlierBuilds earlier = ReadRecord();
    RemoveUnfinishedWrites(*queued);
    const bool resumed = ResumesRebuild(earlier.stoppedRebuild);
    if (m_rebuild && !resumed) RemoveMadeFiles(rules);
    if (earlier.journalFree) StartJournal(resumed);
    TakeOutUnchanged(queued, resumed);
    SayPrepared(queued->size());
}

C_IncrementalBuild::S_EarlierBuilds C_IncrementalBuild::ReadRecord() {
    std::string warning;
    m_recordRead = m_record.Load(&warning);
    if (!m_recordRead)
        m_print("Warning: " + EscapeControlCharacters(warning) +
                "; everything is converted and no earlier output is removed");
    // What a stopped build made is in its journal: the record with it is written now, so this
    // build's own journal can take the journal's place.
    S_EarlierBuilds earlier;
    std::string damage;
    const bool applied = m_recordRead && m_record.ApplyJournal(JournalPath(m_twp), &earlier.stoppedRebuild, &damage);
    if (!damage.empty())
        m_print("Warning: " + EscapeControlCharacters(JournalPath(m_twp)) +
                ", the journal of a build that was stopped: " + EscapeControlCharacters(damage) +
                "; what it holds from there on is dropped and converted again");
    if (applied) {
        m_print("Debug: the work of a build that was stopped is recorded");
        std::string error;
        earlier.journalFree = m_record.Save(&error);
        if (!earlier.journalFree) m_print("Debug: its journal is kept: " + EscapeControlCharacters(error));
    }
    return earlier;
}

bool C_IncrementalBuild::ResumesRebuild(bool stoppedRebuild) const {
    // A Rebuild after a Rebuild that was stopped past its clean-up (the workbench's next Build is
    // one) goes on with it: what that one converted is this rebuild's work, the rest converts.
    const bool resumed = m_rebuild && stoppedRebuild && m_record.Size() > 0;
    if (resumed)
        m_print(
            "Information: Tonewright stand-in: rebuild: going on with the rebuild that was stopped; the "
            "resources it converted are kept");
    return resumed;
}

void C_IncrementalBuild::RemoveMadeFiles(const buildoutput::C_OutputRules& rules) {
    std::vector<std::string> removed, kept;
    m_record.RemoveMadeFiles(rules, &removed, &kept);
    for (const std::string& file : removed)
        m_print("Debug: " + buildoutput::RemovedText(EscapeControlCharacters(file)));
    for (const std::string& file : kept) {
        const std::string owner = rules.OwnerAt(file);
        m_print("Warning: " + EscapeControlCharacters(file) + " is named by the build record but is " +
                (owner.empty() ? "not as a build left it" : owner) + ": it is kept");
    }
    m_print("Information: " + buildoutput::CleanedUpText(removed.size()));
    m_cleanupSteps = removed.size() + kept.size();
}

void C_IncrementalBuild::StartJournal(bool resumed) {
    std::string error;
    if (!m_record.StartJournal(JournalPath(m_twp), m_converter, m_rebuild, resumed, &error))
        m_print("Debug: this build keeps no journal (" + EscapeControlCharacters(error) +
                "): should it be stopped, the next Build converts what it made again");
}

void C_IncrementalBuild::TakeOutUnchanged(std::map<Json::UInt, std::string>* queued, bool resumed) {
    for (auto it = queued->begin(); it != queued->end();) {
        const S_ToolResource& res = m_project.resources[it->first];
        S_ConversionStamp stamp;
        const bool stamped = Stamp(res, it->second, &stamp);
        const std::string output = ExpectedOutput(res, it->second);
        const std::string why = m_rebuild && !resumed          ? "a rebuild"
                                : !FindFormatEntry(res.format) ? "a format the converter does not convert"
                                : !stamped                     ? "its source cannot be looked at"
                                                               : m_record.WhyNotCurrent(output, stamp);
        if (why.empty()) {
            m_record.Settled(output, stamp);
            m_print("Information: " +
                    buildoutput::UnchangedText(EscapeControlCharacters(it->second), EscapeControlCharacters(output)));
            ++m_unchanged;
            it = queued->erase(it);
            continue;
        }
        if (!m_rebuild)
            m_print("Debug: " +
                    buildoutput::ConvertedAgainText(EscapeControlCharacters(it->second), EscapeControlCharacters(why)));
        m_stamps[it->first] = stamp;
        if (!stamped) m_unproven.insert(it->first);
        ++it;
    }
}

void C_IncrementalBuild::SayPrepared(size_t toConvert) const {
    // The clean-up is the first part of a rebuild's progress: its files, then the conversions.
    if (m_cleanupSteps > 0)
        m_print("Information: (" + std::to_string(m_cleanupSteps) + "/" + std::to_string(m_cleanupSteps + toConvert) +
                ") Tonewright stand-in: rebuild: clean-up done");
    if (m_unchanged > 0)
        m_print("Information: Tonewright stand-in: " + std::to_string(m_unchanged) + " of " +
                std::to_string(m_project.resources.size()) +
                " resources unchanged since the last build, not converted again");
}

std::string RecordNotKeptWarning(const std::string& error) {
    return "Warning: cannot keep the record of this build (" + EscapeControlCharacters(error) +
           "): the next Build converts everything";
}

void C_IncrementalBuild::Done(const std::map<Json::UInt, std::string>& queued, Json::UInt index,
                              const std::string& converted, bool failed) {
    const auto found = queued.find(index);
    if (found == queued.end() || !m_done.insert(index).second) return;
    const S_ToolResource& res = m_project.resources[index];
    // A resource without a result (its converter ended before it, or named no output) failed.
    if (failed || converted.empty()) {
        m_record.Forget(ExpectedOutput(res, found->second));
        return;
    }
    const std::string output = InFolder(converted);
    std::vector<S_FileStamp> made;
    S_FileStamp file;
    // A source that could not be stamped proves nothing next time: its output converts again.
    if (m_unproven.count(index) || !StampFile(output, &file)) {
        m_record.Forget(output);
        return;
    }
    // Only the output: the converter writes its companions into it and says no other file it
    // wrote, so a file of a companion's name beside it (saved meanwhile, or with a time ahead) is a
    // user's.
    made.push_back(file);
    const S_ConversionStamp& stamp = m_stamps[index];
    m_record.Remember(output, stamp, made);
    // The stamp was taken before the converter opened the source. Should the source now resolve
    // to another file, or have changed (a link pointed at another take while it was converted),
    // the output may be of another file than the stamp says: it is converted again next time.
    S_ConversionStamp after;
    if (!StampConversionSource(InFolder(found->second), m_start, &after, &m_fileSystems) ||
        !(after.source == stamp.source) || after.sourceDigest != stamp.sourceDigest) {
        m_print("Debug: " + EscapeControlCharacters(found->second) +
                " changed while it was converted: the next Build converts it again");
        m_record.Forget(output);
    }
}

platform::CommitGroup::Result C_IncrementalBuild::Finish(const std::map<Json::UInt, std::string>& queued,
                                                         const std::map<Json::UInt, std::string>& converted,
                                                         platform::CommitGroup* commits) {
    for (const auto& [index, found] : queued) {
        const auto done = converted.find(index);
        Done(queued, index, done == converted.end() ? std::string() : done->second, done == converted.end());
    }
    // The build ended: its journal goes once the record is in place, and also when the record
    // cannot be kept (as the warning says, the next Build converts everything).
    std::string error;
    // An unchanged Build keeps the record as it is: nothing in it changed.
    if (!m_record.Changed()) {
        m_record.RemoveJournal();
        return {};
    }
    if (!commits) {
        if (!m_record.Save(&error)) m_print(RecordNotKeptWarning(error));
        m_record.RemoveJournal();
        return {};
    }
    std::unique_ptr<platform::SafeReplace> out = m_record.Written(&error);
    platform::CommitGroup::Result added;
    if (out) added = commits->Add(std::move(out), &error);
    if (!added) {
        m_print(RecordNotKeptWarning(error));
        m_record.RemoveJournal();
    }
    return added;
}
