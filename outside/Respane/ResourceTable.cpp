/*
 * Backs the resource page's table: a Qt table model over the tool project's resource rows, with
 * two parallel vectors, the found path and the build result of each row, kept the same length as
 * the rows. SetProject loads a project and starts afresh (undo emptied, nothing modified); Add,
 * Remove, Move and Edit each push one undo snapshot, change the rows and call Changed, which marks
 * the model modified and repaints the output warnings. Found marks are looked up at once or left
 * pending until ApplyFound brings them. MarkSaved records the undo depth that matches the disk,
 * and Undo compares against it to tell whether the rows are modified; read-only mode refuses Add,
 * Remove, Move, Edit and Undo.
 */
#include "ResourceTable.h"

#include "jobformats/FormatDescription.h"
#include "jobformats/FormatTable.h"
#include "interfaces/ProjectFileKeys.h"
#include "interfaces/ReadableInk.h"

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QLocale>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace respane {

namespace {

constexpr int kMelodyFormatId = kMelodyFormat;

// The file kinds the converter reads: WAV recordings (also enciphered ones), LED/PWM curve waves
// and Standard MIDI Files.
constexpr const char* kInputExtensions[] = {"wav", "wax", "wio", "mid", "midi"};

// headerData indexes this by column number, so entry n is the header of column n and the array
// must hold exactly kColumnCount names.
constexpr const char* kHeaders[kColumnCount] = {"File", "Found", "Format", "Resample (Hz)", "Boost (dB)",
                                                "Loop", "EQ",    "Output", "Build result"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The suffix is compared in lower case, so "theme.MID" counts as MIDI as well as "theme.mid".
bool IsMidi(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == u"mid" || ext == u"midi";
}

// What a resource's conversion is made from: its file and its settings.
using ConversionKey = std::tuple<std::string, int, int, double, bool, bool>;
// SetResults matches the rows kept for Undo to the current rows by this key: the file and every
// conversion setting, but not the row's Res key, so a row that only moved still matches.
ConversionKey KeyOf(const S_ToolResource& entry) {
    return {entry.file, entry.format, entry.resample, entry.boostDb, entry.loop, entry.equalizer};
}

}  // namespace

// The converter's name for the format followed by its number, for example "unknown (99)" when the
// number has no format entry.
QString FormatLabel(int format) {
    const S_FormatEntry* entry = FindFormatEntry(format);
    return QStringLiteral("%1 (%2)")
        .arg(entry ? QString::fromLatin1(entry->name) : QStringLiteral("unknown"))
        .arg(format);
}

// A non-positive bit rate leaves the plain label; otherwise the rate is shown with one decimal,
// for example a rate of 4 gives "<label>, 4.0 bits a sample".
QString FormatLabelWithRate(int format) {
    const double rate = BuildBitRate(format);
    if (rate <= 0.0) return FormatLabel(format);
    return QStringLiteral("%1, %2 bits a sample").arg(FormatLabel(format), QString::number(rate, 'f', 1));
}

QString FormatToolTip(int format) { return QString::fromStdString(FormatDescription(format)); }

// One "*.ext" pattern per readable kind, in the order of kInputExtensions; used by file dialogs'
// filters and in InputFileProblem's message.
QStringList InputPatterns() {
    QStringList patterns;
    for (const char* ext : kInputExtensions) patterns << QStringLiteral("*.") + QLatin1String(ext);
    return patterns;
}

// The suffix is matched case-insensitively; a file without any suffix gives an empty ext and is
// never an input file.
bool IsInputFile(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    return std::any_of(std::begin(kInputExtensions), std::end(kInputExtensions),
                       [&ext](const char* known) { return ext == QLatin1String(known); });
}

// Empty when the converter reads the file's kind; otherwise the message lists every readable
// pattern. Only the name is judged here, not whether the file exists.
QString InputFileProblem(const QString& path) {
    if (IsInputFile(path)) return {};
    return QStringLiteral("\"%1\" is not a file the converter reads: it reads %2 files only.")
        .arg(path, InputPatterns().join(u' '));
}

// MIDI files start in the melody format; every other file takes the first of FormatChoices.
int DefaultFormatFor(const QString& path) { return IsMidi(path) ? kMelodyFormatId : FormatChoices().front().format; }

namespace {

QString OutputNameOf(const S_ToolResource& entry) { return Q(OutputFileName(entry.file, entry.format)); }

}  // namespace

// Maps each output name to the rows that produce it, in ascending row order, so OutputWarning can
// list every other row sharing a row's output with one hash look-up instead of scanning the list.
OutputRows OutputRowsOf(const std::vector<S_ToolResource>& entries) {
    OutputRows rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    for (size_t row = 0; row < entries.size(); ++row) rows[OutputNameOf(entries[row])].push_back(static_cast<int>(row));
    return rows;
}

ResourceTable::ResourceTable(QObject* parent) : QAbstractTableModel(parent) {}

// The resources move into entries_ while the rest of the project stays in project_. Links are
// worked out only when the project has a folder, with any problem kept in linkProblem_. With
// lookUp false and rows present, found_ holds empty placeholders and foundPending_ stays set until
// ApplyFound delivers the marks. Undo is emptied and savedDepth_ set to 0, so depth 0 means the
// rows as on disk.
void ResourceTable::SetProject(S_ToolProject project, bool lookUp, std::optional<OutputRows> outputs) {
    beginResetModel();
    entries_ = std::move(project.resources);
    // A moved-from vector is left valid but unspecified: clearing it makes sure project_ keeps no
    // copy of the rows.
    project.resources.clear();
    project_ = std::move(project);
    linkProblem_.clear();
    links_ = project_.folder.empty() ? std::map<std::string, std::string>() : LinkedResources(project_, &linkProblem_);
    outputRows_ = std::move(outputs);
    results_.assign(entries_.size(), BuildResult{});
    found_.clear();
    foundPending_ = !lookUp && !entries_.empty();
    if (foundPending_) found_.resize(entries_.size());
    else
        for (const S_ToolResource& entry : entries_) found_.push_back(Q(FindResource(project_, links_, entry.file)));
    endResetModel();
    undo_.clear();
    savedDepth_ = 0;
    SetModified(false);
}

void ResourceTable::Clear() { SetProject(S_ToolProject{}); }

// Replaces the rows from outside the undo chain: undo is emptied and savedDepth_ set to -1, which
// no undo depth can equal, so the rows stay modified until MarkSaved. Found marks are looked up at
// once.
void ResourceTable::SetEntries(const std::vector<S_ToolResource>& entries) {
    undo_.clear();
    savedDepth_ = -1;
    beginResetModel();
    entries_ = entries;
    outputRows_.reset();
    ResetRows();
    endResetModel();
    Changed();
}

// Every row's result is cleared and its file looked up again in one pass, ending any pending
// look-up.
void ResourceTable::ResetRows() {
    results_.assign(entries_.size(), BuildResult{});
    foundPending_ = false;
    found_.clear();
    for (const S_ToolResource& entry : entries_) found_.push_back(Q(FindResource(project_, links_, entry.file)));
}

// The copy holds only the project's folder and the resource folders, the only fields the look-up
// reads; a given project supplies newer resource folders. Without a folder the current links are
// kept, since SetProject works none out then.
void ResourceTable::RefreshFound(const S_ToolProject* project) {
    S_ToolProject lookIn;  // all the look-up reads: the folder and the resource folders
    lookIn.folder = project_.folder;
    lookIn.resourceFolders = project != nullptr ? project->resourceFolders : project_.resourceFolders;
    S_FoundRows rows{lookIn.resourceFolders, lookIn.folder.empty() ? links_ : LinkedResources(lookIn), {}};
    rows.found.reserve(entries_.size());
    for (const S_ToolResource& entry : entries_) rows.found.push_back(Q(FindResource(lookIn, rows.links, entry.file)));
    ApplyFound(std::move(rows));
}

// The resized found list makes a look-up done for more or fewer rows fit: extra marks are cut and
// missing ones padded as not found. A pending table takes every mark in one dataChanged over the
// File and Found columns.
void ResourceTable::ApplyFound(S_FoundRows rows) {
    project_.resourceFolders = std::move(rows.resourceFolders);
    links_ = std::move(rows.links);
    rows.found.resize(entries_.size());
    if (foundPending_) {  // every Found cell shows its mark for the first time
        foundPending_ = false;
        found_ = std::move(rows.found);
        if (!entries_.empty())
            emit dataChanged(index(0, kColFile), index(rowCount() - 1, kColFound),
                             {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole});
        return;
    }
    // Only the rows whose file is now found elsewhere (or no longer, or again) are told of: after
    // a build that is usually none, and a view that sizes its columns to their contents measures
    // the rows again for each change it hears of.
    int changedFrom = -1;
    // The loop runs one step past the last row so a run of changed rows reaching the end is closed
    // too: with 5 rows and rows 2 to 4 changed, the pass at row 5 emits one dataChanged for rows 2
    // to 4.
    for (int row = 0; row <= rowCount(); ++row) {
        const bool changed = row < rowCount() && rows.found[row] != found_[row];
        if (changed) found_[row] = std::move(rows.found[row]);
        if (changed && changedFrom < 0) changedFrom = row;
        if (!changed && changedFrom >= 0) {
            emit dataChanged(index(changedFrom, kColFile), index(row - 1, kColFound),
                             {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole});
            changedFrom = -1;
        }
    }
}

// Files not of a readable kind or not existing as files go to refused and are skipped. Each
// accepted file is named relative to the project folder, or absolute when there is none. All the
// rows added make one undo step; the count added is returned, 0 when read-only (refused is then
// left unfilled) or when nothing was accepted.
int ResourceTable::Add(const QStringList& files, QStringList* refused) {
    if (readOnly_) return 0;
    const QDir folder(Q(project_.folder));
    std::vector<S_ToolResource> added;
    for (const QString& file : files) {
        if (!InputFileProblem(file).isEmpty() || !QFileInfo(file).isFile()) {
            if (refused) *refused << file;
            continue;
        }
        S_ToolResource entry;
        const QString absolute = QFileInfo(file).absoluteFilePath();
        entry.file = (project_.folder.empty() ? absolute : folder.relativeFilePath(absolute)).toStdString();
        entry.format = DefaultFormatFor(file);
        added.push_back(entry);
    }
    if (added.empty()) return 0;
    PushUndo();
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
    for (const S_ToolResource& entry : added) {
        entries_.push_back(entry);
        outputRows_.reset();
        found_.push_back(Q(FindResource(project_, links_, entry.file)));
        results_.push_back(BuildResult{});
    }
    endInsertRows();
    Changed();
    return static_cast<int>(added.size());
}

void ResourceTable::Remove(QList<int> rows) {
    if (readOnly_) return;
    // Descending order with duplicates dropped lets each removal leave the indexes still to come
    // untouched: {1, 3, 3} becomes {3, 1}, row 3 then row 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // No undo step is pushed when no index names an existing row.
    if (std::none_of(rows.begin(), rows.end(), [this](int row) { return row >= 0 && row < rowCount(); })) return;
    PushUndo();
    bool removed = false;
    for (int row : rows) {
        if (row < 0 || row >= rowCount()) continue;
        beginRemoveRows(QModelIndex(), row, row);
        entries_.erase(entries_.begin() + row);
        outputRows_.reset();
        found_.erase(found_.begin() + row);
        results_.erase(results_.begin() + row);
        endRemoveRows();
        removed = true;
    }
    if (removed) Changed();
}

// Only a step to a neighbour: delta must be -1 or 1 and both rows must exist.
bool ResourceTable::Move(int row, int delta) {
    const int target = row + delta;
    if (readOnly_ || (delta != -1 && delta != 1) || row < 0 || row >= rowCount() || target < 0 || target >= rowCount())
        return false;
    PushUndo();
    // Qt's destination is the row the moved one goes before.
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), delta > 0 ? target + 1 : target);
    std::swap(entries_[row], entries_[target]);
    outputRows_.reset();
    std::swap(found_[row], found_[target]);
    std::swap(results_[row], results_[target]);
    endMoveRows();
    Changed();
    return true;
}

// The value is checked on a copy of the row: a refusal leaves the rows, undo and modified state as
// they were, with the reason in why. An accepted edit pushes undo, clears that row's build result,
// and looks the file up again only when the file name changed.
bool ResourceTable::Edit(int row, int column, const QVariant& value, QString* why) {
    // The converter's range texts part the name from the text with a tab, which a message box
    // shows raw: a space reads the same.
    auto refuse = [&](QString text) {
        if (why) *why = text.replace(u'\t', u' ');
        return false;
    };
    if (row < 0 || row >= rowCount()) return refuse(QStringLiteral("There is no resource in row %1.").arg(row + 1));
    if (readOnly_) return refuse(QStringLiteral("The resources cannot be changed while a build runs."));
    S_ToolResource entry = entries_[row];
    const std::string name = ResourceBaseName(entry.file);
    bool number = true;
    switch (column) {
    case kColFile: {
        // Whitespace trimmed and backslashes turned to slashes, so " sounds\a.wav " becomes
        // "sounds/a.wav"; unlike Add, the file need not exist.
        const QString file = value.toString().trimmed().replace(u'\\', u'/');
        if (file.isEmpty()) return refuse(QStringLiteral("A resource needs a file name."));
        if (file.contains(u'\n') || file.contains(u'\r'))
            return refuse(QStringLiteral("A resource's file name cannot hold a line break."));
        if (const QString problem = InputFileProblem(file); !problem.isEmpty()) return refuse(problem);
        entry.file = file.toStdString();
        break;
    }
    case kColFormat: {
        // The format must be a whole number with a format entry; a refusal lists the label of
        // every format choice.
        const int format = value.toString().trimmed().toInt(&number);
        if (!number || FindFormatEntry(format) == nullptr) {
            QStringList known;
            for (const S_FormatChoice& choice : FormatChoices()) known << FormatLabel(choice.format);
            return refuse(QStringLiteral("%1: format \"%2\" is not one the converter converts. (Formats: %3)")
                              .arg(Q(name), value.toString(), known.join(QStringLiteral(", "))));
        }
        entry.format = format;
        break;
    }
    case kColResample: {
        const qlonglong rate = value.toString().trimmed().toLongLong(&number);
        if (!number) return refuse(QStringLiteral("%1: the resample rate must be a whole number of Hz.").arg(Q(name)));
        // Clamped to int so an out-of-range number reaches ResampleRangeMessage instead of
        // wrapping: 5000000000 is checked as INT32_MAX. An empty message means the rate is taken.
        const int clamped = static_cast<int>(std::clamp<qlonglong>(rate, INT32_MIN, INT32_MAX));
        const std::string message = ResampleRangeMessage(name, clamped);
        if (!message.empty()) return refuse(Q(message));
        entry.resample = clamped;
        break;
    }
    case kColBoost: {
        // The C locale keeps the decimal point a '.' on every system, so "1.5" is taken and "1,5"
        // refused; data shows the value the same way.
        const double dB = QLocale::c().toDouble(value.toString().trimmed(), &number);
        if (!number) return refuse(QStringLiteral("%1: the volume boost must be a number of dB.").arg(Q(name)));
        const std::string message = BoostRangeMessage(name, dB);
        if (!message.empty()) return refuse(Q(message));
        entry.boostDb = dB;
        break;
    }
    case kColLoop:
    case kColEqualizer: {
        (column == kColLoop ? entry.loop : entry.equalizer) = value.toBool();
        break;
    }
    default: return refuse(QStringLiteral("This column cannot be edited."));
    }
    // Compared before the row is overwritten, while the old file name is still there.
    const bool fileChanged = entry.file != entries_[row].file;
    PushUndo();
    entries_[row] = entry;
    outputRows_.reset();
    if (fileChanged) found_[row] = Q(FindResource(project_, links_, entry.file));
    results_[row] = BuildResult{};
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
    Changed();
    return true;
}

// When the saved depth lies beyond the current depth, the saved rows sit in undone steps this push
// drops. Example: saved at depth 3, two undos reach depth 1; without the reset, this push and one
// more would reach depth 3 again and wrongly read as unmodified.
void ResourceTable::PushUndo() {
    // The rows as on disk lie in the steps undone and now dropped: no undo reaches them again.
    if (savedDepth_ > static_cast<ptrdiff_t>(undo_.size())) savedDepth_ = -1;
    undo_.push_back({entries_, found_, results_, foundPending_});
}

// Restores the last snapshot whole. The rows read as modified unless the depth after the pop
// equals savedDepth_: saved at depth 2, one edit makes 3, and undoing it gives 2, unmodified
// again.
bool ResourceTable::Undo() {
    if (undo_.empty() || readOnly_) return false;
    S_Rows rows = std::move(undo_.back());
    undo_.pop_back();
    beginResetModel();
    entries_ = std::move(rows.entries);
    outputRows_.reset();
    found_ = std::move(rows.found);
    results_ = std::move(rows.results);
    // Rows kept before their files were looked up: looked up now, unless that is still to come.
    if (rows.foundPending && !foundPending_)
        for (size_t i = 0; i < entries_.size(); ++i) found_[i] = Q(FindResource(project_, links_, entries_[i].file));
    endResetModel();
    SetModified(static_cast<ptrdiff_t>(undo_.size()) != savedDepth_);
    return true;
}

// Each row's key is renumbered by its position, and the current undo depth becomes the one that
// matches the disk.
void ResourceTable::MarkSaved() {
    for (size_t i = 0; i < entries_.size(); ++i) entries_[i].key = toolproject::ResourceKey(i);
    savedDepth_ = static_cast<ptrdiff_t>(undo_.size());
    SetModified(false);
}

void ResourceTable::SetModified(bool modified) {
    if (modified_ == modified) return;
    modified_ = modified;
    emit modifiedChanged(modified_);
}

// Nothing is emitted when the state does not change.
void ResourceTable::SetReadOnly(bool readOnly) {
    if (readOnly_ == readOnly) return;
    readOnly_ = readOnly;
    // The cells' flags changed (the check boxes are drawn as they now take clicks or not); no text
    // changed, so the columns keep their widths.
    if (!entries_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1), {Qt::CheckStateRole});
}

void ResourceTable::Changed() {
    SetModified(true);
    // An added or edited row may share its output with any other: every output cell is marked anew.
    if (!entries_.empty())
        emit dataChanged(index(0, kColOutput), index(rowCount() - 1, kColOutput),
                         {Qt::ForegroundRole, Qt::ToolTipRole});
}

// A duplicate output is warned of before a name that is not plain. Other rows are named
// Res<index>, as the vertical header names them. outputRows_ is built lazily and reset by each
// change to the rows.
QString ResourceTable::OutputWarning(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const QString output = OutputName(row);
    // The rows of each output name, made once for the rows as they are: a long list asks for
    // the warnings of every row in view at each paint.
    if (!outputRows_) outputRows_ = OutputRowsOf(entries_);
    QStringList others;
    for (const int other : outputRows_->value(output))
        if (other != row) others << QStringLiteral("Res%1").arg(other);
    if (!others.isEmpty())
        return QStringLiteral("%1 is also the output of %2: a build converts only the first of them")
            .arg(output, others.join(QStringLiteral(", ")));
    if (!IsPlainOutputName(entries_[row].file))
        return QStringLiteral("%1 holds characters other than plain letters, digits and underscores").arg(output);
    return {};
}

QString ResourceTable::FoundPath(int row) const { return row >= 0 && row < rowCount() ? found_[row] : QString(); }

// The candidate paths the look-up tries for the row's file, for the Not-found tooltip; empty for a
// row that does not exist.
QStringList ResourceTable::SearchPlaces(int row) const {
    QStringList places;
    if (row < 0 || row >= rowCount()) return places;
    // Shown to the user: "AudioRes/../sounds/a.wav" reads as "sounds/a.wav".
    for (const std::string& candidate : ResourceCandidates(project_, links_, entries_[row].file))
        places << QDir::cleanPath(Q(candidate));
    return places;
}

// Candidates are first deduplicated by their folder text; a candidate without '/' gives rfind
// npos, plus 1 is 0, so its prefix is empty. Different texts can clean to the same absolute
// folder, hence removeDuplicates.
QStringList ResourceTable::SearchFolders() const {
    // Rows mostly share their folders: each folder is worked out once.
    std::set<std::string> seen;
    QStringList folders;
    for (const S_ToolResource& entry : entries_)
        for (const std::string& candidate : ResourceCandidates(project_, links_, entry.file))
            if (seen.insert(candidate.substr(0, candidate.rfind('/') + 1)).second)
                folders << QFileInfo(QDir::cleanPath(Q(candidate))).absolutePath();
    folders.removeDuplicates();
    return folders;
}

QString ResourceTable::OutputName(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return OutputNameOf(entries_[row]);
}

// The new results are padded or cut to the row count. A row whose new result says the earlier one
// still holds keeps an earlier converted result. Snapshots kept for Undo take the result of the
// current row with the same key, the nth alike row taking the nth: two alike kept rows against one
// current row get its result and none.
void ResourceTable::SetResults(const std::vector<BuildResult>& results) {
    std::vector<BuildResult> earlier = std::move(results_);
    results_ = results;
    results_.resize(entries_.size());
    for (size_t row = 0; row < results_.size() && row < earlier.size(); ++row)
        if (results_[row].earlierHolds && earlier[row].kind == BuildResult::kConverted) results_[row] = earlier[row];
    // The rows kept for Undo hold the results of the build before this one, which may no longer
    // hold (a Rebuild removes every output first): each of their rows takes this build's result of
    // the same resource with the same settings, and one this build did not have shows none.
    if (!undo_.empty()) {
        std::map<ConversionKey, std::vector<size_t>> rowsOf;
        for (size_t row = 0; row < entries_.size(); ++row) rowsOf[KeyOf(entries_[row])].push_back(row);
        for (S_Rows& kept : undo_) {
            std::map<ConversionKey, size_t> taken;  // rows alike take this build's rows alike in order
            for (size_t row = 0; row < kept.entries.size(); ++row) {
                const ConversionKey key = KeyOf(kept.entries[row]);
                const auto same = rowsOf.find(key);
                const size_t nth = taken[key]++;
                kept.results[row] =
                    same != rowsOf.end() && nth < same->second.size() ? results_[same->second[nth]] : BuildResult{};
            }
        }
    }
    if (!entries_.empty())
        emit dataChanged(index(0, kColResult), index(rowCount() - 1, kColResult),
                         {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

int ResourceTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int ResourceTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

// While marks are pending, the Found cell and the File tooltip stay empty; the edit role still
// answers so editors open with the file's text.
QVariant ResourceTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const S_ToolResource& entry = entries_[index.row()];
    const bool found = !found_[index.row()].isEmpty();
    const BuildResult& result = results_[index.row()];
    // Not looked up yet: the Found cell stays empty and the file has no tooltip of its own.
    if (foundPending_ && (index.column() == kColFound || (index.column() == kColFile && role == Qt::ToolTipRole)) &&
        role != Qt::EditRole)
        return {};
    if (role == Qt::CheckStateRole) {
        if (index.column() == kColLoop) return entry.loop ? Qt::Checked : Qt::Unchecked;
        if (index.column() == kColEqualizer) return entry.equalizer ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // The palette's base is read only when a QGuiApplication exists; headless runs judge against
    // white. Results: converted green, stopped grey, any other kind red, no result uncoloured.
    if (role == Qt::ForegroundRole) {
        // Green and red as the look's background lets them read.
        const QColor base = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::palette().color(QPalette::Base)
                                : QColor(Qt::white);
        const QBrush good(ReadableInk(QColor(0x00, 0x60, 0x00), base)),
            bad(ReadableInk(QColor(0xC0, 0x00, 0x00), base));
        if (index.column() == kColFound) return found ? good : bad;
        if (index.column() == kColOutput && !OutputWarning(index.row()).isEmpty()) return bad;
        if (index.column() == kColResult && result.kind != BuildResult::kNone)
            return result.kind == BuildResult::kConverted ? good
                   : result.kind == BuildResult::kStopped ? QBrush(ReadableInk(QColor(0x60, 0x60, 0x60), base))
                                                          : bad;
        return {};
    }
    if (role == Qt::ToolTipRole) {
        if (index.column() == kColFile || index.column() == kColFound)
            return found ? found_[index.row()]
                         : QStringLiteral("Not found. Looked for:\n") + SearchPlaces(index.row()).join(u'\n');
        if (index.column() == kColResult) return result.text;
        if (index.column() == kColFormat) return FormatToolTip(entry.format);
        if (index.column() == kColOutput) {
            const QString warning = OutputWarning(index.row());
            return warning.isEmpty() ? QVariant() : QVariant(warning);
        }
        return {};
    }
    if (role == Qt::EditRole) {
        switch (index.column()) {
        case kColFile: return Q(entry.file);
        case kColFormat: return entry.format;
        case kColResample: return entry.resample;
        // Six significant digits in the C locale, text that Edit parses back.
        case kColBoost: return QLocale::c().toString(entry.boostDb, 'g', 6);
        default: return {};
        }
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case kColFile: return Q(entry.file);
    case kColFound: return found ? QStringLiteral("found") : QStringLiteral("missing");
    case kColFormat: return FormatLabelWithRate(entry.format);
    // A resample of 0 means the recording's own rate.
    case kColResample: return entry.resample == 0 ? QStringLiteral("as recorded") : QString::number(entry.resample);
    case kColBoost: return QLocale::c().toString(entry.boostDb, 'g', 6);
    case kColOutput: return OutputName(index.row());
    case kColResult: return result.text;
    default: return {};
    }
}

QVariant ResourceTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 0 on the side, as Res0, Res1 and so on.
    if (orientation == Qt::Vertical) return QStringLiteral("Res%1").arg(section);
    return section >= 0 && section < kColumnCount ? QString::fromLatin1(kHeaders[section]) : QVariant();
}

Qt::ItemFlags ResourceTable::flags(const QModelIndex& index) const {
    // The root index takes drops, so files can be dropped on the table outside any row.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // While read-only, cells stay selectable but nothing is editable or checkable.
    if (readOnly_) return flags;
    switch (index.column()) {
    case kColFile:
    case kColFormat:
    case kColResample:
    case kColBoost: return flags | Qt::ItemIsEditable;
    case kColLoop:
    case kColEqualizer: return flags | Qt::ItemIsUserCheckable;
    default: return flags;
    }
}

// A check state becomes a bool, true only for Qt::Checked, before it reaches Edit; a refusal is
// reported through the refused signal with Edit's reason.
bool ResourceTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::CheckStateRole)) return false;
    QVariant taken = value;
    if (role == Qt::CheckStateRole) taken = value.toInt() == Qt::Checked;
    QString why;
    if (Edit(index.row(), index.column(), taken, &why)) return true;
    emit refused(why);
    return false;
}

}  // namespace respane
