/*
 * Tests the two helpers around a file dialog: DialogStartFolder picks the folder a dialog opens in
 * from the remembered S_DialogFolder and the open project, and DialogChoice turns what the user
 * picked into the next record to remember.
 */
#include "workbench/base/DialogFolder.h"

#include "test_support.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace workbench_base;

// Where a dialog starts: its last folder while the same project is open, else the project's
// folder, else its last folder, else home; a folder that is gone is passed over.
TEST(DialogFolder, StartFolderByProjectAndLastUse) {
    testing_support::TempDir dir;
    // "gone" is never created, so it stands for a remembered folder that no longer exists.
    for (const char* folder : {"game", "other", "samples"}) std::filesystem::create_directories(dir.path() / folder);
    const QString game = QString::fromStdString(dir.file("game/game.sbp"));
    const QString other = QString::fromStdString(dir.file("other/other.sbp"));
    const QString samples = QString::fromStdString(dir.file("samples"));
    const QString gone = QString::fromStdString(dir.file("gone"));
    const struct {
        S_DialogFolder last;
        QString project;
        QString start;
    } cases[] = {
        {{}, game, QString::fromStdString(dir.file("game"))},
        {{samples, game}, game, samples},
        {{samples, game}, other, QString::fromStdString(dir.file("other"))},
        {{samples, game}, QString(), samples},
        {{samples, QString()}, QString(), samples},
        {{gone, game}, game, QString::fromStdString(dir.file("game"))},
        {{gone, game}, QString(), QDir::homePath()},
        {{}, QString::fromStdString(dir.file("gone/x.sbp")), QDir::homePath()},
        {{}, QString(), QDir::homePath()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogStartFolder(c.last, c.project), c.start)
            << c.last.folder.toStdString() << " | " << c.project.toStdString();
}

TEST(DialogFolder, AChoiceRemembersItsFolderAndTheProject) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "samples");
    const QString game = QString::fromStdString(dir.file("game/game.sbp"));
    const QString samples = QString::fromStdString(dir.file("samples"));
    // A picked file is remembered by its folder, together with the project that was open at the
    // time.
    const S_DialogFolder afterFile = DialogChoice({}, samples + QStringLiteral("/kick.wav"), game);
    EXPECT_EQ(afterFile.folder, samples);
    EXPECT_EQ(afterFile.projectFile, game);
    EXPECT_EQ(DialogChoice({}, samples, game).folder, samples);
    // An empty pick, as after a cancel, keeps the earlier record whole, project included.
    const S_DialogFolder cancelled = DialogChoice(afterFile, QString(), QString());
    EXPECT_EQ(cancelled.folder, samples);
    EXPECT_EQ(cancelled.projectFile, game);
}
