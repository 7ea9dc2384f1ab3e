// Path functions of the workbench on text paths; none touches the file system. Both "\" and "/"
// separate when reading (stored paths may come from Windows); results use "/".
//
//   QString folder, title, ext;
//   pathparts::SplitPathParts("/Proj/AudioRes/A.twp", &folder, &title, &ext);  // "/Proj/AudioRes/", "A", ".twp"
//   QString p = "/Proj/AudioRes/A.twp";
//   pathparts::MakeRelativePath(p, "/Proj/");                                  // p == "AudioRes/A.twp"
#pragma once

#include <QString>

namespace pathparts {

// Longest part SplitPathParts accepts (a longer one "does not fit").
constexpr qsizetype kMaxPartLength = 4096;

// Splits a path into its folder (with its trailing separator), the file title (the name without
// its extension) and the extension (from the name's last dot, dot included). 0 when a part is
// longer than kMaxPartLength, else 1.
int SplitPathParts(const QString& path, QString* folder, QString* title, QString* extension);

// The same split, with the file name (title and extension) in one piece.
int SplitPathDirName(const QString& path, QString* folder, QString* fileName);

// Makes `path` relative to the folder `base` (which ends with a separator): 1 and path rewritten
// (with "../" steps where base goes deeper), or 0 and path unchanged when their first components
// differ (another root or drive, or a relative path against an absolute base). Components compare
// case-sensitively.
int MakeRelativePath(QString& path, const QString& base);

// The folder of a path without its trailing separator ("/Proj/A.twp" -> "/Proj"; the root "/"
// stays itself; a bare name gives "").
QString FolderOf(const QString& path);

// The name in the folder: one "/" between them unless the folder is empty or ends with a
// separator ("/Proj" + "A.twp" -> "/Proj/A.twp").
QString Join(const QString& folder, const QString& name);

}  // namespace pathparts
