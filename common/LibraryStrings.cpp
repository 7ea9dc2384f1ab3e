#include "LibraryStrings.h"

#include "CUMessage.h"

namespace {

struct Entry {
    unsigned int id;
    const char* text;
};

// The type prefixes (40960, 40961) are deliberately absent: the converter's output lines carry
// their own "Error:" and "Warning:" labels, and a prefix would repeat them.
constexpr Entry kLibraryStrings[] = {
    {IDS_CU_FOLDER_MISSING, "The folder '%s' does not exist."},
    {IDS_CU_FILE_MISSING, "The file '%s' does not exist."},
};

}  // namespace

const char* LibraryStringText(unsigned int id) {
    for (const Entry& e : kLibraryStrings) {
        if (e.id == id) return e.text;
    }
    return nullptr;
}
