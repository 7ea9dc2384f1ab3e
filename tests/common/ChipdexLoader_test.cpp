#include "common/ChipdexLoader.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "BoxRecorder.h"
#include "test_support.h"

using testing_support::ReadFileText;
using testing_support::TempDir;

namespace {

using testing_support::shownBoxes;

std::string FakePath(const char* kind) {
    return std::string(TEST_BUILD_DIR) + "/tests/fakes/chipdex_fake_" + kind + ".so";
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Each test starts with an empty shared cache, a fresh call log and a box recorder.
class ChipdexLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        C_ChipdexLoader::ReleaseCache();
        setenv("CHIPDEX_FAKE_LOG", log.c_str(), 1);
        unsetenv("CHIPDEX_FAKE_FAIL");
    }
    void TearDown() override {
        C_ChipdexLoader::ReleaseCache();
        unsetenv("CHIPDEX_FAKE_LOG");
        unsetenv("CHIPDEX_FAKE_FAIL");
    }
    // A folder (named in upper case, so another letter case of it is easy to write) holding the
    // double of the given kind as Chipdex.so.
    std::string FolderWith(const char* kind) {
        std::string folder = (root.path() / (std::string("CHIPS_") + Upper(kind))).string();
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(FakePath(kind), folder + "/Chipdex.so");
        return folder;
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> lines;
        std::istringstream in(ReadFileText(log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    TempDir root;
    std::string log = root.file("calls.log");
    testing_support::BoxRecorder boxes{platform::IDOK};
};

TEST_F(ChipdexLoaderTest, GetServiceInstanceIsAskedOnceAndCached) {
    std::string folder = FolderWith("get");
    C_ChipdexLoader loader;
    ASSERT_EQ(loader.LoadFromFolder(nullptr, folder.c_str()), 1);
    I_ChipdexService* service = loader.GetInstance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetVersion(), 99);

    // Another loader, the folder in another letter case: the same object, nothing loaded again.
    std::string lower = folder.substr(0, folder.size() - 9) + "chips_get";
    C_ChipdexLoader second;
    ASSERT_EQ(second.LoadFromFolder(nullptr, lower.c_str()), 1);
    EXPECT_EQ(second.GetInstance(), service);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"get 8 " + folder + "/Chipdex.cfg (null)"}));
    EXPECT_TRUE(shownBoxes.empty());
}

TEST_F(ChipdexLoaderTest, CreateServiceInstanceIsConfiguredAndReleasedOnFolderChange) {
    std::string getFolder = FolderWith("get");
    std::string createFolder = FolderWith("create");
    C_ChipdexLoader loader;
    ASSERT_EQ(loader.LoadFromFolder(nullptr, getFolder.c_str()), 1);
    ASSERT_EQ(loader.LoadFromFolder(nullptr, createFolder.c_str()), 1);
    I_ChipdexService* created = loader.GetInstance();
    ASSERT_NE(created, nullptr);
    C_ChipdexLoader::ReleaseCache();
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "get 8 " + getFolder + "/Chipdex.cfg (null)",
                           "unload",  // the first folder's component goes; its service is not released
                           "create 1",
                           "config " + createFolder + "/Chipdex.cfg",
                           "release",
                           "unload",
                       }));
    // The one a caller still holds was released: the loader must not hand it out again.
    EXPECT_NE(loader.GetInstance(), created);
}

TEST_F(ChipdexLoaderTest, FailuresAreShownUnderTheLoadersCaption) {
    std::string empty = (root.path() / "nothing").string();
    std::filesystem::create_directories(empty);
    C_ChipdexLoader loader;
    EXPECT_EQ(loader.LoadFromFolder(nullptr, empty.c_str()), 0);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].caption, "Chipdex Loader");
    const std::string expectedStart = "Load '" + empty + "/Chipdex.so' failed !\r\nError Code 126: ";
    EXPECT_EQ(shownBoxes[0].text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(loader.LoadFromFolder(nullptr, nullptr), 0);

    // GetServiceInstance refuses and there is no CreateServiceInstance to fall back on.
    shownBoxes.clear();
    setenv("CHIPDEX_FAKE_FAIL", "1", 1);
    std::string folder = FolderWith("get");
    EXPECT_EQ(loader.LoadFromFolder(nullptr, folder.c_str()), 0);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].caption, "Chipdex Loader");
    EXPECT_EQ(shownBoxes[0].text.rfind("Get 'CreateServiceInstance()' address from '", 0), 0u) << shownBoxes[0].text;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"get 8 " + folder + "/Chipdex.cfg (null)", "unload"}));
}

}  // namespace
