#include "Resforge.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <strings.h>

#include "buildoutput/OutputRules.h"
#include "common/CUMessage.h"
#include "common/JsonText.h"
#include "common/TextFunctions.h"
#include "converter/ConvertResource.h"
#include "converter/EncoderOutput.h"
#include "converter/JobDocument.h"
#include "converter/MergeROMLocator.h"
#include "converter/ModuleStatInfoMgr.h"
#include "converter/MsgWnd.h"
#include "converter/PrjStatResInfo.h"
#include "interfaces/VexilonServices.h"
#include "platform/NamedLock.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"
#include "platform/ShmQueue.h"

namespace {

// The job context keeps the project path in a fixed-size field; longer paths than this are
// refused rather than cut.
constexpr size_t kMaxProjectPathBytes = 4096;

// The outputs of this many jobs are made durable with one wait for the disk (and at the latest
// once the first of them has waited kLongestCommitWait), then renamed into place; their jobs' lines
// and results are printed only then.
constexpr size_t kCommitGroupJobs = 16;
constexpr auto kLongestCommitWait = std::chrono::milliseconds(100);

void PrintLine(int type, const std::string& text, uint32_t resIdx = 0, uint32_t locIdx = 0) {
    C_MsgWnd window;
    window.Create(resIdx, locIdx);
    OutputCUMessage(&window, type, text.c_str(), nullptr, 0);
}

// The outputs go to the project's folder; without a project path, or with a relative one, that
// is (below) the converter's working folder, which the user would not guess: say which it is.
void ReportRelativeOutputFolder(const std::string& projectPath) {
    if (!projectPath.empty() && projectPath[0] == '/') return;
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    if (ec) folder = ".";
    const std::string relative = FolderOfPath(projectPath);
    if (!relative.empty()) folder += "/" + relative;
    if (folder.back() == '/' && folder.size() > 1) folder.pop_back();
    PrintLine(1, std::string(projectPath.empty() ? "Job document: no project path \"TwpProj\""
                                                 : "Job document: the project path \"TwpProj\" is relative") +
                     "; the outputs go to the folder " + folder);
}

std::string DiagnosticLine(const std::string& text) {
    return "resforge: " + EscapeControlCharacters(text, "\t") + "\n";
}

void PrintDiagnostic(const std::string& text) {
    std::fputs(DiagnosticLine(text).c_str(), stderr);
    std::fflush(stderr);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// Writes the remaining document back into the block: its styled text (made beforehand, outside
// the lock), or the compact text when only that fits. False when neither fits (the block is left
// unchanged).
bool WriteBack(const std::string& blockName, const Json::Value& root, const std::string& styled, std::string& error) {
    std::string why;
    E_SharedWrite written = WriteSharedText(blockName, styled, kJobQueueBlockSize, nullptr, &why);
    if (written == E_SharedWrite::TooLong)
        written = WriteSharedText(blockName, CompactDocumentText(root), kJobQueueBlockSize, nullptr, &why);
    if (written == E_SharedWrite::TooLong) {
        error = "The job queue does not fit into its shared-memory block any more (" + why +
                "); the queue was left unchanged.";
        return false;
    }
    // A block that cannot be opened for writing loses the write-back, as the producer must keep
    // it open for the whole batch.
    return true;
}

// The run's outputs are noted in the queue lock's file, one compact JSON array [output, resource]
// a line, so every converter of the batch knows which resource wrote a file before.
std::string OutputNote(const std::string& output, const std::string& resource) {
    Json::Value note(Json::arrayValue);
    note.append(output);
    note.append(resource);
    return WriteJsonText(note, false) + "\n";
}

// The outputs noted in the lock file so far, output -> the resource that wrote it last. Each job
// reads only the notes added since the one before (under the lock) and parses them after letting
// the lock go, so the cost of a job stays the same however long the batch has run and the other
// converters wait on no parsing.
class C_OutputNotes {
public:
    // The notes added since the last call, read under the lock; false when they cannot be read.
    bool Read(const C_NamedLock& lock, std::string& added) const { return lock.ReadNotes(added, m_read); }

    // Takes what Read gave (outside the lock).
    void Take(const std::string& added) {
        // Only whole lines: a note is appended in one piece under the lock, so a part line is
        // none of ours and is looked at again next time.
        const size_t whole = added.rfind('\n');
        if (whole == std::string::npos) return;
        m_read += whole + 1;
        for (size_t start = 0; start <= whole;) {
            const size_t end = added.find('\n', start);
            TakeLine(added.data() + start, added.data() + end);
            start = end + 1;
        }
    }

    // The resource of the latest note on the output; "" when none.
    std::string WriterOf(const std::string& output) const {
        const auto found = m_writers.find(output);
        return found == m_writers.end() ? std::string() : found->second;
    }

private:
    void TakeLine(const char* begin, const char* end) {
        // The other notes (the producer's line) are not arrays.
        if (begin == end || *begin != '[') return;
        Json::Value note;
        try {
            if (!m_reader->parse(begin, end, &note, nullptr)) return;
        } catch (const Json::Exception&) {
            return;
        }
        if (note.isArray() && note.size() == 2 && note[0].isString() && note[1].isString())
            m_writers[note[0].asString()] = note[1].asString();
    }

    std::unique_ptr<Json::CharReader> m_reader{Json::CharReaderBuilder().newCharReader()};
    size_t m_read = 0;
    std::unordered_map<std::string, std::string> m_writers;
};

enum class E_Pass { Converted, EndRun };

struct S_PassOutcome {
    E_Pass pass = E_Pass::EndRun;
    int exitCode = kResforgeExitOk;
};

class C_ResforgeRun {
public:
    explicit C_ResforgeRun(const S_ResforgeArgs& args)
        : m_args(args), m_blockName(QueueBlockName(args.token)), m_mutexName(QueueMutexName(args.token)) {}

    int Run() {
        if (!OpenLock()) return kResforgeExitOk;
        m_context.SetOutputCommits(&m_commits);
        for (;;) {
            const S_PassOutcome outcome = Pass();
            if (outcome.pass == E_Pass::EndRun) {
                CommitPending();
                return outcome.exitCode;
            }
        }
    }

private:
    bool OpenLock() {
        std::string why;
        switch (m_lock.Open(m_mutexName, &why)) {
        case E_NamedObjectOpen::Ok: return true;
        case E_NamedObjectOpen::Missing: {
            // Without the producer's lock the queue cannot be shared safely; with no block
            // either, there simply is no queue.
            std::string text;
            if (ReadSharedText(m_blockName, text) != E_NamedObjectOpen::Missing)
                Diagnose("the job queue's lock file " + NamedLockPath(m_mutexName) + " does not exist");
            return false;
        }
        default: Diagnose(why); return false;
        }
    }

    S_PassOutcome Pass() {
        S_JobEntry job;
        S_PassOutcome outcome;
        if (m_firstPass) {
            if (!TakeFirstJob(job, outcome)) return outcome;
            return Convert(job);
        }
        {
            std::optional<C_NamedLockGuard> guard;
            if (!Hold(guard, outcome) || !TakeJob(job, outcome)) return outcome;
        }
        return Convert(job);
    }

    // Takes the queue's lock for the guard's scope; a refusal is said and ends the run.
    bool Hold(std::optional<C_NamedLockGuard>& guard, S_PassOutcome& outcome) {
        guard.emplace(m_lock);
        if (guard->Held()) return true;
        Diagnose("cannot take the job queue's lock");
        outcome = {E_Pass::EndRun, kResforgeExitFailed};
        return false;
    }

    // A pass under the lock after the first: the text in the block is one a converter wrote, and
    // the pass only cuts the first entry out of it in place, whatever the queue's length.
    bool TakeJob(S_JobEntry& job, S_PassOutcome& outcome) {
        outcome = {E_Pass::EndRun, kResforgeExitOk};
        std::string why, error;
        E_TextPop popped = E_TextPop::Unsure;
        const E_NamedObjectOpen opened = m_queueText.Edit(
            [&](char* text, size_t length) {
                popped = PopQueueEntryInPlace(text, length, job, error);
                return length;
            },
            &why);
        if (opened != E_NamedObjectOpen::Ok) {
            if (opened != E_NamedObjectOpen::Missing) Diagnose(why);
            return false;
        }
        switch (popped) {
        case E_TextPop::Taken: return true;
        case E_TextPop::Empty: return false;
        case E_TextPop::Refused: return Fail(error, outcome);
        case E_TextPop::Unsure: break;
        }
        // Not a text this program wrote: read the whole document, take its first entry and
        // write the rest back, all under the lock.
        std::string text;
        Json::Value root;
        if (!ReadBlock(text) || !ParseDocument(text, root)) return false;
        std::string styled;
        if (!CutFirstEntry(root, job, styled, outcome)) return false;
        if (!WriteBack(m_blockName, root, styled, error)) return Fail(error, outcome);
        return true;
    }

    // The first pass reads the whole document: the run's settings are in it, and unless the text
    // is already in this program's own form it is written back that way, for later passes to cut
    // entries out of in place. The reading and writing work on a copy outside the lock, so that
    // the other converters go on taking jobs meanwhile; under the lock the rewritten text
    // replaces the block's only while that is still the text copied, else the pass starts over.
    bool TakeFirstJob(S_JobEntry& job, S_PassOutcome& outcome) {
        for (;;) {
            outcome = {E_Pass::EndRun, kResforgeExitOk};
            std::string text;
            Json::Value root;
            {
                std::optional<C_NamedLockGuard> guard;
                if (!Hold(guard, outcome) || !ReadBlock(text)) return false;
            }
            if (!ParseDocument(text, root)) return false;
            if (m_firstPass) {
                S_RunSettings settings;
                std::string error;
                if (!ReadRunSettings(root, settings, error)) return Fail(error, outcome);
                if (settings.projectPath.size() >= kMaxProjectPathBytes)
                    return Fail("Job document: the project path \"TwpProj\" is too long.", outcome);
                ApplyRunSettings(settings, m_moduleInfo, m_context, m_args.rebuildAll);
                ReportRelativeOutputFolder(settings.projectPath);
                KnowDocumentFiles(root, settings.projectPath);
                m_firstPass = false;
            }
            std::optional<C_NamedLockGuard> guard;
            if (IsOwnText(root, text)) return Hold(guard, outcome) && TakeJob(job, outcome);
            std::string styled;
            if (!CutFirstEntry(root, job, styled, outcome) || !Hold(guard, outcome)) return false;
            if (!StillTheText(text)) continue;
            std::string error;
            if (!WriteBack(m_blockName, root, styled, error)) return Fail(error, outcome);
            return true;
        }
    }

    // Every source the document names, and the tool project's files: no job's output takes the
    // place of one (the producer checked the whole batch; this converter sees the jobs left in it).
    void KnowDocumentFiles(Json::Value& root, const std::string& projectPath) {
        m_outputRules.AddProjectFiles(projectPath);
        Json::Value* queue = nullptr;
        std::string error;
        if (GetQueue(root, queue, error) && queue) {
            for (const Json::Value& entry : *queue) {
                S_JobEntry job;
                if (ReadJobEntry(entry, job, error)) KnowSource(job.resFile);
            }
        }
        m_context.SetOutputRules(&m_outputRules);
    }
    void KnowSource(const std::string& source) {
        if (m_knownSources.insert(source).second)
            m_outputRules.AddSource(source, "the job of \"" + EscapeControlCharacters(source) + "\"");
    }

    // The block's text; false ends the run (no block, or one that cannot be read, said).
    bool ReadBlock(std::string& text) {
        std::string why;
        const E_NamedObjectOpen opened = ReadSharedText(m_blockName, text, &why);
        if (opened != E_NamedObjectOpen::Ok) {
            if (opened != E_NamedObjectOpen::Missing) Diagnose(why);
            return false;
        }
        return true;
    }

    // False ends the run: the run still ends with 0 as for an empty queue, but never without a word.
    bool ParseDocument(const std::string& text, Json::Value& root) {
        std::string error;
        if (ParseJobDocument(text, root, &error)) return true;
        Say(3, error);
        return false;
    }

    // True when the text is the document as this program writes it back (styled, or compact,
    // which has no line breaks), so that its entries can be cut out in place.
    static bool IsOwnText(const Json::Value& root, const std::string& text) {
        try {
            const bool styled = text.find('\n') != std::string::npos;
            return (styled ? StyledDocumentText(root) : CompactDocumentText(root)) == text;
        } catch (const Json::Exception&) {
            return false;
        }
    }

    // True when the block still holds exactly `text`.
    bool StillTheText(const std::string& text) {
        bool same = false;
        m_queueText.Edit([&](char* now, size_t length) {
            same = length == text.size() && std::memcmp(now, text.data(), length) == 0;
            return length;
        });
        return same;
    }

    // Takes the first entry out of the document and makes the styled text of the rest. False
    // ends the run (an empty queue, or an error said in one line).
    bool CutFirstEntry(Json::Value& root, S_JobEntry& job, std::string& styled, S_PassOutcome& outcome) {
        Json::Value* queue = nullptr;
        std::string error;
        if (!GetQueue(root, queue, error)) return Fail(error, outcome);
        if (queue->empty()) return false;
        Json::Value entry;
        queue->removeIndex(0, &entry);
        if (!ReadJobEntry(entry, job, error)) return Fail(error, outcome);
        try {
            styled = StyledDocumentText(root);
        } catch (const Json::Exception& e) {
            // A document the JSON library cannot write ends the run like one it cannot read.
            Say(3, std::string("The job queue was not written back: ") + e.what());
            return false;
        }
        return true;
    }

    bool Fail(const std::string& error, S_PassOutcome& outcome) {
        Say(3, error);
        outcome = {E_Pass::EndRun, kResforgeExitFailed};
        return false;
    }

    // Steps outside the lock: one job through the pipeline. Its output waits in the commit group
    // with those of the jobs before; its lines and result are printed when the group commits.
    S_PassOutcome Convert(const S_JobEntry& job) {
        KnowSource(job.resFile);
        C_PrjStatResInfo record(job.resFile.c_str());
        record.SetFormat(job.format);
        S_ConvertParams* params = record.GetConvertParams();
        params->loop = job.loop ? 1 : 0;
        params->eq = job.eq ? 1 : 0;
        params->bitRate = job.bitRate;
        params->bstVol = job.bstVol;
        params->reSmp = job.reSmp;

        if (!PathExists(job.resFile)) {
            CommitPending();
            std::printf("Cannot find resource file to convert:%s\n",
                        EscapeControlCharacters(job.resFile, "\t").c_str());
            std::fflush(stdout);
            return {E_Pass::EndRun, kResforgeExitMissingResource};
        }

        S_PendingJob pending;
        pending.window = std::make_unique<C_MsgWnd>();
        C_MsgWnd& window = *pending.window;
        window.Create(job.resIdx, job.locIdx);
        window.HoldLines();
        pending.resource = job.resFile;

        // Resources of one name write the same files (the output and its companions), so their
        // jobs go one at a time until the output is committed: none reads another's half-written
        // output, and the notes below follow the order the files were written in. A key another
        // converter holds may wait in its commit group: this one's own group is committed first,
        // so no two converters ever wait for each other's keys.
        const std::string outputFolder = FolderOfPath(m_context.GetProjectPath());
        pending.key = OutputPrefix(outputFolder, job.resFile);
        if (!m_lock.TryLockKey(pending.key)) {
            CommitPending();
            m_lock.LockKey(pending.key);
        }
        uint16_t formatCode = 0;
        // A FIFO or device would block the first reader (and the whole batch with it).
        const bool readable = platform::IsRegularFile(job.resFile);
        if (!readable)
            OutputCUMessage(&window, 3, ("The resource file to convert is not a regular file:" + job.resFile).c_str(),
                            nullptr, 0);
        const size_t filesBefore = m_commits.Size();
        pending.converted =
            readable && ConvertResource(&window, outputFolder, &m_context, &record, pending.output, formatCode);
        pending.inGroup = m_commits.Size() > filesBefore;
        pending.format = formatCode;
        if (m_pending.empty()) m_firstPending = std::chrono::steady_clock::now();
        m_pending.push_back(std::move(pending));
        if (m_pending.size() >= kCommitGroupJobs ||
            std::chrono::steady_clock::now() - m_firstPending >= kLongestCommitWait)
            CommitPending();
        return {E_Pass::Converted, kResforgeExitOk};
    }

    // Makes the waiting outputs durable and puts them in place, then prints each waiting job's
    // lines and result in the order the jobs ran, and lets their output keys go.
    void CommitPending() {
        const std::vector<std::string> failures = m_commits.Commit();
        size_t file = 0;
        for (S_PendingJob& pending : m_pending) {
            C_MsgWnd& window = *pending.window;
            const std::string failure = pending.inGroup && file < failures.size() ? failures[file++] : std::string();
            if (!failure.empty()) {
                OutputCUMessage(&window, 3, OutputWriteFailure(pending.output, failure).c_str(), nullptr, 0);
                pending.converted = false;
                pending.format = 0;
            }
            if (pending.converted && PathExists(pending.output)) NoteOutput(pending.output, pending.resource, window);
            Json::Value result(Json::objectValue);
            result["Fmt"] = static_cast<int>(pending.format);
            result["OpF"] = pending.output;
            platform::SendMessage(&window, UWM_CU_MESSAGE, reinterpret_cast<platform::WPARAM>(&result), 0);
            window.PrintHeld();
        }
        for (const S_PendingJob& pending : m_pending) m_lock.UnlockKey(pending.key);
        m_pending.clear();
        for (const auto& [stream, line] : m_laterLines) {
            std::fwrite(line.data(), 1, line.size(), stream);
            std::fflush(stream);
        }
        m_laterLines.clear();
    }

    // Notes the output as written by the resource; when an earlier job of the batch wrote that
    // file from another resource, the user learns that it was replaced.
    void NoteOutput(const std::string& output, const std::string& resource, C_MsgWnd& window) {
        std::string added;
        {
            C_NamedLockGuard guard(m_lock);
            if (!guard.Held() || !m_notes.Read(m_lock, added)) return;
            m_lock.AppendNote(OutputNote(output, resource));
        }
        // The notes before this one; this job's own is read back with the next job's.
        m_notes.Take(added);
        const std::string earlier = m_notes.WriterOf(output);
        if (!earlier.empty() && earlier != resource) {
            const std::string text = ResourceFileName(output) + " of " + resource + " replaces the one of " + earlier +
                                     " written earlier in this batch";
            OutputCUMessage(&window, 2, text.c_str(), nullptr, 0);
        }
    }

    // Lines of the run itself: while jobs wait in the commit group, they follow those jobs' lines.
    void Say(int type, const std::string& text) {
        if (m_pending.empty()) return PrintLine(type, text);
        C_MsgWnd window;
        window.Create(0, 0);
        window.HoldLines();
        OutputCUMessage(&window, type, text.c_str(), nullptr, 0);
        m_laterLines.push_back({stdout, window.HeldLines()});
    }
    void Diagnose(const std::string& text) {
        if (m_pending.empty()) return PrintDiagnostic(text);
        m_laterLines.push_back({stderr, DiagnosticLine(text)});
    }

    const S_ResforgeArgs& m_args;
    const std::string m_blockName;
    const std::string m_mutexName;
    C_ModuleStatInfoMgr m_moduleInfo;
    C_MergeROMLocator m_context;
    C_NamedLock m_lock;
    // The block stays mapped for the run: a pass then touches only the bytes it moves.
    C_SharedTextEditor m_queueText{m_blockName};
    C_OutputNotes m_notes;
    bool m_firstPass = true;
    buildoutput::C_OutputRules m_outputRules;
    std::set<std::string> m_knownSources;

    // A job converted whose output waits in the commit group.
    struct S_PendingJob {
        std::unique_ptr<C_MsgWnd> window;  // holds the job's lines
        std::string resource;
        std::string output;
        std::string key;  // its output key, held until the commit
        uint16_t format = 0;
        bool converted = false;
        bool inGroup = false;  // its output is a file of the group
    };
    platform::CommitGroup m_commits;
    std::vector<S_PendingJob> m_pending;
    std::vector<std::pair<std::FILE*, std::string>> m_laterLines;
    std::chrono::steady_clock::time_point m_firstPending;
};

}  // namespace

void ApplyRunSettings(const S_RunSettings& settings, C_ModuleStatInfoMgr& moduleInfo, C_MergeROMLocator& context,
                      bool rebuildAll) {
    auto pins = CreateVexilonPinUtil();
    pins->ReadJson(settings.vexilon);
    for (const std::string& member : pins->GetBadMembers())
        PrintLine(2,
                  "Job document: the \"Vexilon\" member \"" + member + "\" has the wrong type; its default is used.");
    pins->StoreToPinMap(&moduleInfo);

    void* sub = nullptr;
    if (moduleInfo.GetSubInterface(kSubSynthLibConfig, &sub) && sub) {
        auto* synth = static_cast<I_SynthLibConfigInfoMgr*>(sub);
        synth->SetSetSilenceCondition(settings.silenceCondition ? 1 : 0);
        synth->SetSilenceLimitLength(settings.silenceLimitLength);
        synth->SetSilencePCMRange(settings.silencePcmRange);
    }
    context.SetRunSettings(&moduleInfo, settings.projectPath, rebuildAll ? 1 : 0);
}

// True when the whole argument matches the regular expression "--shm_tok=(.+)"; the token is
// the group. As in that expression, the group is at least one character and holds no line break.
static bool MatchTokenArgument(const std::string& arg, std::string& token) {
    static constexpr std::string_view kPrefix = "--shm_tok=";
    if (arg.size() <= kPrefix.size() || arg.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    const std::string rest = arg.substr(kPrefix.size());
    if (rest.find_first_of("\r\n") != std::string::npos) return false;
    token = rest;
    return true;
}

S_ResforgeArgs ParseResforgeArgs(const std::vector<std::string>& args) {
    S_ResforgeArgs parsed;
    parsed.showUsage = args.empty();
    for (const std::string& arg : args) {
        std::string token;
        if (strcasecmp(arg.c_str(), "-ba") == 0) parsed.rebuildAll = true;
        else if (MatchTokenArgument(arg, token)) parsed.token = token;
    }
    return parsed;
}

void PrintResforgeUsage() {
    std::printf("Usage:\n");
    std::printf("resforge.exe --token=<SHARD_MEM_TOKEN>\n");
    std::printf("Example:\n");
    std::printf("resforge.exe --token=resforgeRVB7180/ResFileList/Proc25724\n");
    std::fflush(stdout);
}

int RunResforge(const S_ResforgeArgs& args) {
    C_ResforgeRun run(args);
    return run.Run();
}
