/*
 * Tests C_EncryptPC1, first as a buffer cipher and then through its own old file format of a
 * masked header with a key list followed by the data. The buffer tests pin the key stream with
 * fixed values and show that each call restarts the cipher state. The file tests build files
 * through the PC1File fixture's Make, or write raw masked headers, and cover deciphering, key
 * lists, refusals and progress reporting. They also check that rewrites replace files without
 * leaving temporaries, keep permissions and follow links.
 */
#include "common/EncryptPC1.h"

#include "CipherFixtures.h"
#include "common/ProgressCallback.h"
#include "ReplaceChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

using namespace cipher_fixtures;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;
using Bytes = std::vector<unsigned char>;

namespace {

// Sizes the output to the text and requires EncryptBuffer to report success, so a failed call
// shows up as a test failure, not just wrong bytes.
Bytes Encipher(C_EncryptPC1& pc1, const std::string& text) {
    Bytes out(text.size());
    EXPECT_TRUE(pc1.EncryptBuffer(text.data(), out.data(), out.size()));
    return out;
}

}  // namespace

class PC1Buffer : public CipherTest {};

// Golden values from a separate model of the published cipher with this format's key table and
// the signed second byte of each key word (the unsigned reading would give 8C 77 1D AF ...).
TEST_F(PC1Buffer, GoldenKeyStream) {
    // A default-built instance uses the Default key from the installed Cipher.ini, which
    // CipherTest presumably points at.
    C_EncryptPC1 pc1;
    EXPECT_EQ(Encipher(pc1, "Hello, PC1!"), (Bytes{0x58, 0x4B, 0x73, 0x59, 0xC4, 0x20, 0x79, 0x03, 0xFB, 0xBE, 0x91}));
    // A one-character key and an all-zero input give the raw key stream, since each output byte is
    // then the stream byte alone.
    pc1.SetCurrentKey("A");
    EXPECT_EQ(Encipher(pc1, std::string(8, '\0')), (Bytes{0x63, 0x57, 0xDB, 0x32, 0x6B, 0xDD, 0xA9, 0xAC}));
}

TEST_F(PC1Buffer, FreshStatePerCallAndInPlaceRoundTrip) {
    C_EncryptPC1 pc1;
    Bytes plain = RandomBytes(4096, 1);
    Bytes first(plain.size()), second(plain.size());
    ASSERT_TRUE(pc1.EncryptBuffer(plain.data(), first.data(), plain.size()));
    ASSERT_TRUE(pc1.EncryptBuffer(plain.data(), second.data(), plain.size()));
    // Equal outputs from two calls show that nothing of the first call's state carries into the
    // second.
    EXPECT_EQ(first, second);
    EXPECT_NE(first, plain);
    // Source and destination are the same buffer here, so deciphering in place must work too.
    ASSERT_TRUE(pc1.DecryptBuffer(first.data(), first.data(), first.size()));
    EXPECT_EQ(first, plain);
}

TEST_F(PC1Buffer, PlainFeedbackSpreadsAChangeToTheRest) {
    C_EncryptPC1 pc1;
    Bytes a(64, 0x11), b = a;
    b[10] ^= 1;
    Bytes ca(64), cb(64);
    pc1.EncryptBuffer(a.data(), ca.data(), 64);
    pc1.EncryptBuffer(b.data(), cb.data(), 64);
    // Bytes before the changed position depend only on earlier plain bytes, so the first 10 cipher
    // bytes match.
    EXPECT_TRUE(std::equal(ca.begin(), ca.begin() + 10, cb.begin()));
    // The plain bytes feed back into the key stream, so the bytes after the change do not all stay
    // the same.
    EXPECT_FALSE(std::equal(ca.begin() + 11, ca.end(), cb.begin() + 11));
}

TEST_F(PC1Buffer, CurrentKeyIsCappedAt255Characters) {
    C_EncryptPC1 pc1;
    pc1.SetCurrentKey(std::string(300, 'k').c_str());
    // A 300-character key is cut down to its first 255 characters.
    EXPECT_EQ(pc1.CurrentKey().size(), 255u);
}

// Without Cipher.ini, the default key is left empty and KeyError keeps the reason. No built-in key
// is used in its place.
TEST_F(PC1Buffer, MissingKeySettingIsAnErrorNotAFallback) {
    SetCipherKeyFolder(dir.path().string());  // no Cipher.ini there
    C_EncryptPC1 pc1;
    EXPECT_TRUE(pc1.CurrentKey().empty());
    EXPECT_THAT(pc1.KeyError(), testing::HasSubstr("Cipher.ini"));
    Bytes buf(4, 7);
    EXPECT_FALSE(pc1.DecryptBuffer(buf.data(), buf.data(), buf.size()));
    // A refused DecryptBuffer leaves the buffer untouched, even though source and destination are
    // the same memory.
    EXPECT_EQ(buf, Bytes(4, 7));

    WriteFileBytes(dir.file("plain.bin"), {1, 2, 3});
    // File enciphering needs the default key for its header even when a data key is given, so it
    // fails and creates no output.
    EXPECT_EQ(pc1.EncryptFile(dir.file("plain.bin").c_str(), dir.file("x.enc").c_str(), "K", nullptr),
              ENC_KEY_UNUSABLE);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.enc")));
    // A caller that sets its own key can still use the buffer cipher.
    pc1.SetCurrentKey("own");
    EXPECT_TRUE(pc1.DecryptBuffer(buf.data(), buf.data(), buf.size()));
}

// The old header: the class's own file format.
class PC1File : public CipherTest {
protected:
    // Enciphers data under the key list (first key: the data key) into name, old format.
    std::string Make(const std::string& name, const Bytes& data, const std::vector<std::string>& keys) {
        // The plain copy is named after the target with ".plain" added and is removed once
        // enciphered.
        std::string plain = dir.file(name + ".plain");
        WriteFileBytes(plain, data);
        std::string path = dir.file(name);
        C_EncryptPC1 pc1;
        EXPECT_EQ(pc1.EncryptFile(plain.c_str(), path.c_str(), keys.empty() ? nullptr : keys[0].c_str(), nullptr),
                  ENC_OK);
        // Each further key is added with keys[0] as authorisation, as the list's first key is the
        // one that may change it.
        for (size_t i = 1; i < keys.size(); ++i) {
            EXPECT_EQ(pc1.AddKey(path.c_str(), keys[0].c_str(), keys[i].c_str()), ENC_OK);
        }
        std::filesystem::remove(plain);
        return path;
    }
};

TEST_F(PC1File, RoundTripsWritesWmdBesideSource) {
    Bytes data = RandomBytes(70000, 2);
    for (const auto& keys : std::vector<std::vector<std::string>>{{}, {"A"}, {"A", "B", "C"}}) {
        std::string path = Make("voice.wif", data, keys);
        C_EncryptPC1 pc1;
        // The old format ignores this target, including its folder, which does not even exist, and
        // writes "<name>.wmd" beside the source.
        std::string target = dir.file("elsewhere/ignored.wav");
        const char* key = keys.empty() ? nullptr : keys.back().c_str();
        ASSERT_EQ(pc1.DecryptFile(path.c_str(), target, key, nullptr), ENC_OK) << keys.size();
        EXPECT_EQ(target, dir.file("voice.wmd"));
        EXPECT_EQ(ReadFileBytes(target), data);
        std::filesystem::remove(target);
    }
}

TEST_F(PC1File, KeyListDecidesWhoMayDecipher) {
    std::string path = Make("ab.wif", {9, 8, 7}, {"A", "B"});
    struct Case {
        const char* key;
        int result;
    } cases[] = {
        {"B", ENC_OK}, {"A", ENC_OK}, {"C", ENC_WRONG_KEY}, {nullptr, ENC_WRONG_KEY}, {"a", ENC_WRONG_KEY},
    };
    for (const auto& c : cases) {
        C_EncryptPC1 pc1;
        std::string target;
        EXPECT_EQ(pc1.DecryptFile(path.c_str(), target, c.key, nullptr), c.result) << (c.key ? c.key : "(null)");
        // A refused attempt leaves no ".wmd" behind, and each case removes any output so the next
        // one starts clean.
        EXPECT_EQ(std::filesystem::exists(dir.file("ab.wmd")), c.result == ENC_OK);
        if (c.result == ENC_OK) {
            EXPECT_EQ(ReadFileBytes(dir.file("ab.wmd")), (Bytes{9, 8, 7}));
        }
        std::filesystem::remove(dir.file("ab.wmd"));
    }
}

TEST_F(PC1File, IsEncryptedAndKeyList) {
    std::string path = Make("k.wif", {1}, {"A", "BCD"});
    C_EncryptPC1 pc1;
    int count = -1, figure = -1;
    EXPECT_TRUE(pc1.IsEncrypted(path.c_str(), &count, &figure));
    EXPECT_EQ(count, 2);
    // For the keys "A" and "BCD", figure comes out as 8, written as 2 + 2 + 4.
    EXPECT_EQ(figure, 2 + 2 + 4);
    std::string keys;
    EXPECT_EQ(pc1.GetKeyList(path.c_str(), keys), ENC_OK);
    // Each key is followed by a zero byte, and the list ends with an extra zero byte. An empty
    // list is just two zero bytes.
    EXPECT_EQ(keys, std::string("A\0BCD\0\0", 7));

    std::string none = Make("n.wif", {1}, {});
    EXPECT_EQ(pc1.GetKeyList(none.c_str(), keys), ENC_OK);
    EXPECT_EQ(keys, std::string("\0\0", 2));

    // For a missing file or a null path, IsEncrypted answers true, while GetKeyList reports that
    // the source cannot be opened.
    EXPECT_TRUE(pc1.IsEncrypted(dir.file("missing").c_str(), nullptr, nullptr));
    EXPECT_TRUE(pc1.IsEncrypted(nullptr, nullptr, nullptr));
    EXPECT_EQ(pc1.GetKeyList(dir.file("missing").c_str(), keys), ENC_SOURCE_OPEN);
}

TEST_F(PC1File, HeaderLengthsAreBoundedByTheFile) {
    // Builds one little-endian 16-bit header word XORed with the header mask, which is how the
    // count and key lengths are stored.
    auto masked = [](uint16_t v) {
        v ^= C_EncryptPC1::kHeaderMask;
        return Bytes{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"count beyond the file", masked(1000)},
        {"key length over 36",
         [&] {
             // One key whose stated length, 37, is above the limit of 36, even though 37 bytes do
             // follow.
             Bytes b = masked(1);
             Bytes l = masked(37);
             b.insert(b.end(), l.begin(), l.end());
             b.resize(b.size() + 37, 'x');
             return b;
         }()},
        {"key length beyond the file",
         [&] {
             // One key of stated length 5 with only 1 byte after it, so the length runs past the
             // end of the file.
             Bytes b = masked(1);
             Bytes l = masked(5);
             b.insert(b.end(), l.begin(), l.end());
             b.push_back('x');
             return b;
         }()},
    };
    for (const auto& c : cases) {
        WriteFileBytes(dir.file("bad.wif"), c.bytes);
        C_EncryptPC1 pc1;
        std::string target, keys;
        EXPECT_EQ(pc1.DecryptFile(dir.file("bad.wif").c_str(), target, "A", nullptr), ENC_BAD_HEADER) << c.what;
        EXPECT_EQ(pc1.GetKeyList(dir.file("bad.wif").c_str(), keys), ENC_BAD_HEADER) << c.what;
        // None of the refused headers may leave a ".wmd" file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("bad.wmd"))) << c.what;
    }
}

TEST_F(PC1File, EncipheringRefusesTooLongKeysAndItsOwnSource) {
    WriteFileBytes(dir.file("p.bin"), {1, 2});
    C_EncryptPC1 pc1;
    EXPECT_EQ(pc1.EncryptFile(dir.file("p.bin").c_str(), dir.file("o").c_str(), std::string(37, 'k').c_str(), nullptr),
              ENC_KEY_UNUSABLE);
    // Enciphering a file onto itself is refused before the source is opened for writing, so its
    // content stays.
    EXPECT_EQ(pc1.EncryptFile(dir.file("p.bin").c_str(), dir.file("p.bin").c_str(), "K", nullptr), ENC_TARGET_CREATE);
    EXPECT_EQ(ReadFileBytes(dir.file("p.bin")), (Bytes{1, 2}));
    EXPECT_EQ(pc1.EncryptFile(dir.file("none").c_str(), dir.file("o").c_str(), "K", nullptr), ENC_SOURCE_OPEN);
    EXPECT_EQ(pc1.EncryptFile(dir.file("p.bin").c_str(), dir.file("no/such/o").c_str(), "K", nullptr),
              ENC_TARGET_CREATE);
    // None of the failing calls left an output or temporary file in the folder.
    EXPECT_EQ(FolderEntries(dir.path()), (std::set<std::string>{"p.bin"}));
}

TEST_F(PC1File, AddAndRemoveKeyResults) {
    Bytes data = RandomBytes(3000, 3);
    std::string path = Make("f.wif", data, {"A", "B"});
    C_EncryptPC1 pc1;
    const std::string longKey(37, 'k');
    // Each step runs on the same file in order, so later results depend on the list left by
    // earlier steps.
    struct Step {
        const char* op;
        const char* key;
        const char* arg;
        int result;
    } steps[] = {
        {"add", "B", "C", ENC_WRONG_KEY},    // only key 0 may change the list
        {"add", "A", "B", ENC_SOURCE_OPEN},  // already listed
        {"add", "A", "C", ENC_OK},
        {"remove", "A", "A", ENC_KEY_NOT_LISTED},  // key 0 stays
        {"remove", "A", "X", ENC_KEY_NOT_LISTED},
        {"remove", nullptr, "B", ENC_WRONG_KEY},
        {"remove", "A", "B", ENC_OK},
        {"add", "A", longKey.c_str(), ENC_KEY_UNUSABLE},
    };
    for (const auto& s : steps) {
        int r = std::strcmp(s.op, "add") == 0 ? pc1.AddKey(path.c_str(), s.key, s.arg)
                                              : pc1.RemoveKey(path.c_str(), s.key, s.arg);
        EXPECT_EQ(r, s.result) << s.op << " " << (s.key ? s.key : "(null)") << " " << s.arg;
    }
    std::string keys;
    ASSERT_EQ(pc1.GetKeyList(path.c_str(), keys), ENC_OK);
    // After adding C and removing B, the list holds A and C. A key added later can decipher, so
    // the data remained readable through the rewrites.
    EXPECT_EQ(keys, std::string("A\0C\0\0", 5));
    std::string target;
    ASSERT_EQ(pc1.DecryptFile(path.c_str(), target, "C", nullptr), ENC_OK);
    EXPECT_EQ(ReadFileBytes(target), data);
    // Only the file and its deciphered copy: no temporary file left behind.
    EXPECT_EQ(FolderEntries(dir.path()), (std::set<std::string>{"f.wif", "f.wmd"}));
}

TEST_F(PC1File, AddKeyToAFileWithoutKeysReenciphersIt) {
    Bytes data = RandomBytes(5000, 4);
    std::string path = Make("nokey.wif", data, {});
    // A non-default mode makes the permission check at the end meaningful.
    chmod(path.c_str(), 0640);
    C_EncryptPC1 pc1;
    EXPECT_EQ(pc1.AddKey(path.c_str(), nullptr, "NEW"), ENC_SOURCE_OPEN);  // the documented result
    std::string keys;
    ASSERT_EQ(pc1.GetKeyList(path.c_str(), keys), ENC_OK);
    // With no key listed, the new key becomes the data key, so the data is enciphered again under
    // it.
    EXPECT_EQ(keys, std::string("NEW\0\0", 5));
    std::string target;
    // The key list is no longer empty, so a null key is refused.
    EXPECT_EQ(pc1.DecryptFile(path.c_str(), target, nullptr, nullptr), ENC_WRONG_KEY);
    ASSERT_EQ(pc1.DecryptFile(path.c_str(), target, "NEW", nullptr), ENC_OK);
    EXPECT_EQ(ReadFileBytes(target), data);
    EXPECT_EQ(FolderEntries(dir.path()), (std::set<std::string>{"nokey.wif", "nokey.wmd"}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the rewritten file keeps the source's permissions
}

TEST_F(PC1File, RewriteThatCannotCreateItsTemporaryKeepsTheSource) {
    std::string path = Make("ro.wif", {5, 6, 7}, {"A"});
    Bytes before = ReadFileBytes(path);
    // The temporary file goes beside the source: a read-only folder refuses it.
    if (geteuid() == 0) GTEST_SKIP() << "root can write into read-only folders";
    // Removing write access from the folder makes creating the temporary file beside the source
    // fail.
    chmod(dir.path().c_str(), 0555);
    C_EncryptPC1 pc1;
    EXPECT_EQ(pc1.AddKey(path.c_str(), "A", "B"), ENC_TEMP_CREATE);
    // Write access comes back before the content check, so the folder is writable again whatever
    // the checks find.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(path), before);
}

namespace {
// Records progress calls as one list. Begin is -1, each percent is its own value, and End with
// result r is -100 - r, so all three kinds stay distinct.
class RecordingSink : public I_ProgressCallback {
public:
    void Begin() override { events.push_back(-1); }
    void SetPercent(int p) override { events.push_back(p); }
    void End(int result) override { events.push_back(-100 - result); }
    std::vector<int> events;
};
}  // namespace

TEST_F(PC1File, ProgressGrowsToHundredThenEnds) {
    WriteFileBytes(dir.file("p.bin"), RandomBytes(1000, 5));
    C_EncryptPC1 pc1;
    RecordingSink sink;
    ASSERT_EQ(pc1.EncryptFile(dir.file("p.bin").c_str(), dir.file("p.wif").c_str(), nullptr, &sink), ENC_OK);
    // At least Begin, one percent step, 100 and End.
    ASSERT_GE(sink.events.size(), 4u);
    EXPECT_EQ(sink.events.front(), -1);
    // A final -100 is what End records for a result of 0.
    EXPECT_EQ(sink.events.back(), -100);
    EXPECT_EQ(sink.events[sink.events.size() - 2], 100);
    // Percent values from the first step up to the last may repeat but never go down.
    for (size_t i = 2; i + 1 < sink.events.size(); ++i) EXPECT_LE(sink.events[i - 1], sink.events[i]);
    // The first progress step reports 1, not 0.
    EXPECT_EQ(sink.events[1], 1);
}

TEST_F(PC1File, KeyChangeThroughALinkRewritesTheLinkedFile) {
    std::string path = Make("real.wif", {1, 2, 3}, {"A"});
    std::filesystem::create_symlink(path, dir.file("link.wif"));
    C_EncryptPC1 pc1;
    ASSERT_EQ(pc1.AddKey(dir.file("link.wif").c_str(), "A", "B"), ENC_OK);
    // The rewrite replaces the file the link points to and leaves the link itself in place.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.wif")));
    std::string keys;
    ASSERT_EQ(pc1.GetKeyList(path.c_str(), keys), ENC_OK);
    EXPECT_EQ(keys, std::string("A\0B\0\0", 5));
}

TEST_F(PC1File, EncipheringAndKeyChangesReplaceFilesSafely) {
    testing_support::TempDir sources;
    const std::string plain = sources.file("p.bin");
    WriteFileBytes(plain, RandomBytes(300, 3));
    // The callback writes to the path it is given and reports success. ExpectSafeReplace runs it
    // on a file called "p.wif".
    testing_support::ExpectSafeReplace(
        [&](const std::string& path) {
            C_EncryptPC1 pc1;
            return pc1.EncryptFile(plain.c_str(), path.c_str(), "A", nullptr) == ENC_OK;
        },
        "p.wif");

    const Bytes enciphered = ReadFileBytes(Make("r.wif", RandomBytes(300, 4), {"A"}));
    // Key changes are checked the same way, starting from an existing enciphered file given as
    // initial content, with false as the last argument.
    testing_support::ExpectSafeReplace(
        [](const std::string& path) {
            C_EncryptPC1 pc1;
            return pc1.AddKey(path.c_str(), "A", "B") == ENC_OK;
        },
        "r.wif", std::string(enciphered.begin(), enciphered.end()), false);
}
