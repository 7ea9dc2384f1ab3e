// Colour maps: even sampling of one channel, holds after the last point, the refusals and
// their log lines.
#include "ledpwm/ColorMapGen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/QxLog.h"

namespace {

// Keeps every line the process logger writes.
class CapturingLogger : public C_QxLogger {
public:
    void Write(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

struct ColorMapGenTest : ::testing::Test {
    void SetUp() override { SetGlobalLogger(log); }
    void TearDown() override { SetGlobalLogger(nullptr); }
    std::shared_ptr<CapturingLogger> log = std::make_shared<CapturingLogger>();
};

TEST_F(ColorMapGenTest, SamplesTheChannelEvenly) {
    const S_VXLColorPoint pts[] = {{0, 0x000000, 0}, {254, 0x0000FE, 0}};
    ColorMapGen gen(pts, 2);
    uint8_t map[255];
    ASSERT_EQ(gen.GenerateChannelMap(0, map, 255), 1);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(map[i], i) << i;
    // Green and blue of these colours are 0, and so is any channel past blue.
    for (int channel : {1, 2, 3, -1}) {
        ASSERT_EQ(gen.GenerateChannelMap(channel, map, 255), 1);
        EXPECT_EQ(std::vector<uint8_t>(map, map + 255), std::vector<uint8_t>(255, 0)) << channel;
    }
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(ColorMapGenTest, SegmentsAndTruncation) {
    // Blue rises 0 -> 99 over [10, 20] and falls to 33 over [20, 40]; green is 200 throughout.
    std::vector<S_VXLColorPoint> pts = {{10, 0x00C800, 1}, {20, 0x63C800, 0}, {40, 0x21C800, 1}};
    ColorMapGen gen(pts);
    uint8_t map[8];
    // step = (40 - 10 + 1) / 8 = 3: positions 10, 13, ..., 31; every level truncated.
    ASSERT_EQ(gen.GenerateChannelMap(2, map, 8), 1);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 8), (std::vector<uint8_t>{0, 29, 59, 89, 92, 82, 72, 62}));
    ASSERT_EQ(gen.GenerateChannelMap(1, map, 8), 1);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 8), std::vector<uint8_t>(8, 200));

    // More levels than samples: the step is 0 and every entry is the first point's level.
    const S_VXLColorPoint close[] = {{5, 0x000010, 0}, {6, 0x000020, 0}};
    ASSERT_EQ(ColorMapGen(close, 2).GenerateChannelMap(0, map, 8), 1);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 8), std::vector<uint8_t>(8, 0x10));
}

TEST_F(ColorMapGenTest, PositionsAtOrAfterTheLastPointTakeItsLevel) {
    // Two points share the last position: position 4 takes the last one's level, not 200.
    const S_VXLColorPoint pts[] = {{0, 0x000000, 0}, {4, 0x0000C8, 0}, {4, 0x000064, 0}};
    uint8_t map[5];
    ASSERT_EQ(ColorMapGen(pts, 3).GenerateChannelMap(0, map, 5), 1);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 5), (std::vector<uint8_t>{0, 50, 100, 150, 100}));

    // A course whose last point lies before its first: the step wraps to a huge value; every
    // position is at or after the last point, and nothing runs past the output.
    const S_VXLColorPoint backwards[] = {{100, 0x000011, 0}, {10, 0x000022, 0}};
    uint8_t four[4];
    ASSERT_EQ(ColorMapGen(backwards, 2).GenerateChannelMap(0, four, 4), 1);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), std::vector<uint8_t>(4, 0x22));
}

TEST_F(ColorMapGenTest, RefusalsAreLoggedWithTheirLines) {
    struct Case {
        std::vector<S_VXLColorPoint> points;
        int count;
        const char* line;
    };
    const std::vector<Case> cases = {
        {{}, 255, "ERROR: Control points were not set.(ColorMapGen:42)\n"},
        {{{0, 1, 0}}, 255, "ERROR: Number of Color Control Point should be at least 2(ColorMapGen:48)\n"},
        {{{0, 1, 0}, {9, 2, 0}}, 0, "ERROR: Level of generated color map should be large than 0(ColorMapGen:55)\n"},
        {{{0, 1, 0}, {9, 2, 0}}, -3, "ERROR: Level of generated color map should be large than 0(ColorMapGen:55)\n"},
    };
    for (const Case& c : cases) {
        log->lines.clear();
        uint8_t map[255] = {};
        EXPECT_EQ(ColorMapGen(c.points).GenerateChannelMap(0, map, c.count), 0);
        ASSERT_EQ(log->lines.size(), 1u) << c.line;
        const std::string& got = log->lines[0];
        ASSERT_GE(got.size(), std::string(c.line).size());
        EXPECT_EQ(got.substr(got.size() - std::string(c.line).size()), c.line);
    }
    // Nothing logged and nothing written for a null output.
    log->lines.clear();
    EXPECT_EQ(ColorMapGen(std::vector<S_VXLColorPoint>{{0, 1, 0}, {9, 2, 0}}).GenerateChannelMap(0, nullptr, 4), 0);
    EXPECT_TRUE(log->lines.empty());
}

}  // namespace
