#include "ToolBarIcons.h"

#include <QApplication>
#include <QStyle>
#include <iterator>

namespace {

// Strip index -> standard icon.
constexpr QStyle::StandardPixmap kImages[] = {
    QStyle::SP_FileIcon,               // 0 New Project
    QStyle::SP_DialogOpenButton,       // 1 Open Project
    QStyle::SP_DialogSaveButton,       // 2 Save Project
    QStyle::SP_DialogCloseButton,      // 3 Close Project
    QStyle::SP_DirOpenIcon,            // 4 Project Folder
    QStyle::SP_FileDialogNewFolder,    // 5 Duplicate Project
    QStyle::SP_MediaPlay,              // 6 Build
    QStyle::SP_BrowserReload,          // 7 Rebuild
    QStyle::SP_MediaStop,              // 8 Stop Build
    QStyle::SP_ComputerIcon,           // 9 Change Chip
    QStyle::SP_FileDialogDetailedView, // 10 Build settings
    QStyle::SP_MessageBoxInformation,  // 11 About
};

}  // namespace

QIcon ToolBarIcon(int image) {
    if (image < 0 || image >= static_cast<int>(std::size(kImages))) return {};
    return QApplication::style()->standardIcon(kImages[image]);
}
