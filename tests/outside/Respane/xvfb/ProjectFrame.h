// The start the workbench's project checks on a real X server share: a workbench installed with
// both plug-ins and the text mode's .idt reader, its main frame with the program's boxes over it,
// and a project of five resources and a wave table opened in it. A check's fixture derives from
// ProjectFrameDesktop and starts its application in its own SetUpTestSuite.
#pragma once

#include "workbench/AppState.h"
#include "workbench/ProjectService.h"
#include "workbench/gui/MainFrame.h"
#include "workbench/gui/QtMessageBox.h"

#include "tests/outside/Respane/ResourceFixture.h"

#include "DesktopCheck.h"
#include "test_support.h"

#include <QSize>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace respane_test {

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

    testing_support::TempDir root_;
    std::filesystem::path bin_;
    AppState app;
    std::unique_ptr<MainFrame> frame;
    std::string sbp_;
    std::filesystem::path folder_;
};

}  // namespace respane_test
