/*
 * Tests the conversion of one resource record into an output file. It covers the path and naming
 * helpers, the output extension chosen by format and bit rate, and full ConvertResource runs whose
 * messages are captured from standard output. Convert builds a message window, a fresh context and
 * a record, then runs the job under "/p/"; formats that need no conversion only name the output.
 * Later tests run a real and a silent encoder in one project folder and check the BuildInfo word
 * that sets the context's temp-list choice. The last test checks that an overlong output path is
 * refused.
 */
#include "converter/ConvertResource.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/CUDllFile.h"
#include "common/LeBytes.h"
#include "converter/MsgWnd.h"
#include "test_support.h"

namespace {

// The base name drops the folders and only the last extension, with either kind of slash. A path
// without a folder gives an empty folder.
TEST(ConvertResourceNames, PathParts) {
    EXPECT_EQ(ResourceBaseName("/p/sounds/x.wav"), "x");
    EXPECT_EQ(ResourceBaseName("C:\\p\\Hello.World.wav"), "Hello.World");
    EXPECT_EQ(ResourceBaseName("noext"), "noext");
    EXPECT_EQ(ResourceFileName("/p/a.wav"), "a.wav");
    EXPECT_EQ(FolderOfPath("/p/game.twp"), "/p/");
    EXPECT_EQ(FolderOfPath("game.twp"), "");
}

TEST(ConvertResourceNames, ExtensionByFormat) {
    struct Case {
        int format;
        float bitRate;
        const char* extension;
        bool converted;
    };
    // Format 64 picks its extension from the bit rate, and 0.5 gives none while still counting as
    // converted. Formats 3 and -1 fall back to .bin and are not converted.
    const Case cases[] = {
        {2, 0, ".lp8", true},    {5, 0, ".md4", true},     {47, 0, ".md4", true},      {9, 0, ".bin", true},
        {30, 0, ".p16", true},   {45, 0, ".evo", true},    {61, 0, ".qxs", true},      {67, 0, ".qxo", true},
        {63, 0, ".qxl", true},   {65, 0, ".ima", true},    {66, 0, ".qxos", true},     {68, 0, ".qxa", true},
        {64, 0, ".qxv63", true}, {64, 0.3f, ".qxv", true}, {64, 0.7f, ".qxv53", true}, {64, 0.5f, "", true},
        {3, 0, ".bin", false},   {-1, 0, ".bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Starts opposite to the expected flag, so the call must set it in every case.
        bool converted = !c.converted;
        EXPECT_EQ(OutputExtensionForFormat(c.format, c.bitRate, &converted), c.extension);
        EXPECT_EQ(converted, c.converted);
    }
}

struct Outcome {
    int result;
    std::string path;
    uint16_t code;
    std::string output;
};

// Standard output is captured around the call because the job prints its errors there as "Error:"
// lines.
Outcome Convert(const char* resource, int format) {
    C_MsgWnd window;
    window.Create(0, 0);
    C_MergeROMLocator context;
    C_PrjStatResInfo record(resource);
    record.SetFormat(format);
    Outcome out{};
    ::testing::internal::CaptureStdout();
    out.result = ConvertResource(&window, "/p/", &context, &record, out.path, out.code);
    out.output = ::testing::internal::GetCapturedStdout();
    return out;
}

TEST(ConvertResource, FormatsWithoutConversionSucceedSilently) {
    const Outcome out = Convert("/p/snd/x.wav", 3);
    EXPECT_EQ(out.result, 1);
    // The output is named Audio_ plus the upper-case base name, placed in the project folder
    // rather than the resource's.
    EXPECT_EQ(out.path, "/p/Audio_X.bin");
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.output, "");
}

TEST(ConvertResource, ConversionsReportFailureWithoutTheOutsideComponents) {
    // The test program's folder holds neither the encoder nor the audio service nor the melody
    // components: each job fails.
    const std::string folder = std::string(GetModuleFolder(1));
    Outcome out = Convert("/p/snd/x.wav", 5);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.path, "/p/Audio_X.md4");
    EXPECT_EQ(out.code, 0);
    // Format 5 tries Sonalib.so and then Ravelenc.so, printing one line for each, and leaves the
    // code at 0.
    EXPECT_EQ(out.output,
              "Error: Cannot load " + folder + "Sonalib.so\nError: Cannot load " + folder + "Ravelenc.so\n");

    out = Convert("/p/tune.mid", 9);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.path, "/p/Audio_TUNE.bin");
    EXPECT_EQ(out.code, 2048);
    // A missing filter shows the library's failure box (standard error), then the job's line and
    // its reason.
    EXPECT_EQ(out.output, "Error: Convert tune.mid to IMF format Fail!!!\nError: tune.mid: Cannot load " + folder +
                              "Midisieve.so\n");
}

// The jobs of a thread share the encoder's draft, which stays in the job's folder for the next job's
// encoder to write over: an encoder that answers yes without writing it fails the job, and the file
// the job before left never becomes this job's output.
TEST(ConvertResource, DraftOfTheJobBeforeIsNeverTakenForThisJobs) {
    // silent gets links to every component of the build folder except Ravelenc.so. That one is
    // linked from a fake that reports success without writing its draft.
    testing_support::TempDir project, silent;
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::BinDir()))
        if (entry.path().filename() != "Ravelenc.so")
            std::filesystem::create_symlink(entry.path(), silent.file(entry.path().filename().string()));
    std::filesystem::create_symlink(std::string(TEST_BUILD_DIR) + "/tests/fakes/converter_silent/Ravelenc.so",
                                    silent.file("Ravelenc.so"));
    const std::string speech = testing_support::SourceDir() + "/tests/data/speech/speech2_16k.wav";
    const auto convert = [&](const std::string& components, const std::string& name) {
        std::filesystem::copy_file(speech, project.file(name));
        C_MsgWnd window;
        window.Create(0, 0);
        C_MergeROMLocator context;
        context.SetRunSettings(nullptr, project.file("game.twp"), 0);
        C_PrjStatResInfo record(project.file(name).c_str());
        record.SetFormat(30);
        Outcome out{};
        ::testing::internal::CaptureStdout();
        out.result = ConvertResourceWith(components, &window, project.path().string() + "/", &context, &record,
                                         out.path, out.code);
        out.output = ::testing::internal::GetCapturedStdout();
        return out;
    };
    // The first job uses the real encoder and leaves its draft in the job's folder for later jobs.
    const Outcome first = convert(testing_support::BinDir() + "/", "a.wav");
    ASSERT_EQ(first.result, 1) << first.output;
    const Outcome second = convert(silent.path().string() + "/", "b.wav");
    EXPECT_EQ(second.result, 0);
    // The failure line, then its reason naming the draft.
    EXPECT_NE(second.output.find(
                  "Error: Convert b.wav to target format Fail!!!\nError: b.wav: Cannot read the encoder output "),
              std::string::npos)
        << second.output;
    // b gets no output file, so a's leftover draft did not become b's result.
    EXPECT_FALSE(std::filesystem::exists(project.file("Audio_B.p16")));
    // The real encoder again: it writes over the marked draft, and the job is whole.
    const Outcome third = convert(testing_support::BinDir() + "/", "c.wav");
    ASSERT_EQ(third.result, 1) << third.output;
    // The same speech file goes in, so c's output must match a's byte for byte.
    EXPECT_EQ(testing_support::ReadFileBytes(project.file("Audio_C.p16")),
              testing_support::ReadFileBytes(project.file("Audio_A.p16")));
}

// Word 15 of "BuildInfo.bin" becomes the context's temp-file list choice; without the file the
// context keeps its choice.
TEST(ConvertResource, BuildInfoChoosesTheContextsTempFileList) {
    testing_support::TempDir project;
    C_MergeROMLocator context;
    context.SetRunSettings(nullptr, project.file("game.twp"), 0);
    C_MsgWnd window;
    window.Create(0, 0);
    const auto convert = [&] {
        C_PrjStatResInfo record(project.file("x.wav").c_str());
        record.SetFormat(3);
        std::string path;
        uint16_t code = 0;
        EXPECT_EQ(ConvertResource(&window, project.path().string() + "/", &context, &record, path, code), 1);
    };

    // Without BuildInfo.bin, the choice set beforehand, 7, must survive a conversion.
    context.SetTempListChoice(7);
    convert();
    EXPECT_EQ(context.GetTempListChoice(), 7);

    // Sixteen zeroed words with word 15, at bytes 60 to 63, set to 1.
    std::vector<unsigned char> words(64, 0);
    le::Put32(&words[60], 1);
    testing_support::WriteFileBytes(project.file("BuildInfo.bin"), words);
    convert();
    EXPECT_EQ(context.GetTempListChoice(), 1);
}

TEST(ConvertResource, OverlongOutputPathIsRefused) {
    // A 5000-character name makes the output path too long. The job returns 0 with an empty path,
    // and the output starts with the error line.
    const std::string resource = "/p/" + std::string(5000, 'a') + ".wav";
    const Outcome out = Convert(resource.c_str(), 3);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.path, "");
    EXPECT_EQ(out.output.rfind("Error: Output path is too long", 0), 0u) << out.output.substr(0, 80);
}

}  // namespace
