// Whose file a name is: the one place that answers, for every name a build or the converter writes
// or removes, whether the file there may go. A name may be written when nothing is there, or a
// file that is neither a job's source nor a file of the tool project (the project, its log, record
// and journal); judged by identity (the file at the name, and the file the link at the name
// leads to, by device and inode against both the name a row gives and the file it resolves to)
// and, where the output folder folds letter case, by the folded name too (FoldsCase: there
// `Audio_B.bin` is `audio_b.bin`, and some drivers give each spelling an inode of its own). A
// removal is only ever of a file a build made: an output's name in the output folder, still as the
// build left it, and no source or project file whatever the record says.
//
//   C_OutputRules rules;
//   rules.AddProjectFiles(twp);
//   rules.AddSource(path, "Res3 (\"b.mid\")");
//   for (const std::string& why : CheckBatch(jobs, &rules)) ...  // producers, before they queue
//   rules.WriteRefusal(output)                                    // the converter, before it writes
//   rules.MayRemove(path, outputFolder)                           // a Rebuild's clean-up
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace buildoutput {

// Where a name is, as a folder that folds case compares names: its folder (by identity, and by
// its real path folded) and its file name folded.
struct S_NamePlace {
    std::pair<dev_t, ino_t> folder{};
    std::string folderFolded;
    std::string nameFolded;
};
// Folder -> its identity and its real path folded.
using S_FolderCache = std::map<std::string, std::pair<std::pair<dev_t, ino_t>, std::string>>;

class C_OutputRules {
public:
    // A job's source as its row names it (the name itself may be a link); `owner` names the row in
    // messages ("Res3 (\"b.mid\")"). A source that is not there yet is still known by its name.
    void AddSource(const std::string& path, const std::string& owner);
    // The tool project at `twp` and its log, record and journal.
    void AddProjectFiles(const std::string& twp);

    // Why no output may be written at `output` ("" when one may): "its output Audio_B.bin is the
    // source of Res0 (\"audio_b.bin\"); not converted, so that source is not replaced".
    std::string WriteRefusal(const std::string& output) const;
    // Whose file is at `path`, as messages name it ("the source of Res0 (\"audio_b.bin\")", "the
    // tool project AudioRes.twp"); "" when no source or project file is there.
    std::string OwnerAt(const std::string& path) const;
    // Whether a file a build recorded as made may be removed: a regular file (not followed through a
    // link) with an output's name directly in `outputFolder` (with its trailing "/"), and no source
    // or project file. Whether it is still as the build left it is the record's to tell.
    bool MayRemove(const std::string& path, const std::string& outputFolder) const;
    // Whether the folder of `path` folds case (FoldsCase, asked once a folder).
    bool FoldsCaseAt(const std::string& path) const;
    // Where `path` is, as a folder that folds case compares names.
    S_NamePlace Place(const std::string& path) const;

private:
    using Identity = std::pair<dev_t, ino_t>;
    struct S_Known {
        std::string owner;    // how messages name it
        bool source = false;  // a job's source (else a file of the project)
        std::string path;     // as given
    };
    void Add(const std::string& path, const std::string& owner, bool source);
    // Adds the places of the known names not placed yet (m_places).
    void PlaceKnown() const;
    // The known file at `path` (`folded`: by its folded name only); null when none is.
    const S_Known* KnownAt(const std::string& path, bool* folded) const;

    std::vector<S_Known> m_known;
    // The identities of each known name and of what it resolves to -> the first known there.
    std::map<Identity, size_t> m_identities;
    // Folded file name -> where each known name (as given, and resolved) is.
    // Made when a folder that folds case is first asked about.
    mutable std::multimap<std::string, std::pair<S_NamePlace, size_t>> m_places;
    mutable size_t m_placed = 0;
    mutable S_FolderCache m_folders;
    mutable std::map<std::string, bool> m_folds;
};

// One job of a batch: how messages name it, its source as named, and the output's path.
struct S_BatchJob {
    std::string owner;
    std::string source;
    std::string output;
};
// The whole-batch check the producers of a converter's queue run before they queue (a converter
// sees only the jobs it takes): every job's source joins `rules`; then, in order, why each job's
// output must not be written ("" when it may): a source or project file at its name, or with
// `outputsClash` an output an earlier job has (the same name, or where the folder folds case a name
// that folds alike). A job document may name one output twice (the converter writes them in turn
// and says the later replaces the earlier); a tool project's rows may not.
enum class E_Outputs { MayRepeat, Clash };
std::vector<std::string> CheckBatch(const std::vector<S_BatchJob>& jobs, C_OutputRules* rules,
                                    E_Outputs outputs = E_Outputs::Clash);

}  // namespace buildoutput
