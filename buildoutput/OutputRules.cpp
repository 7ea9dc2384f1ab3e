#include "OutputRules.h"

#include "NameFolding.h"
#include "OutputNames.h"

#include "common/TextFunctions.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace buildoutput {

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The identity of what is at `path`: the name itself (`follow` false, a link's own), or the file
// at the end of its links.
bool IdentityOf(const std::string& path, bool follow, Identity* identity) {
    struct stat info {};
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return false;
    *identity = {info.st_dev, info.st_ino};
    return true;
}

// The path through every link, or "" when it leads nowhere.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Where a name is; `folders` keeps what was learnt of each folder (most names of a batch share one).
S_NamePlace PlaceOf(const std::string& path, S_FolderCache* folders) {
    S_NamePlace place;
    const std::string folder = FolderOf(path);
    auto known = folders->find(folder);
    if (known == folders->end()) {
        Identity identity{};
        if (!IdentityOf(folder, true, &identity)) identity = {};
        const std::string real = RealPath(folder);
        known = folders->emplace(folder, std::pair{identity, FoldedName(real.empty() ? folder : real)}).first;
    }
    place.folder = known->second.first;
    place.folderFolded = known->second.second;
    place.nameFolded = FoldedName(NameOf(path));
    return place;
}

// Two names of one folded name: one file when their folder is one (by identity, or by its real path
// folded, as a folder spelled otherwise on such a drive may have an inode of its own).
bool SameFolder(const S_NamePlace& a, const S_NamePlace& b) {
    return (a.folder != Identity{} && a.folder == b.folder) || a.folderFolded == b.folderFolded;
}

constexpr char kFoldedAlike[] = ", one file in another letter case on this file system";

}  // namespace

void C_OutputRules::Add(const std::string& path, const std::string& owner, bool source) {
    if (path.empty()) return;
    const size_t index = m_known.size();
    m_known.push_back({owner, source, path});
    Identity identity;
    for (const bool follow : {false, true})
        if (IdentityOf(path, follow, &identity)) m_identities.emplace(identity, index);
}

void C_OutputRules::PlaceKnown() const {
    // Only where a folder folds case: elsewhere the identities tell.
    for (; m_placed < m_known.size(); ++m_placed) {
        // The name as given and the file it resolves to: either may be spelled otherwise.
        const std::string& path = m_known[m_placed].path;
        const S_NamePlace named = PlaceOf(path, &m_folders);
        m_places.emplace(named.nameFolded, std::pair{named, m_placed});
        const std::string real = RealPath(path);
        if (!real.empty() && real != path) {
            const S_NamePlace resolved = PlaceOf(real, &m_folders);
            m_places.emplace(resolved.nameFolded, std::pair{resolved, m_placed});
        }
    }
}

void C_OutputRules::AddSource(const std::string& path, const std::string& owner) { Add(path, owner, true); }

void C_OutputRules::AddProjectFiles(const std::string& twp) {
    if (twp.empty()) return;
    for (const E_ProjectFile file : kProjectFiles) {
        const std::string path = ProjectFilePath(twp, file);
        Add(path, std::string(ProjectFileName(file)) + " " + EscapeControlCharacters(NameOf(path)), false);
    }
}

const C_OutputRules::S_Known* C_OutputRules::KnownAt(const std::string& path, bool* folded) const {
    *folded = false;
    // The file at the name, or the one the link at the name leads to.
    for (const bool follow : {false, true}) {
        Identity identity;
        if (!IdentityOf(path, follow, &identity)) continue;
        const auto found = m_identities.find(identity);
        if (found != m_identities.end()) return &m_known[found->second];
    }
    if (m_known.empty() || !FoldsCaseAt(path)) return nullptr;
    PlaceKnown();
    const S_NamePlace place = PlaceOf(path, &m_folders);
    const auto [begin, end] = m_places.equal_range(place.nameFolded);
    for (auto it = begin; it != end; ++it) {
        if (!SameFolder(it->second.first, place)) continue;
        *folded = true;
        return &m_known[it->second.second];
    }
    return nullptr;
}

std::string C_OutputRules::OwnerAt(const std::string& path) const {
    bool folded = false;
    const S_Known* known = KnownAt(path, &folded);
    if (!known) return "";
    return (known->source ? "the source of " : "") + known->owner + (folded ? kFoldedAlike : "");
}

std::string C_OutputRules::WriteRefusal(const std::string& output) const {
    bool folded = false;
    const S_Known* known = KnownAt(output, &folded);
    if (!known) return "";
    return "its output " + EscapeControlCharacters(NameOf(output)) + " is " + OwnerAt(output) + "; not converted, so " +
           (known->source ? "that source" : "it") + " is not replaced";
}

bool C_OutputRules::FoldsCaseAt(const std::string& path) const {
    const std::string folder = FolderOf(path);
    auto known = m_folds.find(folder);
    if (known == m_folds.end()) known = m_folds.emplace(folder, FoldsCase(folder)).first;
    return known->second;
}

S_NamePlace C_OutputRules::Place(const std::string& path) const { return PlaceOf(path, &m_folders); }

bool C_OutputRules::MayRemove(const std::string& path, const std::string& outputFolder) const {
    if (outputFolder.empty() || FolderOf(path) + "/" != outputFolder || !IsOutputName(NameOf(path))) return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return WriteRefusal(path).empty();
}

std::vector<std::string> CheckBatch(const std::vector<S_BatchJob>& jobs, C_OutputRules* rules, E_Outputs outputs) {
    for (const S_BatchJob& job : jobs) rules->AddSource(job.source, job.owner);
    std::vector<std::string> refusals(jobs.size());
    std::map<std::string, size_t> byPath;                                 // output path -> the first job of it
    std::multimap<std::string, std::pair<S_NamePlace, size_t>> byFolded;  // where the folder folds case
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::string& output = jobs[i].output;
        refusals[i] = rules->WriteRefusal(output);
        if (!refusals[i].empty() || outputs == E_Outputs::MayRepeat) continue;
        const auto clash = [&](size_t earlier, bool folded) {
            refusals[i] = "its output " + EscapeControlCharacters(NameOf(output)) + " is the output of " +
                          jobs[earlier].owner + (folded ? kFoldedAlike : "") +
                          "; not converted, so that one is not replaced";
        };
        const auto [earlier, first] = byPath.emplace(output, i);
        if (!first) {
            clash(earlier->second, false);
            continue;
        }
        if (!rules->FoldsCaseAt(output)) continue;
        const S_NamePlace place = rules->Place(output);
        const auto [begin, end] = byFolded.equal_range(place.nameFolded);
        for (auto it = begin; it != end && refusals[i].empty(); ++it)
            if (SameFolder(it->second.first, place)) clash(it->second.second, true);
        if (refusals[i].empty()) byFolded.emplace(place.nameFolded, std::pair{place, i});
    }
    return refusals;
}

}  // namespace buildoutput
