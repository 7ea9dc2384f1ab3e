// The sample search path of a wave table: a list of folders without duplicates, searched in order
// for a sample's file by its title.
//
//   QStringList dirs;
//   AddSearchDir("/snd/Piano/", &dirs);     // appended as "/snd/Piano"
//   AddSearchDir("/SND/piano", &dirs);      // 0: already listed
//   QString path;
//   FindSampleFile("grand", dirs, &path);   // "/snd/Piano/Grand.wav" (or .wax), in folder order
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace wavetable {

// Inserts the folder (its trailing separator removed) at the front or the end of the list; 0 when
// an entry names it already. Entries compare without their trailing separator and in lower case
// ("\\" and "/" alike: stored folders may come from Windows).
int32_t InsertSearchDir(const QString& folder, QStringList* list, int32_t atFront);

// InsertSearchDir at the end.
int32_t AddSearchDir(const QString& folder, QStringList* list);

// Searches each folder in order for "<title>.wav", then "<title>.wax" (title and extension without
// regard to case; within one folder in name order). 1 and the full path, else 0 and path empty.
int32_t FindSampleFile(const QString& title, const QStringList& dirs, QString* path);

// The folder without one trailing separator ("/" or "\").
QString WithoutTrailingSeparator(const QString& folder);

}  // namespace wavetable
