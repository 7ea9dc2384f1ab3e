#include "ToolBarIcons.h"

#include "workbench/BuildSession.h"
#include "workbench/FrameCommands.h"
#include "workbench/ProjectService.h"

#include <QApplication>
#include <QStyle>

namespace {

struct S_Image {
    int id;
    QStyle::StandardPixmap pixmap;
};
// Every tool-bar command, in the bar's order.
constexpr S_Image kImages[] = {
    {kCmdNewProject, QStyle::SP_FileIcon},
    {kCmdOpenProject, QStyle::SP_DialogOpenButton},
    {kCmdImportProject, QStyle::SP_ArrowDown},
    {kCmdCloseProject, QStyle::SP_DialogCloseButton},
    {kCmdSaveProject, QStyle::SP_DialogSaveButton},
    {kCmdSaveProjectAs, QStyle::SP_DriveFDIcon},
    {kCmdDuplicateProject, QStyle::SP_FileDialogNewFolder},
    {kCmdProjectFolder, QStyle::SP_DirOpenIcon},
    {kCmdExit, QStyle::SP_TitleBarCloseButton},
    {kCmdUndo, QStyle::SP_ArrowBack},
    {kCmdRedo, QStyle::SP_ArrowForward},
    {kCmdCut, QStyle::SP_DialogDiscardButton},
    {kCmdCopy, QStyle::SP_FileDialogContentsView},
    {kCmdPaste, QStyle::SP_DialogApplyButton},
    {kCmdDelete, QStyle::SP_TrashIcon},
    {kCmdSelectAll, QStyle::SP_FileDialogListView},
    {kCmdFind, QStyle::SP_FileDialogInfoView},
    {kCmdReplace, QStyle::SP_BrowserReload},
    {kCmdVexilonSettings, QStyle::SP_DesktopIcon},
    {kCmdChangeChip, QStyle::SP_ComputerIcon},
    {BuildSession::kCmdBuild, QStyle::SP_MediaPlay},
    {BuildSession::kCmdRebuild, QStyle::SP_MediaSeekForward},
    {BuildSession::kCmdStopBuild, QStyle::SP_MediaStop},
    {kCmdUserGuide, QStyle::SP_DialogHelpButton},
    {kCmdAbout, QStyle::SP_MessageBoxInformation},
};
// The strip indices the dialogs name.
constexpr int kStrip[] = {kCmdNewProject, kCmdOpenProject, kCmdSaveProject, kCmdCloseProject, kCmdProjectFolder,
                          kCmdDuplicateProject, BuildSession::kCmdBuild, BuildSession::kCmdRebuild,
                          BuildSession::kCmdStopBuild, kCmdChangeChip, kCmdVexilonSettings, kCmdAbout};

// The page strip of the host view.
constexpr QStyle::StandardPixmap kPages[] = {
    QStyle::SP_FileDialogDetailedView, QStyle::SP_MediaVolume, QStyle::SP_DriveCDIcon, QStyle::SP_DirHomeIcon,
    QStyle::SP_DesktopIcon,            QStyle::SP_DriveNetIcon, QStyle::SP_FileLinkIcon, QStyle::SP_DirLinkIcon,
};

}  // namespace

QIcon PageIcon(int image) {
    if (image < 0) return {};
    return QApplication::style()->standardIcon(kPages[static_cast<size_t>(image) % std::size(kPages)]);
}

QIcon CommandIcon(int id) {
    for (const S_Image& image : kImages)
        if (image.id == id) return QApplication::style()->standardIcon(image.pixmap);
    return {};
}

QIcon ToolBarIcon(int image) {
    if (image < 0 || image >= static_cast<int>(std::size(kStrip))) return {};
    return CommandIcon(kStrip[image]);
}
