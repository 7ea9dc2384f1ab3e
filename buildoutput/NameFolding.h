// Names as a folder that folds letter case compares them. FAT, exFAT, the FUSE drivers of such
// media, SMB shares and ext4 folders with the casefold attribute take `Audio_B.bin` and
// `audio_b.bin` (and `Audio_ÉTÉ.p16` and `Audio_éTé.p16`) for one file, while some of them give
// each spelling an inode of its own: only the folded names tell that two names are one file.
//
//   if (FoldsCase(folder) && FoldedName(a) == FoldedName(b)) ... one file
//
// A test stands in for such a folder with SetNameCalls: a folder of a file system that folds no
// case, said to fold it, answers one inode per spelling, as those FUSE drivers do.
#pragma once

#include <string>
#include <string_view>

namespace buildoutput {

// A UTF-8 name with every letter in one case (Unicode's simple case mapping: upper, then lower),
// so two names that differ only in letter case, accented letters too, fold alike. Bytes that are
// no UTF-8 are kept as they are.
std::string FoldedName(std::string_view name);

// Whether names in `folder` are compared without regard to letter case: on FAT, exFAT, FUSE,
// SMB/CIFS and HFS+, and in a folder with the casefold attribute. False when it cannot be told.
bool FoldsCase(const std::string& folder);

// Whether a folder folds case: the system's answer, or a test's stand-in (a null member is the
// system's). Returns the calls before.
struct S_NameCalls {
    bool (*foldsCase)(const std::string& folder) = nullptr;
};
S_NameCalls SetNameCalls(S_NameCalls calls);

}  // namespace buildoutput
