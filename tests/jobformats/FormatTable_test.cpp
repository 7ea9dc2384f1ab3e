// The job formats' table as a whole: each job id in one row only, and every row complete, so a
// row added for a new format cannot leave its texts or its bit-rate field out.
#include "jobformats/FormatTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(FormatTableTest, EveryJobFormatHasOneCompleteRow) {
    std::set<int> seen;
    for (const S_FormatChoice& choice : FormatChoices()) {
        EXPECT_TRUE(seen.insert(choice.format).second) << "job format " << choice.format << " in two rows";
        const S_FormatEntry* entry = FindFormatEntry(choice.format);
        ASSERT_NE(entry, nullptr) << choice.format;
        EXPECT_STREQ(entry->name, choice.name);
        EXPECT_STRNE(entry->coding, "") << entry->name;
        if (entry->rule == E_BitRateRule::None) {
            EXPECT_NE(entry->bits, nullptr) << entry->name;
            EXPECT_EQ(entry->rangeMessage, nullptr) << entry->name;
        } else {
            EXPECT_NE(entry->rangeMessage, nullptr) << entry->name;
            EXPECT_LE(entry->bitRateOffset + sizeof(float), sizeof(S_EncoderParams)) << entry->name;
            EXPECT_NE(entry->bitRateOffset, 0u) << entry->name;  // field 0 is no bit rate
        }
        if (entry->rule == E_BitRateRule::Range) {
            EXPECT_LT(entry->low, entry->high) << entry->name;
        }
    }
    EXPECT_EQ(FindFormatEntry(68)->codec, kPcmPackCodec);
    EXPECT_EQ(FindFormatEntry(3), nullptr);
}

}  // namespace
