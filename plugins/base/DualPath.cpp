#include "DualPath.h"

#include "workbench/base/PathParts.h"

#include <QDir>
#include <QFileInfo>

namespace pluginbase {

namespace {

QString Forward(const QString& path) {
    QString out = path;
    out.replace(u'\\', u'/');
    return out;
}

// "/x" and Windows drive forms ("C:/x") are absolute; a drive path never exists here.
bool IsAbsolute(const QString& path) {
    return path.startsWith(u'/') || (path.size() >= 2 && path[1] == u':' && path[0].isLetter());
}

QString Resolve(const QString& part, const QString& baseFolder) {
    const QString path = Forward(part);
    if (IsAbsolute(path)) return QDir::cleanPath(path);
    return QDir::cleanPath(Forward(baseFolder) + u'/' + path);
}

bool Exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

}  // namespace

QString FolderOf(const QString& filePath) {
    QString folder = QFileInfo(Forward(filePath)).absolutePath();
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

QString MakeDualPath(const QString& path, const QString& baseFolder) {
    const QString absolute = Forward(path);
    QString relative = absolute;
    QString base = Forward(baseFolder);
    if (!base.endsWith(u'/')) base += u'/';
    if (pathparts::MakeRelativePath(relative, base) != 1) return absolute + u',' + absolute;
    if (relative.isEmpty() || relative == u"/") relative = QStringLiteral(".");
    if (relative.endsWith(u'/') && relative.size() > 1) relative.chop(1);
    return relative + u',' + absolute;
}

QString ResolveDualPath(const QString& text, const QString& baseFolder) {
    if (text.isEmpty()) return {};
    if (!text.contains(u',')) return Resolve(text, baseFolder);
    // A comma may belong to a folder name: the whole text, or a first part that is followed by an
    // absolute second part, is taken when it exists.
    const QString whole = Resolve(text, baseFolder);
    if (Exists(whole)) return whole;
    for (qsizetype comma = text.indexOf(u','); comma > 0; comma = text.indexOf(u',', comma + 1)) {
        const QString first = Resolve(text.left(comma), baseFolder);
        if (IsAbsolute(Forward(text.mid(comma + 1))) && Exists(first)) return first;
    }
    QString result;
    for (const QString& part : text.split(u',')) {
        if (part.isEmpty()) continue;
        if (!IsAbsolute(Forward(part))) {
            result = Resolve(part, baseFolder);
        } else if (!Exists(result)) {
            result = Resolve(part, baseFolder);
        }
    }
    return result;
}

}  // namespace pluginbase
