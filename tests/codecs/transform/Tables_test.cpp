// The compiled tables against the table files they were generated from, and the closed forms the
// windows follow.
#include "codecs/transform/Tables.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace transform::tables;

namespace {

// Every number of a table file, less the leading index columns of each row.
std::vector<int64_t> ReadTableFile(const std::string& path, int indexColumns) {
    // If the file cannot be opened, getline fails at once and the empty result makes the caller's
    // size assertion fail instead of reading past the end.
    std::ifstream in(path);
    std::vector<int64_t> values;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped whole, so headers and notes never
        // reach the values.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        int64_t v = 0;
        // Reading stops at the first word that is not an integer, which drops the rest of that
        // line; with indexColumns 1 the row "3 100 -7" gives 100 and -7.
        for (int column = 0; words >> v; ++column) {
            if (column >= indexColumns) values.push_back(v);
        }
    }
    return values;
}

TEST(Tables, EveryCompiledTableEqualsItsFile) {
    for (const TableEntry& t : kTableFiles) {
        SCOPED_TRACE(t.file);
        const std::vector<int64_t> file =
            ReadTableFile(testing_support::SourceDir() + "/codecs/transform/tables/" + t.file + ".txt", t.indexColumns);
        // The sizes are checked first so that file[i] below stays in range.
        ASSERT_EQ(file.size(), t.count);
        for (size_t i = 0; i < t.count; ++i) {
            // Each entry is widened to int64_t from the width its kind names, so one comparison
            // serves both 16-bit and 32-bit tables.
            const int64_t compiled = t.kind == TableEntry::kS16 ? static_cast<const int16_t*>(t.data)[i]
                                                                : static_cast<const int32_t*>(t.data)[i];
            ASSERT_EQ(compiled, file[i]) << "entry " << i;
        }
    }
}

TEST(Tables, AnalysisWindowsFollowTheirRule) {
    for (int n = 0; n < 320; ++n) {
        // This must be exact: for n = 0, 18318 * sin(pi * 0.5 / 640) is about 44.96, and the table
        // must hold 44.
        EXPECT_EQ(samples_to_rmlt_window[n], std::floor(18318 * std::sin(std::numbers::pi * (n + 0.5) / 640))) << n;
    }
    for (int n = 0; n < 160; ++n) {
        // The 160-point window halves the length in the sine's argument and is only held within
        // two units, not to the floor.
        EXPECT_NEAR(samples_to_rmlt_window_160[n], 18318 * std::sin(std::numbers::pi * (n + 0.5) / 320), 2.0) << n;
    }
}

}  // namespace
