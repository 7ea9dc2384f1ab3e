// ResourceTable: the tool project's resource list ([Resources] Res0, Res1, ...) as the page's
// table model. Each row is one resource: its file (as written: relative to the tool project's
// folder, absolute, or a bare name found through the resource folders), whether the build tool
// finds it, its format by the converter's name and id, resample rate, volume boost, loop,
// equalizer, the output file the converter will write and the last build's result. Edits go
// through the converter's own rules; a refused edit keeps the old value and says why.
//
//   ResourceTable table;
//   table.SetProject(project);                 // the .twp read with ReadToolProject
//   table.Add({"/p/AudioRes/../sounds/a.wav"}); // "../sounds/a.wav", LP8 (2), 0 Hz, 0 dB
//   table.Edit(0, kColResample, 70000, &why);   // false: the converter's range message
#pragma once

#include "toolproject/ToolProject.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace respane {

enum Column : int {
    kColFile,
    kColFound,
    kColFormat,
    kColResample,
    kColBoost,
    kColLoop,
    kColEqualizer,
    kColOutput,
    kColResult,
    kColumnCount
};

// Where the rows' files were found, with what they were looked up by: a table that looked them up
// hands them to another with the same rows (the look-up can run on a thread of its own).
struct S_FoundRows {
    std::vector<std::string> resourceFolders;
    std::map<std::string, std::string> links;
    std::vector<QString> found;
};

// The rows of each output name, in order ("Audio_WELCOME.p16" -> 0, 4): OutputWarning tells a row
// which others write its output too.
using OutputRows = QHash<QString, QList<int>>;
OutputRows OutputRowsOf(const std::vector<S_ToolResource>& entries);

// A resource's result in the last build.
struct BuildResult {
    // kStopped: a stopped build did not get to the row; an earlier build's output is still there.
    enum Kind { kNone, kConverted, kFailed, kStopped };
    Kind kind = kNone;
    QString text;  // "Audio_A.p16, 1234 bytes, P16 (30)" or the error line
    // A stopped build did not get to look at the row and left its output as it was: a conversion
    // the row showed before still holds, and SetResults keeps it in place of this result.
    bool earlierHolds = false;
};

// "QXO (62)"; "unknown (3)" for a format the converter does not convert.
QString FormatLabel(int format);
// The label with the bit rate a build uses for a format that takes one: "QXV (64), 0.8 bits a
// sample"; else FormatLabel. The format cell, its list and the build result show it.
QString FormatLabelWithRate(int format);
// The format's description for a tooltip (name, coding, bits a sample or bit rate, chips).
QString FormatToolTip(int format);
// The file kinds the converter reads, as file-dialog patterns ("*.wav", ...).
QStringList InputPatterns();
// True when the file's extension is one of InputPatterns (letter case ignored).
bool IsInputFile(const QString& path);
// The one check of a resource's file name, for Add and for an edit of the File cell alike: "" when
// the converter reads its kind, else why not.
QString InputFileProblem(const QString& path);
// The format a newly added file gets: the melody format for MIDI files, else the first format of
// the converter's table.
int DefaultFormatFor(const QString& path);

class ResourceTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResourceTable(QObject* parent = nullptr);

    // The tool project the rows belong to and its resources as the rows (Project keeps the rest of
    // it: its resources are Entries); unmodified afterwards. Without `lookUp` the rows' files are
    // not looked up here: their found marks are left open (the Found cells empty) until ApplyFound
    // or RefreshFound brings them. `outputs`: the resources' OutputRowsOf when worked out already
    // (a long list read on a worker), else they are worked out when first asked for.
    void SetProject(S_ToolProject project, bool lookUp = true, std::optional<OutputRows> outputs = std::nullopt);
    // True while the found marks of the rows are left open.
    bool FoundPending() const { return foundPending_; }
    // Why the project's link list was not read at the last SetProject ("" when it was, or is missing).
    const std::string& LinkProblem() const { return linkProblem_; }
    // No project: no rows, no folder.
    void Clear();
    const S_ToolProject& Project() const { return project_; }
    const std::vector<S_ToolResource>& Entries() const { return entries_; }
    // Replaces the rows (an import); modified.
    void SetEntries(const std::vector<S_ToolResource>& entries);

    // Adds files (full paths) as new rows, each written relative to the tool project's folder;
    // files of other kinds are left out and named in `refused`. The number added.
    int Add(const QStringList& files, QStringList* refused = nullptr);
    // Removes the rows (any order, duplicates ignored).
    void Remove(QList<int> rows);
    // Moves a row one place up (-1) or down (+1); false at the ends.
    bool Move(int row, int delta);
    // Sets one cell by the converter's rules; false with the reason, the old value kept.
    bool Edit(int row, int column, const QVariant& value, QString* why);
    // The rows as they were before the last Add, Remove, Move or Edit (one step back at a time,
    // as far as the project was opened or imported); false when there is none.
    bool CanUndo() const { return !undo_.empty(); }
    bool Undo();

    // The rows were written as Res0, Res1, ... in their order: their keys say so; unmodified.
    void MarkSaved();

    bool IsModified() const { return modified_; }
    void SetModified(bool modified);
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // The file the build tool would take for the row; empty when it finds none.
    QString FoundPath(int row) const;
    // Where the build tool looks for the row's file, in its order.
    QStringList SearchPlaces(int row) const;
    // The folders of every row's search places, each once.
    QStringList SearchFolders() const;
    // The output file's name ("Audio_WELCOME.p16"), as the converter names it.
    QString OutputName(int row) const;
    // What is wrong with the row's output name: another row has it (a build converts only the
    // first, the others would replace its file), or it holds characters other than plain letters,
    // digits and underscores; empty when nothing is. The page marks such output cells.
    QString OutputWarning(int row) const;
    // Looks the files up again (after a build, a save or a change on disk), with the resource
    // folders of `project` when given (the rows stay).
    void RefreshFound(const S_ToolProject* project = nullptr);
    S_FoundRows FoundRows() const { return {project_.resourceFolders, links_, found_}; }
    // Takes the look-up of a table with the same rows and folder in place of its own.
    void ApplyFound(S_FoundRows rows);

    // A build's results, one a row (a result whose earlierHolds is set leaves a row's earlier
    // conversion in place).
    void SetResults(const std::vector<BuildResult>& results);
    const std::vector<BuildResult>& Results() const { return results_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edit and check-state changes through Edit; a refusal is signalled with its reason.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void modifiedChanged(bool modified);
    void refused(const QString& why);

private:
    void Changed();
    void ResetRows();
    // Keeps the rows as they are now for Undo.
    void PushUndo();

    struct S_Rows {
        std::vector<S_ToolResource> entries;
        std::vector<QString> found;
        std::vector<BuildResult> results;
        bool foundPending = false;
    };
    std::vector<S_Rows> undo_;
    // How many steps the undo list held when the rows were last as on disk; -1: never again.
    ptrdiff_t savedDepth_ = 0;

    S_ToolProject project_;
    std::map<std::string, std::string> links_;
    std::string linkProblem_;
    std::vector<S_ToolResource> entries_;
    // The rows of each output name, in order; made when first asked for after the rows change.
    mutable std::optional<OutputRows> outputRows_;
    std::vector<QString> found_;
    std::vector<BuildResult> results_;
    bool modified_ = false;
    bool readOnly_ = false;
    bool foundPending_ = false;
};

}  // namespace respane
