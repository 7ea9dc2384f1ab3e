/*
 * Tests the path helpers: MakeRelativePath rewrites a path in place relative to a base folder and
 * returns 0, leaving the path as it was, when no relative form exists; SplitPathParts and
 * SplitPathDirName break a path into folder, title and extension, or into folder and file name.
 */
#include "workbench/base/PathParts.h"

#include <gtest/gtest.h>

using namespace pathparts;

namespace {

struct RelativeCase {
    const char* base;
    const char* path;
    int result;
    const char* expected;
};

const RelativeCase kRelativeCases[] = {
    {"/Proj/", "/Proj/AudioRes/A.twp", 1, "AudioRes/A.twp"},
    {"/Proj/Sub/", "/Proj/B.wav", 1, "../B.wav"},
    {"/Proj/", "/Proj/B.wav", 1, "B.wav"},
    {"/Proj/Sub/Deep/", "/Proj/Other/C.wav", 1, "../../Other/C.wav"},
    {"/Proj/", "/proj/B.wav", 1, "../proj/B.wav"},  // letter case makes another folder
    {"/Proj/", "AudioRes/A.twp", 0, "AudioRes/A.twp"},
    {"C:\\Proj\\", "C:\\Proj\\AudioRes\\A.twp", 1, "AudioRes/A.twp"},
    {"D:\\X\\", "C:\\Proj\\A.twp", 0, "C:\\Proj\\A.twp"},
    {"/Proj/", "/Proj\\Sub\\A.twp", 1, "Sub/A.twp"},
};

}  // namespace

TEST(PathParts, MakeRelativePath) {
    for (const RelativeCase& c : kRelativeCases) {
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(MakeRelativePath(path, QString::fromUtf8(c.base)), c.result) << c.base << " + " << c.path;
        EXPECT_EQ(path.toStdString(), c.expected) << c.base << " + " << c.path;
    }
}

TEST(PathParts, SplitsFolderTitleAndExtension) {
    struct Case {
        const char* path;
        const char* folder;
        const char* title;
        const char* extension;
    };
    // Backslashes become '/' in the folder, which keeps its last separator; the extension starts
    // at the last dot, so a.b.wav gives the title a.b.
    const Case cases[] = {
        {"/Proj/AudioRes/A.twp", "/Proj/AudioRes/", "A", ".twp"},
        {"C:\\Proj\\a.b.wav", "C:/Proj/", "a.b", ".wav"},
        {"/Proj/noext", "/Proj/", "noext", ""},
        {"name.sbp", "", "name", ".sbp"},
        {"/Proj/", "/Proj/", "", ""},
    };
    for (const Case& c : cases) {
        QString folder, title, extension, fileName;
        ASSERT_EQ(SplitPathParts(QString::fromUtf8(c.path), &folder, &title, &extension), 1) << c.path;
        EXPECT_EQ(folder.toStdString(), c.folder) << c.path;
        EXPECT_EQ(title.toStdString(), c.title) << c.path;
        EXPECT_EQ(extension.toStdString(), c.extension) << c.path;
        ASSERT_EQ(SplitPathDirName(QString::fromUtf8(c.path), &folder, &fileName), 1);
        EXPECT_EQ(fileName.toStdString(), std::string(c.title) + c.extension);
    }
}

TEST(PathParts, APartThatDoesNotFitFails) {
    QString folder = "kept", title, extension;
    // A title one character over kMaxPartLength fails and leaves the outputs untouched; exactly
    // kMaxPartLength fits.
    EXPECT_EQ(SplitPathParts("/" + QString(kMaxPartLength + 1, 'a') + ".wav", &folder, &title, &extension), 0);
    EXPECT_EQ(folder, "kept");
    EXPECT_EQ(SplitPathParts("/" + QString(kMaxPartLength, 'a') + ".wav", &folder, &title, &extension), 1);
}
