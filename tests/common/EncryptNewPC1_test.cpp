/*
 * Tests the WENC container written and read by C_EncryptNewPC1. It covers record headers guarded
 * by a check word, the stored file name cut down to its last component, round trips through
 * EncryptFile, AddKey, RemoveKey and DecryptFile, and the rules that turn a target into an output
 * path. Valid files come from the class itself through the Wenc fixture's Make; malformed or
 * hostile ones are assembled byte by byte with WencBuilder. Refusals are checked to leave the
 * output folder as it was. Old .wif files made by C_EncryptPC1 are checked for a fallback that
 * only a lower-case extension triggers.
 */
#include "common/EncryptNewPC1.h"

#include "CipherFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace cipher_fixtures;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

// The header is four little-endian 16-bit words: check, tag, and the low and high halves of the
// length. For tag 256 and length 5, the other words sum to 0x0105, so the check is 0x10000 -
// 0x0105 = 0xFEFB. For tag 257 and length 0x12345678, the sum is 0x0101 + 0x5678 + 0x1234 =
// 0x69AD, giving a check of 0x9653.
TEST(WencRecordHeader, CheckWordMakesTheWordsSumToZero) {
    struct Case {
        uint16_t tag;
        uint32_t length;
        uint16_t check;
    } cases[] = {
        {256, 5, 0xFEFB}, {257, 0x12345678, 0x9653}, {512, 2, 0xFDFE}, {513, 0xFFFFFFFF, 0xFE01}, {257, 0, 0xFEFF},
    };
    for (const auto& c : cases) {
        auto h = C_EncryptNewPC1::MakeRecordHeader(c.tag, c.length);
        EXPECT_EQ(le::Get16(h.data()), c.check) << c.tag << "/" << c.length;
        EXPECT_EQ(le::Get16(h.data() + 2), c.tag);
        EXPECT_EQ(le::Get32(h.data() + 4), c.length);
        EXPECT_TRUE(C_EncryptNewPC1::CheckRecordHeader(h));
        // Flipping one bit in the second length byte changes the word sum, so the same header must
        // now fail its check.
        h[5] ^= 0x01;
        EXPECT_FALSE(C_EncryptNewPC1::CheckRecordHeader(h));
    }
}

// Whatever path a file carries, only its part after the last '/' or '\' is used. An empty result,
// ".", or "..", as in "a/.." or "dir/", leaves nothing usable.
TEST(WencName, OnlyTheLastComponentOfAStoredNameCounts) {
    struct Case {
        const char* stored;
        const char* kept;
    } cases[] = {
        {"voice.wav", "voice.wav"},
        {"../evil", "evil"},
        {"..\\..\\evil.wav", "evil.wav"},
        {"/etc/passwd", "passwd"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"a/..", ""},
        {"dir/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(C_EncryptNewPC1::SafeFileName(c.stored), c.kept) << c.stored;
}

// Gives each test separate "in" and "out" folders, so the source of a decipher and its output can
// be told apart by path.
class Wenc : public CipherTest {
protected:
    void SetUp() override {
        CipherTest::SetUp();
        fs::create_directories(dir.path() / "in");
        fs::create_directories(dir.path() / "out");
    }
    std::string In(const std::string& name) const { return (dir.path() / "in" / name).string(); }
    std::string Out(const std::string& name) const { return (dir.path() / "out" / name).string(); }

    // Enciphers data (stored as plainName) under keys[0] and adds the other keys.
    std::string Make(const std::string& plainName, const Bytes& data, const std::vector<std::string>& keys,
                     const std::string& encName = "x.wenc") {
        // The plain copy lives in its own folder and is removed afterwards, so only the enciphered
        // file stays in "in" and folder listings in later checks are not disturbed.
        fs::path plainDir = dir.path() / "plain";
        fs::create_directories(plainDir);
        std::string plain = (plainDir / plainName).string();
        WriteFileBytes(plain, data);
        C_EncryptNewPC1 enc;
        std::string path = In(encName);
        // Without keys, a null key is passed, and the file is enciphered with the instance's
        // current key.
        EXPECT_EQ(enc.EncryptFile(plain.c_str(), path.c_str(), keys.empty() ? nullptr : keys[0].c_str(), nullptr),
                  ENC_OK);
        // Keys after the first are added one at a time, each authorised by keys[0], which stays
        // the key the data is enciphered under.
        for (size_t i = 1; i < keys.size(); ++i)
            EXPECT_EQ(enc.AddKey(path.c_str(), keys[0].c_str(), keys[i].c_str()), ENC_OK);
        fs::remove_all(plainDir);
        return path;
    }
    // A fresh instance per call, so no state from an earlier decipher carries over.
    int Decrypt(const std::string& path, std::string& target, const char* key) {
        C_EncryptNewPC1 dec;
        return dec.DecryptFile(path.c_str(), target, key, nullptr);
    }
};

// Golden bytes from a separate model of the layout: "a.wav" holding "xyz" under the key "K".
TEST_F(Wenc, GoldenContainer) {
    fs::create_directories(dir.path() / "p");
    std::string plain = (dir.path() / "p" / "a.wav").string();
    WriteFileBytes(plain, {'x', 'y', 'z'});
    C_EncryptNewPC1 enc;
    ASSERT_EQ(enc.EncryptFile(plain.c_str(), In("a.wenc").c_str(), "K", nullptr), ENC_OK);
    // The exact bytes pin both the container layout and the header cipher, so a change to either
    // fails here first.
    EXPECT_EQ(
        ReadFileBytes(In("a.wenc")),
        (Bytes{0x57, 0x45, 0x4E, 0x43, 0xEB, 0x9B, 0x5F, 0x4F, 0xF1, 0xB6, 0x4C, 0x19, 0x71, 0xF9, 0xB6, 0x89, 0x73,
               0xEE, 0x56, 0x9F, 0x7A, 0xC3, 0x5C, 0x4E, 0x20, 0x5B, 0xA5, 0xEC, 0xC4, 0xE6, 0x00, 0x1D, 0x0F, 0x45,
               0xA0, 0x5B, 0xA5, 0x5B, 0xEC, 0xC7, 0x9C, 0x17, 0x0A, 0xD3, 0x5C, 0x9E, 0x70, 0x84, 0xE3}));
    // The builder that other tests use writes the same bytes.
    EXPECT_EQ(WencBuilder().Name("a.wav").KeyCount(1).Key("K").Data({'x', 'y', 'z'}, "K").Bytes(),
              ReadFileBytes(In("a.wenc")));
}

TEST_F(Wenc, RoundTripsOfRandomFiles) {
    const std::vector<std::vector<std::string>> keySets = {{}, {"one"}, {"one", "two", "three"}};
    // Sizes of 0 bytes, 1 byte and 1 MiB cover an empty data record, a single byte and a long
    // stream. Each size gets its own random seed.
    for (size_t size : {size_t{0}, size_t{1}, size_t{1} << 20}) {
        Bytes data = RandomBytes(size, static_cast<unsigned>(size + 7));
        for (const auto& keys : keySets) {
            std::string path = Make("voice.wav", data, keys);
            std::string target = Out("");
            // The last listed key is used, to show that any key in the list, not only the data
            // key, opens the file.
            const char* key = keys.empty() ? nullptr : keys.back().c_str();
            ASSERT_EQ(Decrypt(path, target, key), ENC_OK) << size << " bytes, " << keys.size() << " keys";
            EXPECT_EQ(target, Out("voice.wav"));
            EXPECT_TRUE(ReadFileBytes(target) == data) << size << " bytes, " << keys.size() << " keys";
            C_EncryptNewPC1 probe;
            int count = -1, figure = -1;
            EXPECT_TRUE(probe.IsEncrypted(path.c_str(), &count, &figure));
            // IsEncrypted reports through count how many keys the header lists: 0, 1 or 3 here.
            EXPECT_EQ(count, static_cast<int>(keys.size()));
            fs::remove(target);
        }
    }
}

TEST_F(Wenc, WrongKeyWritesNothing) {
    std::string path = Make("voice.wav", RandomBytes(100, 9), {"A", "B"});
    // An existing file with the stored name must survive every refused attempt unchanged.
    WriteFileBytes(Out("voice.wav"), {'o', 'l', 'd'});
    // A wrong key, an empty key and a null key are all refused the same way.
    for (const char* key : {"C", "", static_cast<const char*>(nullptr)}) {
        std::string target = Out("");
        EXPECT_EQ(Decrypt(path, target, key), ENC_WRONG_KEY);
        EXPECT_EQ(ReadFileBytes(Out("voice.wav")), (Bytes{'o', 'l', 'd'}));
        // Only the pre-existing file is in the folder, so a refused decipher leaves no temporary
        // or partial output behind.
        EXPECT_EQ(FolderEntries(dir.path() / "out"), (std::set<std::string>{"voice.wav"}));
    }
    // The stored name never replaces the file that is there; the file named as target is replaced.
    std::string target = Out("");
    // With a folder as target, the stored name selects an existing file, so the attempt is
    // refused, yet the path it would have used is still reported in target.
    EXPECT_EQ(Decrypt(path, target, "B"), ENC_TARGET_CREATE);
    EXPECT_EQ(target, Out("voice.wav"));
    EXPECT_EQ(ReadFileBytes(Out("voice.wav")), (Bytes{'o', 'l', 'd'}));
    target = Out("voice.wav");
    EXPECT_EQ(Decrypt(path, target, "B"), ENC_OK);  // any listed key; data under key 0
    EXPECT_EQ(ReadFileBytes(Out("voice.wav")).size(), 100u);
}

TEST_F(Wenc, OutputPathFromTarget) {
    std::string path = Make("voice.wav", {1, 2, 3}, {});
    // An empty target writes beside the source. A folder, with or without a trailing slash, or a
    // name that is only ".wav", gets the stored name. A name without an extension gets the stored
    // name's ".wav" appended. Any other name is kept as given.
    struct Case {
        std::string target;
        std::string written;
    } cases[] = {
        {"", In("voice.wav")},
        {Out(""), Out("voice.wav")},
        {Out("x.tmp"), Out("x.tmp")},
        {Out("x"), Out("x.wav")},
        {(dir.path() / "out").string(), Out("voice.wav")},  // an existing folder without a slash
        {Out(".wav"), Out("voice.wav")},
    };
    for (const auto& c : cases) {
        std::string target = c.target;
        ASSERT_EQ(Decrypt(path, target, nullptr), ENC_OK) << c.target;
        EXPECT_EQ(target, c.written);
        EXPECT_EQ(ReadFileBytes(c.written), (Bytes{1, 2, 3})) << c.target;
        // Each output is removed, so the next case starts from an empty "out" folder and the
        // checked file is surely the new one.
        fs::remove(c.written);
    }
}

TEST_F(Wenc, StoredNameNeverLeavesTheTargetFolder) {
    fs::path in = dir.path() / "in";
    auto before = FolderEntries(dir.path());
    // Covers a parent-relative path with '/', one with '\' separators, and an absolute path. Each
    // must reduce to the single name "evil".
    for (const char* name : {"../evil", "..\\..\\evil", "/tmp/evil"}) {
        WencBuilder().Name(name).KeyCount(0).Data({'e'}).Write(In("x.wenc"));
        std::string target = Out("");
        ASSERT_EQ(Decrypt(In("x.wenc"), target, nullptr), ENC_OK) << name;
        EXPECT_EQ(target, Out("evil"));
        // An empty target sends the output beside the source, into "in", which must also hold the
        // reduced name.
        target.clear();
        ASSERT_EQ(Decrypt(In("x.wenc"), target, nullptr), ENC_OK) << name;
        EXPECT_EQ(target, In("evil"));
        fs::remove(Out("evil"));
        fs::remove(In("evil"));
        EXPECT_EQ(FolderEntries(dir.path()), before);
        // The folder above the test's own folder is where "../evil" would land if the stored name
        // were used as a path.
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "evil"));
    }
}

// Each case breaks one rule of the header: the magic, the name's length and content, the check
// word, the key-count size, key lengths, record lengths against the file size, the end record, and
// the data length that the end record states.
TEST_F(Wenc, MalformedHeadersAreRefused) {
    Bytes data{1, 2, 3, 4};
    struct Case {
        const char* what;
        WencBuilder file;
    } cases[] = {
        {"not WENC",
         [] {
             // A single zero byte, so the file is too short and wrong from its first byte.
             WencBuilder b;
             b.Raw({0});
             return b;
         }()},
        {"empty name", WencBuilder().Name("").KeyCount(0).Data(data)},
        {"name '.'", WencBuilder().Name(".").KeyCount(0).Data(data)},
        {"name '..'", WencBuilder().Name("..").KeyCount(0).Data(data)},
        {"name over 255", WencBuilder().Name(std::string(256, 'n')).KeyCount(0).Data(data)},
        {"name beyond the file", WencBuilder().Header(C_EncryptNewPC1::TAG_NAME, 1000)},
        {"bad check word", WencBuilder().Name("a").Header(C_EncryptNewPC1::TAG_KEY_COUNT, 2, 1).Raw({0, 0}).Data(data)},
        {"key count of 3 bytes",
         WencBuilder().Name("a").Header(C_EncryptNewPC1::TAG_KEY_COUNT, 3).Raw({0, 0, 0}).Data(data)},
        {"key record longer than its key", WencBuilder().Name("a").KeyCount(1).Key("K", 5).Raw({0}).Data(data)},
        {"key length over 36", WencBuilder().Name("a").KeyCount(1).Key(std::string(37, 'k')).Data(data)},
        {"key length beyond its record", WencBuilder().Name("a").KeyCount(1).Key("K", 3, 30).Data(data)},
        {"unknown record beyond the file", WencBuilder().Name("a").Header(999, 0xFFFFFFF0).Data(data)},
        {"no end record", WencBuilder().Name("a").KeyCount(0)},
        {"data shorter than recorded",
         WencBuilder().Name("a").KeyCount(0).Header(C_EncryptNewPC1::TAG_END, 5).Raw({1, 2, 3, 4})},
        {"data longer than recorded",
         WencBuilder().Name("a").KeyCount(0).Header(C_EncryptNewPC1::TAG_END, 3).Raw({1, 2, 3, 4})},
    };
    for (const auto& c : cases) {
        c.file.Write(In("bad.wenc"));
        std::string target = Out("");
        EXPECT_EQ(Decrypt(In("bad.wenc"), target, "K"), ENC_BAD_HEADER) << c.what;
        // On refusal the target keeps the caller's folder path and is not rewritten to an output
        // name.
        EXPECT_EQ(target, Out("")) << c.what;
        C_EncryptNewPC1 probe;
        std::string keys;
        // IsEncrypted and GetKeyList validate the header the same way as DecryptFile, so a file
        // that would be refused is neither reported as enciphered nor listed.
        EXPECT_FALSE(probe.IsEncrypted(In("bad.wenc").c_str(), nullptr, nullptr)) << c.what;
        EXPECT_EQ(probe.GetKeyList(In("bad.wenc").c_str(), keys), ENC_BAD_HEADER) << c.what;
    }
    EXPECT_TRUE(FolderEntries(dir.path() / "out").empty());
}

TEST_F(Wenc, UnknownRecordsAreSkipped) {
    // Records with tags 999 and 4000 sit before and after the key records. A reader must skip them
    // by their stated lengths, 3 and 0 bytes, and still reach the key and data records.
    WencBuilder()
        .Name("a.wav")
        .Header(999, 3)
        .Raw({7, 7, 7})
        .KeyCount(1)
        .Key("K")
        .Header(4000, 0)
        .Data({5, 6}, "K")
        .Write(In("x.wenc"));
    std::string target = Out("");
    ASSERT_EQ(Decrypt(In("x.wenc"), target, "K"), ENC_OK);
    EXPECT_EQ(ReadFileBytes(Out("a.wav")), (Bytes{5, 6}));
}

TEST_F(Wenc, AFlippedHeaderBitIsRefused) {
    std::vector<std::string> keys = {"k1", "key2"};
    std::string name = "voice.wav";
    std::string path = Make(name, RandomBytes(50, 11), keys);
    Bytes good = ReadFileBytes(path);
    // Offsets of the magic and of every record header.
    std::vector<size_t> headers = {4, 12 + name.size()};
    // The key-count record holds 2 bytes, so the first key record starts at 21 + 8 + 2 = 31.
    size_t pos = headers.back() + 8 + 2;
    for (const auto& k : keys) {
        headers.push_back(pos);
        // Each key record is an 8-byte header, 2 more bytes and the key's characters. "k1" moves
        // pos from 31 to 43, and "key2" moves it from 43 to 57.
        pos += 8 + 2 + k.size();
    }
    // What follows the last key record is the end record's header, at 57 for this file.
    headers.push_back(pos);
    std::vector<size_t> offsets = {0, 1, 2, 3};
    for (size_t h : headers)
        for (size_t i = 0; i < 8; ++i) offsets.push_back(h + i);
    // All 8 bits of every magic and header byte are flipped one at a time. Each single flip must
    // be caught and refused.
    for (size_t off : offsets) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes bad = good;
            bad[off] ^= static_cast<unsigned char>(1 << bit);
            WriteFileBytes(In("flip.wenc"), bad);
            std::string target = Out("");
            EXPECT_EQ(Decrypt(In("flip.wenc"), target, "k1"), ENC_BAD_HEADER) << "byte " << off << " bit " << bit;
        }
    }
    EXPECT_TRUE(FolderEntries(dir.path() / "out").empty());
}

TEST_F(Wenc, HeaderUnderAnotherDefaultKeyIsRefused) {
    WriteFileBytes(dir.file("p.wav"), {1, 2});
    C_EncryptNewPC1 other;
    // The headers are enciphered with the instance's current key. A file made under another
    // current key cannot be read by an instance that keeps the default.
    other.SetCurrentKey("NotTheDefault");
    ASSERT_EQ(other.EncryptFile(dir.file("p.wav").c_str(), In("x.wenc").c_str(), nullptr, nullptr), ENC_OK);
    std::string target = Out("");
    EXPECT_EQ(Decrypt(In("x.wenc"), target, nullptr), ENC_BAD_HEADER);
}

TEST_F(Wenc, OldFormWifFallbackIsLowerCaseOnly) {
    WriteFileBytes(dir.file("p.wav"), {4, 5, 6});
    C_EncryptPC1 old;
    ASSERT_EQ(old.EncryptFile(dir.file("p.wav").c_str(), In("old.wif").c_str(), "K", nullptr), ENC_OK);
    // A byte-identical copy differing only in the case of its extension shows that the old-format
    // fallback depends on the lower-case ".wif" name alone.
    fs::copy_file(In("old.wif"), In("OLD.WIF"));
    C_EncryptNewPC1 probe;
    EXPECT_TRUE(probe.IsEncrypted(In("old.wif").c_str(), nullptr, nullptr));
    EXPECT_FALSE(probe.IsEncrypted(In("OLD.WIF").c_str(), nullptr, nullptr));

    // The old format ignores the target. It always writes a ".wmd" file beside the source and
    // reports that path in target.
    std::string target = Out("ignored.wav");
    ASSERT_EQ(Decrypt(In("old.wif"), target, "K"), ENC_OK);
    EXPECT_EQ(target, In("old.wmd"));
    EXPECT_EQ(ReadFileBytes(In("old.wmd")), (Bytes{4, 5, 6}));
    target = Out("");
    // The upper-case copy is not tried in the old form, so it fails as a WENC file.
    EXPECT_EQ(Decrypt(In("OLD.WIF"), target, "K"), ENC_BAD_HEADER);
    // A plain file is no enciphered file in either form.
    WriteFileBytes(In("plain.wif"), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(probe.IsEncrypted(In("plain.wif").c_str(), nullptr, nullptr));
}

TEST_F(Wenc, NeverWritesOverItsOwnSource) {
    // The enciphered file itself is named "voice.wav", the same as the name it stores, so an empty
    // target would point the output at the source.
    std::string path = Make("voice.wav", {1, 2, 3}, {}, "voice.wav");
    Bytes before = ReadFileBytes(path);
    std::string target;
    // The output path would equal the source path, so the call is refused before anything is
    // written, and no temporary file remains in "in".
    EXPECT_EQ(Decrypt(path, target, nullptr), ENC_TARGET_CREATE);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FolderEntries(dir.path() / "in"), (std::set<std::string>{"voice.wav"}));
}

// Key changes rewrite the file. The test checks that the rewrite carries the stored name over and
// keeps the enciphered file's own name.
TEST_F(Wenc, KeyChangesKeepTheStoredName) {
    Bytes data = RandomBytes(2000, 12);
    std::string path = Make("voice.wav", data, {});
    C_EncryptNewPC1 enc;
    EXPECT_EQ(enc.AddKey(path.c_str(), nullptr, "NEW"), ENC_SOURCE_OPEN);  // re-enciphered under the new key
    EXPECT_EQ(enc.AddKey(path.c_str(), "NEW", "SECOND"), ENC_OK);
    EXPECT_EQ(enc.RemoveKey(path.c_str(), "NEW", "SECOND"), ENC_OK);
    std::string keys;
    ASSERT_EQ(enc.GetKeyList(path.c_str(), keys), ENC_OK);
    // A key list is each key followed by a zero byte, with one more zero byte ending the list.
    // With the single key "NEW" that gives 5 bytes.
    EXPECT_EQ(keys, std::string("NEW\0\0", 5));
    std::string target = Out("");
    ASSERT_EQ(Decrypt(path, target, "NEW"), ENC_OK);
    EXPECT_EQ(target, Out("voice.wav"));
    EXPECT_TRUE(ReadFileBytes(target) == data);
    // After the rewrites only the enciphered file remains: no temporary or leftover copies.
    EXPECT_EQ(FolderEntries(dir.path() / "in"), (std::set<std::string>{"x.wenc"}));
}

// The readers decipher into a private 0600 temporary file; the plain copy must not become readable
// by others when it replaces that file. A new output gets the usual mode.
TEST_F(Wenc, DecipheredFileKeepsTheModeOfTheFileItReplaces) {
    std::string path = Make("voice.wav", {1, 2, 3}, {});
    struct Case {
        mode_t existing;
    } cases[] = {{0600}, {0640}, {0}};
    for (const auto& c : cases) {
        std::string target = Out("plain.tmp");
        fs::remove(target);
        if (c.existing) {
            WriteFileBytes(target, {});
            fs::permissions(target, static_cast<fs::perms>(c.existing));
        }
        ASSERT_EQ(Decrypt(path, target, nullptr), ENC_OK);
        EXPECT_EQ(ReadFileBytes(target), (Bytes{1, 2, 3}));
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // umask can only be read by setting it, so it is set to 0 and then put back at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        // A new file gets 0666 minus the umask: with a umask of 022 that is 0644. An existing
        // file's mode is kept exactly.
        mode_t expected = c.existing ? c.existing : (0666 & ~mask);
        EXPECT_EQ(st.st_mode & 07777, expected) << std::oct << c.existing;
    }
}
