#include "BuildReport.h"

#include "buildoutput/BuildLines.h"
#include "jobformats/FormatTable.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace respane {

namespace {

// The build tool's texts, as it writes them (buildoutput/BuildLines.h).
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString Pattern(std::string_view text) { return QRegularExpression::escape(Text(text)); }

// One of each a thread: the page reads a build's results on a worker thread while the window's
// thread may be looking a message's row up.
// "(i/n) <file> -> <output> (format code N)"; the logs of earlier builds say "(format N)".
thread_local const QRegularExpression kProgress(QStringLiteral(R"(^\((\d+)/(\d+)\) (.*))") +
                                                Pattern(buildoutput::kProgressArrow) + QStringLiteral("(.*)(?:") +
                                                Pattern(buildoutput::kFormatCodeOpen) + u'|' +
                                                Pattern(buildoutput::kFormatOpenBefore) +
                                                QStringLiteral(R"()(-?\d+)\)$)"));
// A resource a Build left as it was: its output is current.
thread_local const QRegularExpression kUnchanged(u'^' + Pattern(buildoutput::kUnchangedOpen) + QStringLiteral("(.*)") +
                                                 Pattern(buildoutput::kProgressArrow) + QStringLiteral("(.*)$"));
thread_local const QRegularExpression kKey(QStringLiteral(R"((?:^|: )(Res\d+):)"));
// The tool's closing line: a build that got that far has reported every resource.
const QString kSummary = Text(buildoutput::kSummary);
// A rebuild's clean-up: "Debug: removed <file>, made by an earlier build".
const QString kRemoved = Text(buildoutput::kRemovedOpen);
const QString kRemovedEnd = Text(buildoutput::kRemovedEnd);
// The job of the resources to convert, said once the build has looked at every row (those left as
// they were are said unchanged before it) and before the converters get it; and the end of a
// rebuild's clean-up, after which every row converts again.
const QString kJobDocument = Text(buildoutput::kJobDocument).trimmed();
const QString kCleanedUp = Text(buildoutput::kCleanedUp).trimmed();
// A Build's reason to convert a resource again: "Debug: <file> is converted: <why>".
const QString kConvertedAgain = Text(buildoutput::kConvertedAgain);

// The text after a marker, trimmed; empty when the line has no such marker.
QString AfterMarker(const QString& line, const QString& marker) {
    const qsizetype at = line.indexOf(marker);
    return at < 0 ? QString() : line.mid(at + marker.size()).trimmed();
}

// The row whose [Resources] key the text names ("AudioRes.twp: Res3: ...").
int RowOfKey(const QString& text, const ResourceTable& table) {
    const QRegularExpressionMatch key = kKey.match(text);
    if (!key.hasMatch()) return -1;
    const std::string name = key.captured(1).toStdString();
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.Entries()[row].key == name) return row;
    }
    return -1;
}

// The first row (from `from` on) whose output, found file or file name the text holds.
int RowMentioned(const QString& text, const ResourceTable& table, int from, const std::vector<BuildResult>* skip) {
    for (int row = from; row < table.rowCount(); ++row) {
        if (skip && (*skip)[row].kind == BuildResult::kConverted) continue;
        const QString file = QString::fromStdString(table.Entries()[row].file);
        const QString name = QString::fromStdString(ResourceFileName(table.Entries()[row].file));
        const QString base = QString::fromStdString(ResourceBaseName(table.Entries()[row].file));
        const QString found = table.FoundPath(row);
        if (text.contains(table.OutputName(row), Qt::CaseInsensitive) || (!found.isEmpty() && text.contains(found)) ||
            text.contains(file) || text.contains(name) || text.startsWith(base + u':'))
            return row;
    }
    return -1;
}

}  // namespace

std::vector<BuildResult> ResultsFromBuildLines(const QStringList& lines, const ResourceTable& table) {
    const int rows = table.rowCount();
    std::vector<BuildResult> results(rows);
    // The rows by their output's name (letter case ignored), in order, with the first of them
    // not converted yet: a progress line goes to that row.
    struct S_Named {
        std::vector<int> rows;
        size_t next = 0;
    };
    QHash<QString, S_Named> byOutput;
    for (int row = 0; row < rows; ++row) byOutput[table.OutputName(row).toCaseFolded()].rows.push_back(row);
    bool finished = false;
    bool stopped = false;
    QSet<QString> removed;      // output names, case folded
    bool lookedAtRows = false;  // the build had looked at every row
    QSet<QString> toConvert;    // the names of the files a Build said it converts again
    for (const QString& line : lines) {
        const QString info = AfterMarker(line, QStringLiteral("Information:"));
        const QRegularExpressionMatch progress = kProgress.match(info);
        const QRegularExpressionMatch unchanged =
            progress.hasMatch() ? QRegularExpressionMatch() : kUnchanged.match(info);
        if (progress.hasMatch()) lookedAtRows = true;
        if (progress.hasMatch() || unchanged.hasMatch()) {
            const QString output = progress.hasMatch() ? progress.captured(4) : unchanged.captured(2);
            const QString outputName = QFileInfo(output).fileName();
            const auto named = byOutput.find(outputName.toCaseFolded());
            if (named == byOutput.end()) continue;
            // A row its errors failed stays failed: the progress line goes to the next of the name.
            while (named->next < named->rows.size() && results[named->rows[named->next]].kind == BuildResult::kFailed)
                ++named->next;
            if (named->next < named->rows.size()) {
                const qint64 size = QFileInfo(output).size();
                // The row's job format as the row shows it: the line's code is the coded file's
                // own ("format 7" for every MD4 job format).
                const int row = named->rows[named->next++];
                results[row] = {
                    BuildResult::kConverted,
                    QStringLiteral("%1, %2 bytes, %3%4")
                        .arg(outputName, QString::number(size), FormatLabelWithRate(table.Entries()[row].format),
                             unchanged.hasMatch() ? QStringLiteral(", unchanged") : QString())};
            }
            continue;
        }
        if (info.contains(kSummary)) finished = true;
        if (line.contains(QLatin1String(buildoutput::kStoppedText))) stopped = true;
        const QString debug = AfterMarker(line, QStringLiteral("Debug:"));
        if (debug.startsWith(kJobDocument) || info.endsWith(kCleanedUp)) lookedAtRows = true;
        if (const qsizetype at = debug.indexOf(kConvertedAgain); at > 0)
            toConvert.insert(QFileInfo(debug.left(at)).fileName());
        if (debug.startsWith(kRemoved) && debug.endsWith(kRemovedEnd))
            removed.insert(QFileInfo(debug.mid(kRemoved.size(), debug.size() - kRemoved.size() - kRemovedEnd.size()))
                               .fileName()
                               .toCaseFolded());
        const QString error = AfterMarker(line, QStringLiteral("Error:"));
        if (error.isEmpty()) continue;
        int row = RowOfKey(error, table);
        if (row < 0) row = RowMentioned(error, table, 0, &results);
        // One error line may name a file several rows share: each of them failed. A row's later
        // error lines (the reason after the failure line) go in front of its first, so the
        // narrow cell shows the reason first.
        while (row >= 0) {
            BuildResult& result = results[row];
            if (result.kind == BuildResult::kNone) result = {BuildResult::kFailed, error};
            else if (result.kind == BuildResult::kFailed && !result.text.contains(error))
                result.text = error + QStringLiteral("; ") + result.text;
            if (RowOfKey(error, table) >= 0) break;
            row = RowMentioned(error, table, row + 1, &results);
        }
    }
    if (finished) {
        for (BuildResult& result : results) {
            if (result.kind == BuildResult::kNone) result = {BuildResult::kFailed, QStringLiteral("not converted")};
        }
    } else if (stopped) {
        // A stopped build: the rows it did not get to say what is on disk now.
        const QString folder = QString::fromStdString(table.Project().folder);
        for (int row = 0; row < rows; ++row) {
            if (results[row].kind != BuildResult::kNone) continue;
            const QString output = table.OutputName(row);
            const bool rebuilt = removed.contains(output.toCaseFolded());
            if (rebuilt && !QFileInfo::exists(folder + output))
                results[row] = {BuildResult::kFailed,
                                QStringLiteral("%1 removed, not built again: stopped").arg(output)};
            // Removed by the clean-up and there again: this build made it, and was stopped before
            // it said so.
            else if (rebuilt)
                results[row] = {BuildResult::kConverted,
                                QStringLiteral("%1, %2 bytes, %3, made before the stop")
                                    .arg(output, QString::number(QFileInfo(folder + output).size()),
                                         FormatLabelWithRate(table.Entries()[row].format))};
            // Stopped before it had looked at the row (no job made, no clean-up done, the row not
            // said to convert again): the build left the output as it was, and what the row showed
            // of it before (made by the build before, perhaps itself stopped) still holds.
            else if (QFileInfo::exists(folder + output))
                results[row] = {BuildResult::kStopped,
                                QStringLiteral("%1 of an earlier build, not built again: stopped").arg(output),
                                !lookedAtRows && !toConvert.contains(QString::fromStdString(
                                                     ResourceFileName(table.Entries()[row].file)))};
            else results[row] = {BuildResult::kFailed, QStringLiteral("not built: stopped")};
        }
    }
    return results;
}

int RowNamedBy(const QString& text, const ResourceTable& table) {
    const int row = RowOfKey(text, table);
    return row >= 0 ? row : RowMentioned(text, table, 0, nullptr);
}

}  // namespace respane
