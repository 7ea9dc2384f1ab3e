// Paths stored in the plug-ins' files and read from tool projects: "relative,absolute", the
// relative part against the folder of the file that holds it. Reading keeps a running result over
// the comma-separated parts: a relative part replaces it by its full path, an absolute part only
// when the result does not exist. A text that names an existing path as a whole, or whose part
// before an absolute part does, is taken so, so a folder name with a comma survives. Nothing here
// changes the process's current folder.
//
//   MakeDualPath("/proj/snd", "/proj/")             -> "snd,/proj/snd"
//   ResolveDualPath("snd,/old/snd", "/proj/")       -> "/proj/snd" when it exists, else "/old/snd"
#pragma once

#include <QString>

namespace pluginbase {

// The DualPath text of a folder or file for a file kept in `baseFolder`: "relative,absolute", or
// "absolute,absolute" when there is no relative form. Written with "/".
QString MakeDualPath(const QString& path, const QString& baseFolder);

// The path a stored DualPath text names; empty when it names nothing. "\" reads as "/".
QString ResolveDualPath(const QString& text, const QString& baseFolder);

// The absolute folder of a file, with a trailing "/" (a relative path counts from the current folder).
QString FolderOf(const QString& filePath);

}  // namespace pluginbase
