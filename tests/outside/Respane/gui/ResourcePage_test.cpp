// The resource page's widgets without a display: a drop of files from the desktop adds the ones
// the converter reads, the buttons follow the selection and the build state, and double-clicking
// a missing file's row says where the build tool looked for it.
#include "outside/Respane/gui/ResourcePage.h"

#include "tests/outside/Respane/ResourceFixture.h"

#include "OffscreenApp.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace respane;
using namespace respane_test;

namespace {

class ResourcePageTest : public testing::Test {
protected:
    ResourcePageTest() {
        page_.SetCommandLine(true);  // boxes become lines on standard error
        EXPECT_EQ(page_.CreatePluginWindow(), 1);
        sbp_ = MakeProject(dir_.path(), "Demo", "Res0=speech1_8k.wav, 30, 0, 0, 0, 0\nRes1=gone.wav, 2, 0, 0, 0, 0\n");
        EXPECT_EQ(page_.Project().Open(Q(sbp_)), 1);
    }
    QPushButton* Button(const char* name) { return page_.findChild<QPushButton*>(QString::fromLatin1(name)); }
    void Drop(const QStringList& files) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& file : files) urls << QUrl::fromLocalFile(file);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&page_, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&page_, &drop);
    }

    testing_support::TempDir dir_;
    std::string sbp_;
    ResourcePage page_;
};

TEST_F(ResourcePageTest, DroppedFilesAreAdded) {
    const fs::path sounds = dir_.path() / "Demo/sounds";
    testing::internal::CaptureStderr();
    Drop({Q((sounds / "speech2_16k.wav").string()), Q((sounds / "speech3_8k.wav").string()), Q(sbp_)});
    const std::string boxes = testing::internal::GetCapturedStderr();
    ASSERT_EQ(page_.Table().rowCount(), 4);
    EXPECT_EQ(page_.Table().Entries()[2].file, "../sounds/speech2_16k.wav");
    EXPECT_EQ(page_.Table().Entries()[3].file, "../sounds/speech3_8k.wav");
    EXPECT_NE(boxes.find("These files are not added"), std::string::npos) << boxes;
    EXPECT_TRUE(page_.Table().IsModified());
    EXPECT_EQ(page_.findChild<QLabel*>("Summary")->text(), "4 resources, 1 missing");
}

TEST_F(ResourcePageTest, ButtonsFollowSelectionAndBuildState) {
    EXPECT_TRUE(Button("Add")->isEnabled());
    EXPECT_FALSE(Button("Remove")->isEnabled());
    page_.SelectRow(1);
    EXPECT_TRUE(Button("Remove")->isEnabled());
    EXPECT_TRUE(Button("MoveUp")->isEnabled());
    EXPECT_FALSE(Button("MoveDown")->isEnabled());
    QTest::mouseClick(Button("MoveUp"), Qt::LeftButton);
    EXPECT_EQ(page_.Table().Entries()[0].file, "gone.wav");
    EXPECT_FALSE(Button("MoveUp")->isEnabled());

    page_.Project().BuildState(false);
    EXPECT_FALSE(Button("Add")->isEnabled());
    EXPECT_FALSE(Button("Remove")->isEnabled());
    EXPECT_EQ(page_.findChild<QLabel*>("Summary")->text(), "2 resources, 1 missing (building)");
    page_.Project().BuildState(true);
    QTest::mouseClick(Button("Remove"), Qt::LeftButton);
    EXPECT_EQ(page_.Table().rowCount(), 1);
}

TEST_F(ResourcePageTest, AMissingFileSaysWhereItWasLookedFor) {
    testing::internal::CaptureStderr();
    emit page_.View()->doubleClicked(page_.Table().index(1, kColFound));
    const std::string box = testing::internal::GetCapturedStderr();
    const std::string demo = (dir_.path() / "Demo").string();
    EXPECT_NE(box.find("Res1: \"gone.wav\" was not found."), std::string::npos) << box;
    EXPECT_NE(box.find("1. " + demo + "/AudioRes/gone.wav\\n2. " + demo + "/sounds/gone.wav"), std::string::npos) << box;
}

}  // namespace
