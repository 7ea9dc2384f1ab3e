#include "SearchPath.h"

#include <QDir>
#include <QFileInfo>

namespace wavetable {

QString WithoutTrailingSeparator(const QString& folder) {
    if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder.chopped(1);
    return folder;
}

namespace {

// Folders compare without their trailing separator, in lower case, with either separator.
QString FolderKey(const QString& folder) {
    QString key = WithoutTrailingSeparator(folder).toLower();
    key.replace(u'\\', u'/');
    return key;
}

}  // namespace

int32_t InsertSearchDir(const QString& folder, QStringList* list, int32_t atFront) {
    if (list == nullptr) return 0;
    const QString entry = WithoutTrailingSeparator(folder);
    const QString key = FolderKey(entry);
    for (const QString& listed : *list) {
        if (FolderKey(listed) == key) return 0;
    }
    if (atFront == 1) {
        list->prepend(entry);
    } else {
        list->append(entry);
    }
    return 1;
}

int32_t AddSearchDir(const QString& folder, QStringList* list) {
    return InsertSearchDir(folder, list, 0);
}

namespace {

// Stored folders may have been written on Windows.
QString NativeFolder(const QString& folder) {
    QString native = folder;
    native.replace(u'\\', u'/');
    return native;
}

bool FindWithExtension(const QDir& dir, const QString& title, const QString& extension, QString* path) {
    // Name order, so the answer is the same on every file system.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0) continue;
        if (name.mid(dot).compare(extension, Qt::CaseInsensitive) != 0) continue;
        if (name.left(dot).compare(title, Qt::CaseInsensitive) != 0) continue;
        *path = file.absoluteFilePath();
        return true;
    }
    return false;
}

}  // namespace

int32_t FindSampleFile(const QString& title, const QStringList& dirs, QString* path) {
    if (path == nullptr) return 0;
    path->clear();
    for (const QString& folder : dirs) {
        const QDir dir(NativeFolder(folder));
        if (!dir.exists()) continue;
        for (const char* extension : {".wav", ".wax"}) {
            if (FindWithExtension(dir, title, QLatin1String(extension), path)) return 1;
        }
    }
    return 0;
}

}  // namespace wavetable
