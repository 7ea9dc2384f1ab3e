/*
 * Splits, joins and relativises text paths after turning each backslash into "/"; SplitPathDirName
 * and FolderOf build on SplitPathParts, and MakeRelativePath peels matching leading components off
 * path and base with DropCommonComponent.
 */
#include "PathParts.h"

namespace pathparts {

namespace {

QString Forward(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Removes the first component and its separator when both texts have the same one there.
bool DropCommonComponent(QString& a, QString& b) {
    const qsizetype sa = a.indexOf(QLatin1Char('/'));
    const qsizetype sb = b.indexOf(QLatin1Char('/'));
    // A text without "/" has no component to compare, so a bare name never matches; components
    // must agree in length and characters.
    if (sa < 0 || sa != sb || QStringView(a).left(sa) != QStringView(b).left(sb)) return false;
    a.remove(0, sa + 1);
    b.remove(0, sb + 1);
    return true;
}

}  // namespace

int SplitPathParts(const QString& path, QString* folder, QString* title, QString* extension) {
    const QString p = Forward(path);
    const qsizetype sep = p.lastIndexOf(QLatin1Char('/'));
    // With no separator sep is -1, so dir is empty and the whole text is the name.
    const QString dir = p.left(sep + 1);
    const QString name = p.mid(sep + 1);
    // The last dot splits: "a.tar.gz" gives "a.tar" and ".gz", ".hidden" gives an empty title, and
    // "x" no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    if (dir.size() > kMaxPartLength || stem.size() > kMaxPartLength || ext.size() > kMaxPartLength) return 0;
    *folder = dir;
    *title = stem;
    *extension = ext;
    return 1;
}

int SplitPathDirName(const QString& path, QString* folder, QString* fileName) {
    QString title, extension;
    if (!SplitPathParts(path, folder, &title, &extension)) return 0;
    *fileName = title + extension;
    return 1;
}

int MakeRelativePath(QString& path, const QString& base) {
    QString rest = Forward(path);
    QString baseRest = Forward(base);
    // The first component is the root ("" of an absolute path) or a drive.
    if (!DropCommonComponent(baseRest, rest)) return 0;
    while (baseRest.contains(QLatin1Char('/'))) {
        if (DropCommonComponent(baseRest, rest)) continue;
        // Each separator left in base is a folder the path does not share: base "/Proj/Sub/"
        // against "/Proj/A.twp" leaves "Sub/" and "A.twp", so one "../" gives "../A.twp".
        rest.prepend(QStringLiteral("../").repeated(baseRest.count(QLatin1Char('/'))));
        break;
    }
    path = rest;
    return 1;
}

QString FolderOf(const QString& path) {
    QString folder, name;
    SplitPathDirName(path, &folder, &name);
    // The root "/" has size 1 and keeps its separator; a failed split leaves folder empty.
    if (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) folder.chop(1);
    return folder;
}

QString Join(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

}  // namespace pathparts
