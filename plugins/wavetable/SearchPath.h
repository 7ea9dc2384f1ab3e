// The sample search path of a wave table: a list of folders without duplicates, searched in order
// for a sample's file by its title.
//
//   QStringList dirs;
//   AddSearchDir("/snd/Piano/", &dirs);     // appended as "/snd/Piano"
//   AddSearchDir("/snd/Piano", &dirs);      // 0: already listed ("/snd/piano" is another folder)
//   QString path;
//   FindSampleFile("grand", dirs, &path);   // "/snd/Piano/grand.wav" (or .wax), in folder order
//
// Names match exactly, as the build tool that reads the generated tables matches them: a sample
// "grand" is not the file "Grand.WAV".
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace wavetable {

// Inserts the folder (its trailing separator removed) at the front or the end of the list; 0 when
// an entry names it already. Entries compare exactly but for their trailing separator ("\\" and
// "/" alike: stored folders may come from Windows).
int32_t InsertSearchDir(const QString& folder, QStringList* list, int32_t atFront);

// InsertSearchDir at the end.
int32_t AddSearchDir(const QString& folder, QStringList* list);

// Searches each folder in order for the regular file "<title>.wav", then "<title>.wax", named
// exactly so. 1 and the full path, else 0 and path empty (also for an empty title or one with a
// folder part).
int32_t FindSampleFile(const QString& title, const QStringList& dirs, QString* path);

// Why the file can't become a sample (the chosen file of Add or Replace), empty when it can: a
// sample is found by its title as "<title>.wav" or "<title>.wax" only, so another name ("notes.txt",
// "Grand.WAV") would be reported missing at the next save and build.
QString SampleFileRefusal(const QString& path);

// For a sample FindSampleFile does not find: the first regular file of the folders whose name
// differs from "<title>.wav" or "<title>.wax" only in letter case (the user's likely meaning);
// else empty.
QString FindSampleFileInOtherCase(const QString& title, const QStringList& dirs);

// For a sample FindSampleFile does not find: the first "<title>.wav" or "<title>.wax" of the
// folders that is there but is no regular file (a device, a FIFO, a folder, a link to one); else
// empty.
QString FindSampleNotRegular(const QString& title, const QStringList& dirs);

// The folder without one trailing separator ("/" or "\").
QString WithoutTrailingSeparator(const QString& folder);

}  // namespace wavetable
