/*
 * Tests the decrypt tool in two ways: in process through RunDecryptTool with a captured stream,
 * and as the built "decrypt" program started as a child process. The fixture writes a fixed
 * 5000-byte clip as src/voice.wav, and Encipher turns that clip into an enciphered file under a
 * chosen key. So "voice.wav" is the stored name every restoring test expects back. Each test
 * checks the exit code, the exact printed line and which files exist afterwards.
 */
#include "decrypt/DecryptTool.h"

#include "common/CipherKeys.h"
#include "common/EncryptNewPC1.h"
#include "common/EncryptPC1.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <sstream>

using testing::HasSubstr;
using testing_support::BinDir;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::WriteFileBytes;
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

namespace {

Bytes RandomBytes(size_t n) {
    // A fixed seed gives the same 5000 bytes every run, so a failure can be reproduced.
    std::mt19937 rng(42);
    Bytes out(n);
    for (auto& b : out) b = static_cast<unsigned char>(rng());
    return out;
}

class DecryptTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before any Encipher or Run, so both cipher paths find the key setting in the build
        // folder.
        SetCipherKeyFolder(BinDir());
        // The clip sits in its own "src" folder, so a name restored beside an input in dir or "in"
        // never lands on the clip itself.
        fs::create_directories(dir.path() / "src");
        original = RandomBytes(5000);
        plain = (dir.path() / "src" / "voice.wav").string();
        WriteFileBytes(plain, original);
    }
    // Enciphers the clip into name under key (none: no key list).
    std::string Encipher(const std::string& name, const char* key) {
        C_EncryptNewPC1 cipher;
        std::string path = dir.file(name);
        // EXPECT rather than ASSERT: a failed encipher is reported, and the later checks on the
        // returned path then fail as well.
        EXPECT_EQ(cipher.EncryptFile(plain.c_str(), path.c_str(), key, nullptr), ENC_OK);
        return path;
    }
    int Run(const std::vector<std::string>& args) {
        // Clearing first means each check sees only the text of the one run it follows.
        out.str("");
        return RunDecryptTool(args, out);
    }

    testing_support::TempDir dir;
    Bytes original;
    std::string plain;
    std::ostringstream out;
};

}  // namespace

TEST_F(DecryptTool, WrongArgumentCountPrintsUsage) {
    // No arguments and four arguments are both outside the one-to-three arguments the usage line
    // allows.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a", "b", "c", "d"}}) {
        EXPECT_EQ(Run(args), 1);
        EXPECT_EQ(out.str(), "Usage: Decrypt <input file> <key> [output file]\n");
    }
}

TEST_F(DecryptTool, FailuresPrintTheirLineWriteNothingAndExitNonZero) {
    std::string keyed = Encipher("keyed.wax", "Secret12");
    WriteFileBytes(dir.file("plain.wax"), {'R', 'I', 'F', 'F'});
    std::string missing = dir.file("missing.wax");
    // Exit codes used here: 1 input not opened, 6 bad header, 4 wrong or missing key, 2 output not
    // created.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string line;
    } cases[] = {
        {{missing}, 1, "Open file '" + missing + "' failed !!\n"},
        {{dir.file("plain.wax"), "K"}, 6, "Encrypted file '" + dir.file("plain.wax") + "' format error !!\n"},
        {{keyed, "Wrong123", dir.file("out.wav")}, 4, "Incorrect encrypt key !!\n"},
        {{keyed}, 4, "Incorrect encrypt key !!\n"},  // no key for a file that has keys
        {{keyed, "Secret12", dir.file("no/such/folder/out.wav")},
         2,
         "Create file '" + dir.file("no/such/folder/out.wav") + "' failed !!\n"},
    };
    // The listing is taken after keyed.wax and plain.wax exist. Every failing case must leave it
    // unchanged: no partial output and no leftover temporary file.
    auto before = std::set<fs::path>(fs::directory_iterator(dir.path()), fs::directory_iterator());
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.line;
        EXPECT_EQ(out.str(), c.line);
        // The right key must never appear in any printed line.
        EXPECT_THAT(out.str(), testing::Not(HasSubstr("Secret12")));
        EXPECT_EQ(std::set<fs::path>(fs::directory_iterator(dir.path()), fs::directory_iterator()), before);
    }
}

TEST_F(DecryptTool, RightKeyWithoutOutputRestoresTheStoredName) {
    fs::create_directories(dir.path() / "in");
    // With no output named, the stored name is restored beside the input, inside "in" rather than
    // in dir.
    std::string keyed = Encipher("in/sample.wax", "Secret12");
    EXPECT_EQ(Run({keyed, "Secret12"}), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(ReadFileBytes((dir.path() / "in" / "voice.wav").string()), original);
}

TEST_F(DecryptTool, NoKeyDeciphersAFileWithoutKeyList) {
    // A null key writes no key list, so the tool deciphers the file with only the input given.
    std::string open = Encipher("open.wax", nullptr);
    EXPECT_EQ(Run({open}), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("voice.wav")), original);
}

TEST_F(DecryptTool, KeyIsCutAt32Characters) {
    std::string key32(32, 'k');
    std::string keyed = Encipher("long.wax", key32.c_str());
    // The 37-character key still matches, because only its first 32 characters are used.
    EXPECT_EQ(Run({keyed, key32 + "EXTRA", dir.file("o.wav")}), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("o.wav")), original);
}

// The real program, as the wave-table preview starts it.
TEST_F(DecryptTool, EndToEndRestoresTheOriginal) {
    std::string tool = BinDir() + "/decrypt";
    std::string keyed = Encipher("in.wenc", "KEY");
    std::string restored = dir.file("out.wav");
    auto run = RunProgram(tool, {keyed, "KEY", restored});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    // cmp is an extra check where it is installed; the byte comparison below runs either way.
    if (testing_support::HaveProgram("cmp")) {
        auto cmp = RunProgram("cmp", {plain, restored});
        EXPECT_EQ(cmp.exitCode, 0) << cmp.output;
    }
    EXPECT_EQ(ReadFileBytes(restored), original);

    // A wrong key gives exit code 4 and creates no output file.
    run = RunProgram(tool, {keyed, "WRONG", dir.file("other.wav")});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.output, "Incorrect encrypt key !!\n");
    EXPECT_FALSE(fs::exists(dir.file("other.wav")));

    run = RunProgram(tool, {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "Usage: Decrypt <input file> <key> [output file]\n");
}

TEST_F(DecryptTool, EndToEndWithoutKeySettingFailsClearly) {
    // A copy of the program in a folder without Cipher.ini.
    std::string tool = dir.file("decrypt");
    // Copying only the binary leaves the key setting behind, so the run must stop with code 7 and
    // name Cipher.ini.
    fs::copy_file(BinDir() + "/decrypt", tool);
    std::string keyed = Encipher("in.wenc", "KEY");
    auto run = RunProgram(tool, {keyed, "KEY", dir.file("out.wav")});
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_THAT(run.output, HasSubstr("Cipher.ini"));
    EXPECT_FALSE(fs::exists(dir.file("out.wav")));
}

// A name that comes from the header (or, for the old ".wif" form, from the input) never replaces
// a file that is there; only a file the user named as the output is replaced.
TEST_F(DecryptTool, NeverReplacesAFileThatWasNotNamed) {
    const Bytes mine = {'m', 'i', 'n', 'e'};
    std::string keyed = Encipher("sample.wax", "Secret12");
    // "mine" marks both existing files, so any overwrite shows up in the ReadFileBytes checks.
    WriteFileBytes(dir.file("voice.wav"), mine);
    fs::create_directories(dir.path() / "out");
    WriteFileBytes(dir.file("out/voice.wav"), mine);
    struct Case {
        std::vector<std::string> args;
        std::string existing;
    } cases[] = {
        {{keyed, "Secret12"}, dir.file("voice.wav")},                             // stored name beside the input
        {{keyed, "Secret12", dir.file("out")}, dir.file("out/voice.wav")},        // stored name in a folder
        {{keyed, "Secret12", dir.file("out/voice")}, dir.file("out/voice.wav")},  // stored extension added
    };
    for (const auto& c : cases) {
        // Each unnamed target that already exists is refused with code 2 and left unchanged.
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_EQ(out.str(),
                  "Output file '" + c.existing + "' exists already; name it as the output file to replace it !!\n");
        EXPECT_EQ(ReadFileBytes(c.existing), mine);
    }
    // Named: replaced.
    EXPECT_EQ(Run({keyed, "Secret12", dir.file("voice.wav")}), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("voice.wav")), original);

    // The old form writes "<input>.wmd" whatever output is asked for: an existing one stays.
    C_EncryptPC1 old;
    // ASSERT, because the rest of the test needs old.wif to exist.
    ASSERT_EQ(old.EncryptFile(plain.c_str(), dir.file("old.wif").c_str(), "K", nullptr), ENC_OK);
    WriteFileBytes(dir.file("old.wmd"), mine);
    // The old form ignores wanted.wav and targets old.wmd, which already exists, so the run is
    // refused and wanted.wav is never made.
    EXPECT_EQ(Run({dir.file("old.wif"), "K", dir.file("wanted.wav")}), 2);
    EXPECT_EQ(out.str(), "Output file '" + dir.file("old.wmd") +
                             "' exists already; name it as the output file to replace it !!\n");
    EXPECT_EQ(ReadFileBytes(dir.file("old.wmd")), mine);
    EXPECT_FALSE(fs::exists(dir.file("wanted.wav")));
    // Naming old.wmd itself as the output is what allows it to be replaced.
    EXPECT_EQ(Run({dir.file("old.wif"), "K", dir.file("old.wmd")}), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("old.wmd")), original);
}

// A FIFO as the input is refused at once (opening it for reading would wait for a writer).
TEST_F(DecryptTool, FifoInputIsRefused) {
    const std::string fifo = dir.file("pipe.wax");
    // The tool must refuse the FIFO with code 1 and not block; no writer ever opens this FIFO.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto run = RunProgram(BinDir() + "/decrypt", {fifo, "KEY", dir.file("out.wav")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "Open file '" + fifo + "' failed !!\n");
}
