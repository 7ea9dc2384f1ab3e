/*
 * Makes links to project files inside a link folder and records them together with checked folder
 * aliases. It also keeps a list of alias-to-expansion substitutions that MapBack uses to turn link
 * paths and names back into origin paths and names. SetLinkFolder must name an existing folder
 * before file links or the mapping file are made; CreateLinkFolder makes one beside a project
 * file. The records are written to a mapping file there, and written files are deleted by ClearAll
 * or, with cleanup flag 1, by the destructor. A shared mutex guards the substitution list, which
 * stays sorted longest alias first.
 */
#include "LinkManager.h"

#include "AppState.h"
#include "workbench/base/PathCrc64.h"
#include "workbench/base/PathParts.h"
#include "workbench/base/TextConvert.h"
#include "interfaces/ProjectFileKeys.h"
#include "platform/SafeReplace.h"

#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

using pathparts::Join;

const char* const kLinkFailed = "Create resource virtual link Fail. (Target:\"%1\" Link:\"%2\")";
const char* const kAliasFailed = "Create short link folder failed. (Target:\"%1\" Link:\"%2\")\n";
const QString kLinkFolderName = QString::fromLatin1(toolproject::kLinkFolderName);

fs::path FsPath(const QString& path) { return fs::path(path.toStdString()); }

// A value that would end a quoted value or a line of the mapping file, and so forge a record.
bool BreaksMappingFile(const QString& value) {
    return value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
}

// Removes a file or a symbolic link at the path (never a folder, never what a link points to);
// true when nothing is left there.
bool RemoveFileAt(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // A missing path, or one whose status cannot be read, counts as already cleared.
    if (ec || status.type() == fs::file_type::not_found) return true;
    if (status.type() == fs::file_type::directory) return false;
    return fs::remove(path, ec) && !ec;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

QString TitleOf(const QString& path) {
    QString folder, title, extension;
    pathparts::SplitPathParts(path, &folder, &title, &extension);
    return title;
}

QString ExtensionOf(const QString& path) {
    QString folder, title, extension;
    pathparts::SplitPathParts(path, &folder, &title, &extension);
    return extension;
}

}  // namespace

CLinkManager::~CLinkManager() {
    // Only the value 1 cleans up; any other flag leaves written files on disk.
    if (m_cleanupOnExit == 1) {
        ClearLinkLists();
        ClearAliasCache();
        DeleteWrittenFiles();
    }
}

void CLinkManager::SetCleanupOnExit(int32_t flag) { m_cleanupOnExit = flag; }

void CLinkManager::ClearAll() {
    ClearLinkLists();
    ClearAliasCache();
    DeleteWrittenFiles();
}

void CLinkManager::ClearAliasCache() { m_aliasCache.clear(); }

void CLinkManager::ClearLinkLists() {
    m_fileLinks.clear();
    m_folderAliases.clear();
}

void CLinkManager::DiscardPath(QString) {}

void CLinkManager::DeleteWrittenFiles() {
    for (const QString& file : m_writtenFiles) RemoveFileAt(FsPath(file));
    m_writtenFiles.clear();
}

void CLinkManager::SetLinkFolder(QString folder) { m_linkFolder = folder; }

void CLinkManager::SortSubstitutions() {
    std::unique_lock lock(m_substitutionLock);
    // stable_sort keeps aliases of equal length in their existing order. This matters because a
    // chained record is placed ahead of the direct record of the same alias.
    std::stable_sort(m_substitutions.begin(), m_substitutions.end(),
                     [](const S_Substitution& a, const S_Substitution& b) { return a.alias.size() > b.alias.size(); });
}

QString CLinkManager::GetLinkFolder() { return m_linkFolder; }

QString CLinkManager::MakeLinkName(QString path) {
    // Upper-case hex of what ComputePathCrc64 gives for the path's UTF-8 bytes, without leading
    // zeros.
    const std::string bytes = Utf16ToUtf8(path);
    return QString::number(ComputePathCrc64(bytes.data(), bytes.size()), 16).toUpper();
}

int32_t CLinkManager::GetShortAlias(QString path, QString* alias, QString) {
    alias->clear();
    // Exact, case-sensitive lookup; a cached alias is returned even when the path no longer
    // exists.
    for (const auto& [cached, short_] : m_aliasCache) {
        if (cached == path) {
            *alias = short_;
            return 1;
        }
    }
    // A path is its own short form; it has one only when it exists.
    if (path.isEmpty() || !Exists(FsPath(path))) return 0;
    *alias = path;
    return 1;
}

int32_t CLinkManager::CreateLinkFolder(QString projectFile, QString* folder) {
    folder->clear();
    // The folder is made beside an existing project file and returned with a trailing slash.
    // create_directory errors are ignored because the isDir check decides, so an existing folder
    // also counts as success.
    if (projectFile.isEmpty() || !QFileInfo(projectFile).isFile()) return 0;
    QString projectFolder, name;
    pathparts::SplitPathDirName(projectFile, &projectFolder, &name);
    *folder = Join(projectFolder, kLinkFolderName) + QLatin1Char('/');
    std::error_code ec;
    fs::create_directory(FsPath(*folder), ec);
    return QFileInfo(*folder).isDir() ? 1 : 0;
}

int32_t CLinkManager::LinkOne(FileLinkRecord& record, QString* error) {
    // Link names come from project files: only a plain name inside the link folder is taken.
    const QString name = record.linkName.mid(
        std::max(record.linkName.lastIndexOf(QLatin1Char('/')), record.linkName.lastIndexOf(QLatin1Char('\\'))) + 1);
    // For example, linkName "sub/x" keeps "x". "a/.." leaves "..", and a name ending in a slash
    // leaves "", and both of those are refused.
    const bool usable = name != QLatin1String("") && name != QLatin1String(".") && name != QLatin1String("..") &&
                        !BreaksMappingFile(name) && !BreaksMappingFile(record.originFile);
    // An extension is added only when the name has none: name "A1" for origin "k.wav" gets the
    // extension ExtensionOf finds in "k.wav".
    const QString extension = ExtensionOf(name).isEmpty() ? ExtensionOf(record.originFile) : QString();
    record.linkFullPath = usable ? Join(m_linkFolder, name + extension) : QString();
    const std::u16string link = record.linkFullPath.toStdU16String();
    const std::u16string origin = record.originFile.toStdU16String();
    // A refused name leaves linkFullPath empty and fails before the disk is touched. A file or
    // link already at that path is replaced, but a folder there makes the link fail.
    if (!usable || !RemoveFileAt(FsPath(record.linkFullPath)) || !CreateLink(link.c_str(), origin.c_str(), 0)) {
        *error = QString::fromLatin1(kLinkFailed).arg(record.originFile, record.linkFullPath);
        return 0;
    }
    {
        std::unique_lock lock(m_substitutionLock);
        bool added = false;
        // The link's full path maps back to the origin file, and the name's title maps back to the
        // origin's title, both without chaining.
        AddSubstitutionLocked(record.originFile, record.linkFullPath, true, &added);
        AddSubstitutionLocked(TitleOf(record.originFile), TitleOf(name), true, &added);
    }
    m_fileLinks.push_back(record);
    return 1;
}

int32_t CLinkManager::CreateFileLinks(std::vector<FileLinkRecord>* records, QString* error) {
    error->clear();
    if (m_linkFolder.isEmpty() || !QFileInfo(m_linkFolder).isDir()) return 0;
    for (FileLinkRecord& record : *records) {
        // Stops at the first failure; links made before it stay on disk and in m_fileLinks.
        if (!LinkOne(record, error)) return 0;
    }
    return 1;
}

int32_t CLinkManager::CreateFileLink(QString linkName, QString originFile, FileLinkRecord* out) {
    if (m_linkFolder.isEmpty() || !QFileInfo(m_linkFolder).isDir() || !QFileInfo::exists(originFile)) return 0;
    out->originFile = originFile;
    out->linkName = linkName;
    QString ignored;
    return LinkOne(*out, &ignored);
}

int32_t CLinkManager::CreateFolderAliases(std::vector<FolderAliasPair>* pairs, QString* error) {
    error->clear();
    int32_t result = 1;
    for (FolderAliasPair& pair : *pairs) {
        const bool ok = !pair.originFolder.isEmpty() && !BreaksMappingFile(pair.originFolder) &&
                        QFileInfo(pair.originFolder).isDir();
        // A usable folder is its own alias, so AddSubstitution drops it (alias equals expansion)
        // and only m_folderAliases records the pair.
        pair.aliasFolder = ok ? pair.originFolder : QString();
        if (!ok) {
            *error += QString::fromLatin1(kAliasFailed).arg(pair.originFolder, pair.aliasFolder);
            result = 0;
            continue;
        }
        AddSubstitution(pair.originFolder, pair.aliasFolder, 0);
        m_folderAliases.push_back(pair);
    }
    return result;
}

int32_t CLinkManager::WriteMappingFile(QString fileName) {
    if (m_linkFolder.isEmpty() || !QFileInfo(m_linkFolder).isDir()) return 0;
    const QString path = Join(m_linkFolder, fileName);
    if (!RemoveFileAt(FsPath(path))) return 0;
    std::string text = "\xEF\xBB\xBF";
    auto line = [&text](int index, const char* field, const QString& value) {
        char key[64];
        // %.3d pads the index to three digits, so 7 gives Info007_VResName=". File links and
        // folder aliases each count from 0.
        std::snprintf(key, sizeof key, "Info%.3d_%s=\"", index, field);
        text += key + Utf16ToUtf8(value) + "\"\r\n";
    };
    for (size_t i = 0; i < m_fileLinks.size(); ++i) {
        const int index = static_cast<int>(i);
        line(index, "OriginFileFullPath", m_fileLinks[i].originFile);
        line(index, "VResName", m_fileLinks[i].linkName);
        line(index, "VResFullPath", m_fileLinks[i].linkFullPath);
        text += "\r\n";
    }
    for (size_t j = 0; j < m_folderAliases.size(); ++j) {
        const int index = static_cast<int>(j);
        line(index, "OriginFolderPath", m_folderAliases[j].originFolder);
        line(index, "VirtualFolderPath", m_folderAliases[j].aliasFolder);
        text += "\r\n";
    }
    platform::SafeReplace out(path.toStdString());
    // The file is recorded for deletion only after Commit succeeds.
    if (!out.Write(text.data(), text.size()) || !out.Commit()) return 0;
    m_writtenFiles.push_back(path);
    return 1;
}

int32_t CLinkManager::MapBack(QString text, QString* result) {
    // A shared lock, so MapBack calls can run together, while adding or sorting takes the lock
    // exclusively.
    std::shared_lock lock(m_substitutionLock);
    return MapBackLocked(text, result) ? 1 : 0;
}

bool CLinkManager::MapBackLocked(const QString& text, QString* result) const {
    QString out;
    bool replaced = false;
    // For example, with "/L/A1.wav" standing for "/o/k.wav" and "A1" for "k", the text "/L/A1.wav"
    // becomes "/o/k.wav" in one step, and the result is not scanned again. Matching is
    // case-sensitive.
    for (qsizetype at = 0; at < text.size();) {
        const S_Substitution* found = nullptr;
        const QStringView rest = QStringView(text).mid(at);
        // Longest alias first, so the first one that starts here is the longest.
        for (const S_Substitution& s : m_substitutions) {
            if (rest.startsWith(s.alias)) {
                found = &s;
                break;
            }
        }
        if (found) {
            out += found->expansion;
            at += found->alias.size();
            replaced = true;
        } else {
            out += text[at];
            ++at;
        }
    }
    // Text with no alias in it gives false and an empty result rather than a copy.
    if (!replaced) {
        result->clear();
        return false;
    }
    *result = out;
    return true;
}

bool CLinkManager::HasSubstitutionLocked(const QString& expansion, const QString& alias) const {
    return std::any_of(m_substitutions.begin(), m_substitutions.end(), [&](const S_Substitution& s) {
        // Duplicates are judged ignoring letter case, while MapBack matches with it.
        return s.expansion.compare(expansion, Qt::CaseInsensitive) == 0 &&
               s.alias.compare(alias, Qt::CaseInsensitive) == 0;
    });
}

void CLinkManager::AddSubstitutionLocked(const QString& expansion, const QString& alias, bool noChain, bool* added) {
    // An alias that is its own expansion would change nothing (on this system most aliases are).
    if (alias.isEmpty() || alias == expansion) return;
    if (!HasSubstitutionLocked(expansion, alias)) {
        // Inserted before the first shorter alias, so after all aliases of equal length; the list
        // stays sorted longest first.
        const auto at = std::find_if(m_substitutions.begin(), m_substitutions.end(),
                                     [&](const S_Substitution& s) { return s.alias.size() < alias.size(); });
        m_substitutions.insert(at, S_Substitution{expansion, alias});
        *added = true;
    }
    if (noChain) return;
    // When the expansion is itself an alias, the alias also gets the expansion behind that one, so
    // one pass of MapBack reaches the long form. Followed until a cycle shows.
    QString final = expansion;
    std::set<QString> seen = {alias, expansion};
    // For example, with B standing for C, adding A for B walks to C and also records A for C. Had
    // B stood for A, A is already in seen and the walk stops at once.
    for (;;) {
        const auto behind = std::find_if(m_substitutions.begin(), m_substitutions.end(),
                                         [&](const S_Substitution& s) { return s.alias == final; });
        if (behind == m_substitutions.end() || !seen.insert(behind->expansion).second) break;
        final = behind->expansion;
    }
    if (final != expansion && !HasSubstitutionLocked(final, alias)) {
        // Ahead of the direct record of the same alias, so MapBack takes the final expansion.
        const auto at = std::find_if(m_substitutions.begin(), m_substitutions.end(),
                                     [&](const S_Substitution& s) { return s.alias.size() <= alias.size(); });
        m_substitutions.insert(at, S_Substitution{final, alias});
    }
}

int32_t CLinkManager::AddSubstitution(const QString& expansion, const QString& alias, int32_t noChain) {
    std::unique_lock lock(m_substitutionLock);
    bool added = false;
    AddSubstitutionLocked(expansion, alias, noChain != 0, &added);
    // Returns 1 only when the direct record is new; a chained record alone does not count.
    return added ? 1 : 0;
}

std::vector<std::pair<QString, QString>> CLinkManager::Substitutions() const {
    std::shared_lock lock(m_substitutionLock);
    std::vector<std::pair<QString, QString>> list;
    for (const S_Substitution& s : m_substitutions) list.emplace_back(s.expansion, s.alias);
    return list;
}

int32_t CLinkManager::CreateLink(const char16_t* linkPath, const char16_t* targetPath, int32_t isFolder) {
    const fs::path link = FsPath(QString::fromUtf16(linkPath));
    const fs::path target = FsPath(QString::fromUtf16(targetPath));
    std::error_code ec;
    if (isFolder) {
        // Only an empty folder or a link to one gives way; a folder with files in it is never removed.
        const fs::file_status status = fs::symlink_status(link, ec);
        if (status.type() == fs::file_type::symlink ||
            (status.type() == fs::file_type::directory && fs::is_empty(link, ec)))
            fs::remove(link, ec);
        fs::create_directory_symlink(target, link, ec);
        // Success is judged by whether the link path resolves afterward, so a link to a missing
        // target counts as failure.
        return Exists(link) ? 1 : 0;
    }
    if (!RemoveFileAt(link)) return 0;
    // A symbolic link is tried first. When it fails or does not resolve, it is removed and a hard
    // link is tried, which needs an existing target.
    fs::create_symlink(target, link, ec);
    if (!ec && Exists(link)) return 1;
    if (!RemoveFileAt(link)) return 0;
    fs::create_hard_link(target, link, ec);
    return !ec && Exists(link) ? 1 : 0;
}

void UseLinkManagerAliases(AppState& app, CLinkManager& links) {
    // The lambda keeps a reference, so links must outlive the alias source's use; an empty text
    // tells AppState there is no alias.
    app.SetAliasSource([&links](const QString& projectFile) {
        QString alias;
        return links.GetShortAlias(projectFile, &alias, QString()) ? alias : QString();
    });
}
