// The start the workbench's project checks on a real X server share: a workbench installed with
// both plug-ins and the text mode's .idt reader, its main frame with the program's boxes over it,
// and a project of five resources and a wave table opened in it; the wave-table page's tree and
// grid as the user reaches them; and a watcher that answers the frame's message boxes. A check's
// fixture derives from ProjectFrameDesktop through desktop_check::SharedApplication.
#pragma once

#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/QtMessageBox.h"
#include "outside/Respane/ResourceTable.h"
#include "plugins/wavetable/gui/WidgetNames.h"

#include "tests/outside/Respane/ResourceFixture.h"
#include "tests/outside/Respane/xvfb/ResourcesPage.h"

#include "DesktopCheck.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace respane_test {

// The frame's pages, by their tabs.
inline constexpr int kResourcesTab = 0;
inline constexpr int kWaveTableTab = 1;

// Yes where a box asks, OK where it tells.
inline void AnswerYesOrOk(QMessageBox* box) {
    QAbstractButton* button = box->button(QMessageBox::Yes);
    (button ? button : box->button(QMessageBox::Ok))->click();
}

// Answers every message box the frame shows with `answer` while it lives, and keeps their texts.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<void(QMessageBox*)> answer = AnswerYesOrOk) : answer_(std::move(answer)) {
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible() || box == answered_) return;
            answered_ = box;
            texts << box->text();
            answer_(box);
        });
        watch_.start(20);
    }
    QStringList texts;

private:
    std::function<void(QMessageBox*)> answer_;
    QTimer watch_;
    QPointer<QMessageBox> answered_;
};

// Every file under `folder` with its bytes.
inline std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = testing_support::ReadFileText(entry.path().string());
    return files;
}

class ProjectFrameDesktop : public testing::Test {
public:
    explicit ProjectFrameDesktop(QSize size) {
        bin_ = desktop_check::InstallIn(root_, respane_test::InstallWorkbench);
        // The text mode's way back reads the text through the .idt reader beside the program.
        std::filesystem::copy_file(testing_support::BinDir() + "/Idtload.so", bin_ / "Idtload.so",
                                   std::filesystem::copy_options::overwrite_existing);
        desktop_check::StartAs(app, bin_);
        frame = std::make_unique<MainFrame>(app, S_ConsoleOptions{});
        // The program's boxes, as soundbench installs them for its window.
        InstallQtMessageBoxes(frame.get());
        frame->resize(size);
    }
    ~ProjectFrameDesktop() override {
        InstallQtMessageBoxes(nullptr);
        app.SetModified(0);
        frame.reset();
    }

    // Makes the project `name` of five resources with the wave table `table` (`prepare` runs on its
    // folder first) and opens it in the frame, shown again if a check closed it, in place of the
    // project open before: false when the frame or the project did not open.
    bool OpenFive(const std::string& name, const char* table,
                  const std::function<void(const std::filesystem::path&)>& prepare = {}) {
        if (!frame->isVisible()) {
            frame->show();
            if (!QTest::qWaitForWindowExposed(frame.get())) return false;
        }
        sbp_ = respane_test::MakeProject(root_.path(), name, respane_test::kFive);
        folder_ = root_.path() / name;
        if (prepare) prepare(folder_);
        respane_test::AttachWaveTable(sbp_, folder_, "QxTemplateIDT.json", table);
        if (app.HasProject()) frame->Projects().CloseProject();
        return desktop_check::OpenProject(app, *frame, Q(sbp_)) == 1;
    }
    std::filesystem::path Twp() const { return folder_ / "AudioRes/AudioRes.twp"; }
    std::filesystem::path Json() const { return folder_ / "QxTemplateIDT.json"; }
    bool Starred() const { return frame->windowTitle().contains(u'*'); }

    // Res1's Boost set to `typed` and taken with Return.
    void ChangeBoost(const QString& typed) {
        ShowTab(kResourcesTab);
        QTableView* view = respane_test::ResourceTable(*frame);
        ASSERT_NE(view, nullptr);
        const QModelIndex cell = view->model()->index(1, respane::kColBoost);
        view->setCurrentIndex(cell);
        ASSERT_TRUE(desktop_check::SendKey(view, Qt::Key_F2));
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        ASSERT_TRUE(desktop_check::SendText(editor, typed));
        ASSERT_TRUE(desktop_check::SendKey(editor, Qt::Key_Return));
        ASSERT_TRUE(
            desktop_check::WaitFor([&] { return view->indexWidget(cell) == nullptr && Starred(); }, "the Boost taken"));
    }
    // Clicks the tab of page `tab` and waits until the page shows.
    void ShowTab(int tab) {
        QTabBar* tabs = frame->Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        EXPECT_TRUE(desktop_check::WaitFor([&] { return tabs->currentIndex() == tab; },
                                           "the page of tab " + std::to_string(tab)));
    }
    // The wave-table page's widgets by their names (the page's class is the plug-in's own).
    QWidget* WaveTablePage() {
        return desktop_check::PageTitled(frame->PageArea(), QStringLiteral("MIDI WaveTable Window"));
    }
    QTreeWidget* Tree() {
        return WaveTablePage()->findChild<QTreeWidget*>(QLatin1String(wavetable::widget_names::kTree));
    }
    QTreeWidget* Grid() {
        return WaveTablePage()
            ->findChild<QWidget*>(QLatin1String(wavetable::widget_names::kGrid))
            ->findChild<QTreeWidget*>();
    }
    QTreeWidgetItem* TreeItem(const QString& text) {
        const QList<QTreeWidgetItem*> found = Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Where the tree takes a click on an item: its text, after its icon, once its row is laid out
    // in view.
    QPoint LabelOf(QTreeWidgetItem* item) {
        QTreeWidget* tree = item->treeWidget();
        for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
        tree->scrollToItem(item);
        (void)desktop_check::WaitFor(
            [&] { return tree->viewport()->rect().contains(tree->visualItemRect(item).center()); },
            "the row of \"" + item->text(0).toStdString() + "\" laid out in view");
        const QRect row = tree->visualItemRect(item);
        const int icon = item->icon(0).isNull() ? 0 : tree->iconSize().width() + 4;
        return {row.left() + icon + tree->fontMetrics().horizontalAdvance(item->text(0)) / 2, row.center().y()};
    }
    // Clicks an item of the wave-table tree and waits for the pane it shows.
    void ClickTreeItem(const QString& text, const std::function<bool()>& shown) {
        QTreeWidgetItem* item = TreeItem(text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, LabelOf(item));
        EXPECT_TRUE(desktop_check::WaitFor(shown, "the pane of " + text.toStdString()));
    }
    // The grid's Release cell of INS0 opened and `typed` typed into it, no Return: the cell's
    // editor, null when it did not open.
    QLineEdit* TypeRelease(const QString& typed) {
        ShowTab(kWaveTableTab);
        ClickTreeItem(QStringLiteral("INS0"), [&] { return Grid() && Grid()->isVisible(); });
        QTreeWidget* grid = Grid();
        const QList<QTreeWidgetItem*> rows =
            grid->findItems(QStringLiteral("Release (second)"), Qt::MatchExactly | Qt::MatchRecursive);
        if (rows.isEmpty()) {
            ADD_FAILURE() << "the grid shows " << grid->headerItem()->text(0).toStdString();
            return nullptr;
        }
        grid->scrollToItem(rows.front());
        const QPoint value(grid->header()->sectionViewportPosition(1) + 8,
                           grid->visualItemRect(rows.front()).center().y());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, value);
        // The editor shown now (one an earlier edit closed may wait for its deletion).
        QLineEdit* editor = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QLineEdit* edit : grid->viewport()->findChildren<QLineEdit*>())
                    if (edit->isVisible()) editor = edit;
                return editor != nullptr;
            },
            desktop_check::kDeadlineMs);
        if (editor == nullptr) return nullptr;
        editor->selectAll();
        if (!desktop_check::SendText(editor, typed)) return nullptr;
        return editor;
    }

    testing_support::TempDir root_;
    std::filesystem::path bin_;
    AppState app;
    std::unique_ptr<MainFrame> frame;
    std::string sbp_;
    std::filesystem::path folder_;
};

// The Duplicate dialog's answer, whatever the dialog: the request as given.
class GivenDuplicate : public ProjectDialogs {
public:
    explicit GivenDuplicate(DuplicateProjectRequest request) : m_request(std::move(request)) {}
    // A duplicate into `file`'s folder, found there after it is made.
    static DuplicateProjectRequest Into(const QString& file) {
        DuplicateProjectRequest request;
        request.targetFolder = QFileInfo(file).path() + u'/';
        request.newProjectFile = file;
        request.locateOutputProject = 1;
        return request;
    }
    bool NewProject(QString*, QString*) override { return false; }
    bool DuplicateProject(const QString&, const QString&, DuplicateProjectRequest* request) override {
        *request = m_request;
        return true;
    }
    bool ImportType(int*) override { return false; }
    bool ChangeChip(const QString&, QString*) override { return false; }

private:
    DuplicateProjectRequest m_request;
};

}  // namespace respane_test
