#include "SearchPath.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>

namespace wavetable {

QString WithoutTrailingSeparator(const QString& folder) {
    if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder.chopped(1);
    return folder;
}

namespace {

// Folders compare exactly (this file system tells letter cases apart), without their trailing
// separator and with either separator.
QString FolderKey(const QString& folder) {
    QString key = WithoutTrailingSeparator(folder);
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

int32_t AddSearchDir(const QString& folder, QStringList* list) { return InsertSearchDir(folder, list, 0); }

namespace {

// Stored folders may have been written on Windows.
QString NativeFolder(const QString& folder) {
    QString native = folder;
    native.replace(u'\\', u'/');
    return native;
}

// The extensions of a sample's file, in the order they are tried.
constexpr const char* kSampleExtensions[] = {".wav", ".wax"};

// A title that can name a file of a folder: not empty, no folder part, no terminator.
bool UsableTitle(const QString& title) {
    return !title.isEmpty() && !title.contains(u'/') && !title.contains(u'\0') && title != u"." && title != u"..";
}

}  // namespace

QString SampleFileRefusal(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    for (const char* extension : kSampleExtensions) {
        const QLatin1String tail(extension);
        if (name.endsWith(tail) && name.size() > tail.size()) return {};
    }
    return QStringLiteral(
               "Can't take %1 as a wave file: a sample's file is found only as \"<name>.wav\" or "
               "\"<name>.wax\".")
        .arg(path);
}

int32_t FindSampleFile(const QString& title, const QStringList& dirs, QString* path) {
    if (path == nullptr) return 0;
    path->clear();
    if (!UsableTitle(title)) return 0;
    // The build tool looks for exactly "<title>.wav" and "<title>.wax": so does the page.
    for (const QString& folder : dirs) {
        const QDir dir(NativeFolder(folder));
        for (const char* extension : kSampleExtensions) {
            const QString candidate = dir.absoluteFilePath(title + QLatin1String(extension));
            if (platform::IsRegularFile(candidate.toStdString())) {
                *path = candidate;
                return 1;
            }
        }
    }
    return 0;
}

QString FindSampleFileInOtherCase(const QString& title, const QStringList& dirs) {
    if (!UsableTitle(title)) return {};
    for (const QString& folder : dirs) {
        const QDir dir(NativeFolder(folder));
        // Name order, so the answer is the same on every file system.
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            for (const char* extension : kSampleExtensions) {
                const QString name = title + QLatin1String(extension);
                if (file.fileName() != name && file.fileName().compare(name, Qt::CaseInsensitive) == 0 &&
                    platform::IsRegularFile(file.absoluteFilePath().toStdString()))
                    return file.absoluteFilePath();
            }
        }
    }
    return {};
}

QString FindSampleNotRegular(const QString& title, const QStringList& dirs) {
    if (!UsableTitle(title)) return {};
    for (const QString& folder : dirs) {
        const QDir dir(NativeFolder(folder));
        for (const char* extension : kSampleExtensions) {
            const QString candidate = dir.absoluteFilePath(title + QLatin1String(extension));
            const QFileInfo info(candidate);
            if ((info.exists() || info.isSymLink()) && !platform::IsRegularFile(candidate.toStdString()))
                return candidate;
        }
    }
    return {};
}

}  // namespace wavetable
