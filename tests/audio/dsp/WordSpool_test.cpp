// The word spool: a row much longer than the words it keeps in memory comes out word for word,
// whichever way it was filled, with the latest words still open to change.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "audio/dsp/WordSpool.h"
#include "common/LeBytes.h"
#include "platform/SafeReplace.h"
#include "test_support.h"

using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

// The spool's row as written to a file, read back as words.
std::vector<uint16_t> WordSpoolWritten(C_WordSpool& spool, const std::string& path) {
    platform::SafeReplace out(path);
    EXPECT_TRUE(spool.WriteTo(out)) << spool.Error();
    EXPECT_TRUE(out.Commit()) << out.Error();
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    std::vector<uint16_t> words(bytes.size() / 2);
    for (size_t i = 0; i < words.size(); ++i) words[i] = le::Get16(bytes.data() + 2 * i);
    return words;
}

uint16_t WordOf(size_t i) { return static_cast<uint16_t>(i * 2654435761u >> 7); }

}  // namespace

TEST(WordSpool, ALongRowComesOutAsWritten) {
    TempDir dir;
    C_WordSpool spool;
    std::vector<uint16_t> want;
    // Several spills' worth, by single words, runs and pieces filled in place, with pieces cut
    // back and recent words changed between them.
    const size_t total = 3 * C_WordSpool::kSpillAt + 12345;
    while (want.size() < total) {
        const size_t at = want.size();
        switch ((at / 7919) % 3) {
        case 0:
            for (size_t i = 0; i < 1000; ++i) want.push_back(WordOf(at + i)), spool.push_back(WordOf(at + i));
            break;
        case 1: {
            std::vector<uint16_t> run(30000);
            for (size_t i = 0; i < run.size(); ++i) run[i] = WordOf(at + i);
            spool.Append(run.data(), run.size());
            want.insert(want.end(), run.begin(), run.end());
            break;
        }
        default: {
            uint16_t* room = spool.Extend(16384);
            for (size_t i = 0; i < 16384; ++i) EXPECT_EQ(room[i], 0u);
            for (size_t i = 0; i < 10000; ++i) room[i] = WordOf(at + i);
            spool.Truncate(at + 10000);
            want.insert(want.end(), room, room + 10000);
            break;
        }
        }
        ASSERT_EQ(spool.size(), want.size());
        // The latest words may still change (a pause's right channel is set afterwards).
        const size_t back = std::min<size_t>(want.size(), 2 * 65535);
        spool[want.size() - back] = want[want.size() - back] = 0xABCD;
        spool[want.size() - 1] ^= 0x0F0F;
        want.back() ^= 0x0F0F;
    }
    EXPECT_THROW(static_cast<void>(spool[0]), std::out_of_range);  // long gone to the file
    EXPECT_THROW(spool.Truncate(0), std::out_of_range);
    EXPECT_EQ(WordSpoolWritten(spool, dir.file("row")), want);

    spool.clear();
    EXPECT_TRUE(spool.empty());
    spool.push_back(7);
    EXPECT_EQ(WordSpoolWritten(spool, dir.file("again")), std::vector<uint16_t>{7});
}

TEST(WordSpool, AnAdoptedRowStaysWholeInMemory) {
    TempDir dir;
    std::vector<uint16_t> words(3 * C_WordSpool::kKeptWords);
    for (size_t i = 0; i < words.size(); ++i) words[i] = WordOf(i);
    const std::vector<uint16_t> want = words;
    C_WordSpool spool;
    spool.Adopt(std::move(words));
    for (size_t i : {size_t{0}, size_t{1}, want.size() / 2, want.size() - 1}) EXPECT_EQ(spool[i], want[i]) << i;
    EXPECT_EQ(WordSpoolWritten(spool, dir.file("whole")), want);
}
