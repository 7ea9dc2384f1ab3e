// CLinkManager: the program's one link manager. Before a build, plug-ins expose resource files
// through links in the project's link folder ("AudioResVLink" beside the project file) and
// resource folders under short aliases; the manager makes them, remembers each pair of long and
// short form, writes "FileMapping.txt" for the build tool, and maps short forms in any text (the
// build tool's output lines) back to the long forms.
//
// On this system a path's short alias is the path itself, so folder aliases and project aliases
// register nothing to map back; file links do.
//
//   CLinkManager links;
//   QString folder;
//   links.CreateLinkFolder("/p/Demo.sbp", &folder);   // "/p/AudioResVLink/"
//   links.SetLinkFolder(folder);
//   std::vector<FileLinkRecord> records = {{"/samples/Kick Drum.wav", "kick", {}}};
//   links.CreateFileLinks(&records, &error);            // /p/AudioResVLink/kick.wav -> the sample
//   links.MapBack("kick.wav: clipped", &line);          // "Kick Drum.wav: clipped"
#pragma once

#include "interfaces/PluginInterface.h"

#include <QString>
#include <shared_mutex>
#include <utility>
#include <vector>

class AppState;

class CLinkManager : public ILinkManager {
public:
    CLinkManager() = default;
    // With the clean-up flag set: forgets the lists and deletes the written mapping files (the
    // links themselves stay).
    ~CLinkManager() override;

    void SetCleanupOnExit(int32_t flag) override;
    void ClearAll() override;
    void ClearAliasCache() override;
    // Forgets the file links and folder aliases; the substitutions stay.
    void ClearLinkLists() override;
    void DiscardPath(QString path) override;
    void DeleteWrittenFiles() override;
    void SetLinkFolder(QString folder) override;
    void SortSubstitutions() override;
    QString GetLinkFolder() override;
    // The path's hash (PathCrc64.h over its UTF-8 bytes) in upper-case hexadecimal.
    QString MakeLinkName(QString path) override;
    // 1 with *alias = the path when the path exists (its own short form here), else 0.
    int32_t GetShortAlias(QString path, QString* alias, QString extension) override;
    // Makes <folder of projectFile>/AudioResVLink/ (one level); 1 when it exists afterwards.
    int32_t CreateLinkFolder(QString projectFile, QString* folder) override;
    // Links every record's origin into the link folder as <link name>[origin's extension]; stops
    // at the first failure with its text in *error (the records before stay linked).
    int32_t CreateFileLinks(std::vector<FileLinkRecord>* records, QString* error) override;
    int32_t CreateFileLink(QString linkName, QString originFile, FileLinkRecord* out) override;
    // Gives every existing folder its alias; collects one error line per folder that fails.
    int32_t CreateFolderAliases(std::vector<FolderAliasPair>* pairs, QString* error) override;
    // Writes the mapping file into the link folder (UTF-8 with BOM, CR LF) and remembers it.
    int32_t WriteMappingFile(QString fileName) override;
    // Replaces every alias in the text by its expansion in one pass (the longest alias starting at
    // a position wins; expansions are not scanned again). 0 and an empty *result when the text
    // holds no alias. Safe to call from a worker while another thread registers substitutions.
    int32_t MapBack(QString text, QString* result) override;
    // Makes a symbolic link (else a hard link for a file); 1 when the link path exists afterwards.
    int32_t CreateLink(const char16_t* linkPath, const char16_t* targetPath, int32_t isFolder) override;

    // Registers alias -> expansion; 1 when a record was added. Pairs already present (in any
    // letter case) and pairs whose alias is its expansion are not added. Unless noChain, an alias
    // whose expansion is itself an alias gets a record to the final expansion too.
    int32_t AddSubstitution(const QString& expansion, const QString& alias, int32_t noChain);

    // For tests and inspection.
    int32_t CleanupOnExit() const { return m_cleanupOnExit; }
    std::vector<std::pair<QString, QString>> Substitutions() const;  // (expansion, alias) in list order
    const std::vector<FileLinkRecord>& FileLinks() const { return m_fileLinks; }
    const std::vector<FolderAliasPair>& FolderAliases() const { return m_folderAliases; }
    const std::vector<QString>& WrittenFiles() const { return m_writtenFiles; }

private:
    struct S_Substitution {
        QString expansion;
        QString alias;
    };
    bool HasSubstitutionLocked(const QString& expansion, const QString& alias) const;
    bool MapBackLocked(const QString& text, QString* result) const;
    void AddSubstitutionLocked(const QString& expansion, const QString& alias, bool noChain, bool* added);
    int32_t LinkOne(FileLinkRecord& record, QString* error);

    int32_t m_cleanupOnExit = 1;
    QString m_linkFolder;
    std::vector<std::pair<QString, QString>> m_aliasCache;  // (path, alias); nothing of ours adds to it
    std::vector<FileLinkRecord> m_fileLinks;
    std::vector<FolderAliasPair> m_folderAliases;
    std::vector<QString> m_writtenFiles;
    // The build worker maps its output lines back while the UI thread may register pairs.
    mutable std::shared_mutex m_substitutionLock;
    std::vector<S_Substitution> m_substitutions;  // longest alias first
};

// Makes the application's project paths start from the link manager's aliases.
void UseLinkManagerAliases(AppState& app, CLinkManager& links);
