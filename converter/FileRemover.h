// C_FileRemover: a list of files to delete together, e.g. the temporary files of a build.
#pragma once

#include <cstddef>

#include "common/CUStringList.h"

class C_FileRemover : public C_CUStringList {
public:
    C_FileRemover() = default;

    // Deletes every listed file that exists, then empties the list. Answers how many were deleted.
    size_t RemoveFiles();
};
