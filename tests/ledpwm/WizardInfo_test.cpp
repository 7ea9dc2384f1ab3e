/*
 * Tests C_VXLWizardInfo, which reads a byte stream of a header and typed blocks into palette
 * entries, two keyed lists, LED modes, order blocks, colour phases and colour tables. Streams are
 * built with WizardInfoBuilder, loaded, and read back through the getters. A bad header returns
 * 13; a bad block is dropped or ends reading, while the load still returns 0. Load adds to what is
 * held rather than clearing it, so LED modes merge across loads, and Reset restores the defaults.
 * BuildModeOrder and MakeColorFade are tested on their own.
 */
#include "ledpwm/WizardInfo.h"

#include <gtest/gtest.h>

#include "testkit/WizardInfoBuilder.h"

namespace {

int Load(C_VXLWizardInfo& info, const WizardInfoBuilder& b) {
    return info.Load(b.Bytes().data(), static_cast<uint32_t>(b.Bytes().size()));
}

// e starts zeroed and the lookup must return 0, so a missing pin shows up both as a failed
// expectation and as colour 0.
uint32_t PaletteColour(const C_VXLWizardInfo& info, uint8_t pin) {
    S_PaletteEntry e{};
    EXPECT_EQ(info.GetPaletteEntry(pin, &e), 0);
    return e.colour;
}

// 38 bytes is the shortest input that loads. One byte less, no data at all, or a header with
// another tag all give 13.
TEST(WizardInfoHeader, ShortOrForeignHeaderIsResult13) {
    C_VXLWizardInfo info;
    std::vector<uint8_t> bytes = WizardInfoBuilder().Bytes();
    EXPECT_EQ(info.Load(bytes.data(), 37), 13);
    EXPECT_EQ(info.Load(nullptr, 0), 13);
    const auto other = WizardInfoBuilder("WIZDATA").Bytes();
    EXPECT_EQ(info.Load(other.data(), static_cast<uint32_t>(other.size())), 13);
    EXPECT_EQ(info.Load(bytes.data(), 38), 0);
}

// The defaults are 32 palette entries of colour 0, list A ending in 0xFFFFFF, and 32 entries in
// list B.
TEST(WizardInfoDefaults, ResetGivesEveryPinColourZeroAndWhiteListA) {
    C_VXLWizardInfo info;
    ASSERT_EQ(info.GetPalette().size(), 32u);
    for (uint8_t pin = 0; pin < 32; ++pin) EXPECT_EQ(PaletteColour(info, pin), 0u);
    EXPECT_EQ(info.GetListA().back().value, 16777215u);
    EXPECT_EQ(info.GetListB().size(), 32u);

    S_PaletteEntry e{1, 99};
    // A pin past the palette gives 13 but still fills the entry: pin 40 with colour 0.
    EXPECT_EQ(info.GetPaletteEntry(40, &e), 13);
    EXPECT_EQ(e.pin, 40);
    EXPECT_EQ(e.colour, 0u);

    WizardInfoBuilder b;
    b.Palette(3, 0x123456).Mode(MakeMode(1, 0, 4)).ColorTable(2, {7}, 1);
    ASSERT_EQ(Load(info, b), 0);
    // Reset after a load clears palette colours, LED modes and colour tables.
    info.Reset();
    EXPECT_EQ(PaletteColour(info, 3), 0u);
    EXPECT_TRUE(info.GetLedModes().empty());
    EXPECT_FALSE(info.HasColorTable());
    EXPECT_TRUE(info.GetColorTable(2).empty());
}

TEST(WizardInfoBlocks, PaletteRecordsReplaceByPinOrAppend) {
    C_VXLWizardInfo info;
    WizardInfoBuilder b;
    // Pin 5 appears twice and the later colour wins. Pin 40 has no default entry, so it is
    // appended, making 33.
    b.Palette(5, 0x0000FF).Palette(5, 0x00FF00).Palette(40, 0xABCDEF);
    ASSERT_EQ(Load(info, b), 0);
    EXPECT_EQ(PaletteColour(info, 5), 0x00FF00u);
    EXPECT_EQ(PaletteColour(info, 40), 0xABCDEFu);
    EXPECT_EQ(info.GetPalette().size(), 33u);
}

TEST(WizardInfoBlocks, KeyedListsAndShortBlocks) {
    C_VXLWizardInfo info;
    WizardInfoBuilder b;
    // Block 0 holds a key byte and a u32: key 7 sets list A entry 7 to 1. Block 1 holds a key and
    // three u32s and is appended to list B. A palette record needs a pin byte and a u32, so 3
    // bytes hold no record.
    b.Block(0, {7, 1, 0, 0, 0}).Block(1, {50, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}).Block(2, {9, 1, 2});
    ASSERT_EQ(Load(info, b), 0);
    EXPECT_TRUE(info.HasType0Records());
    EXPECT_TRUE(info.HasType1Records());
    EXPECT_EQ(info.GetListA()[7].value, 1u);
    ASSERT_EQ(info.GetListB().size(), 33u);
    EXPECT_EQ(info.GetListB().back().value3, 3u);
    EXPECT_EQ(PaletteColour(info, 9), 0u);  // a palette block of 3 bytes holds no record
}

TEST(WizardInfoBlocks, LedModesMergeByIdAndNeedIdAndMagic) {
    C_VXLWizardInfo info;
    S_LedMode first = MakeMode(4, 1, 10, 1, 0);
    first.orderKind = 1;
    first.firstRecord[0] = 0xAA;
    S_LedMode later = MakeMode(4, 0, 25, 1, 1);
    later.orderKind = 0;
    later.firstRecord[0] = 0xBB;
    later.rows = 3;
    S_LedMode noId = MakeMode(0, 0, 5);
    S_LedMode wrongMagic = MakeMode(9, 0, 5);
    // Modes with id 0 or with another magic are dropped, leaving only first.
    std::memcpy(wrongMagic.magic, "LEDB", 4);

    WizardInfoBuilder b;
    b.Mode(noId).Mode(wrongMagic).Mode(first);
    ASSERT_EQ(Load(info, b), 0);
    EXPECT_TRUE(info.HasLedModes());
    EXPECT_FALSE(info.HasActiveLedMode());
    EXPECT_FALSE(info.HasEnabledLedMode());
    ASSERT_EQ(info.GetLedModes().size(), 1u);

    WizardInfoBuilder b2;
    // The second load merges by id 4. ledCount, orderSource and rows come from later, while
    // orderKind and firstRecord stay. Only now are the active and enabled checks true.
    b2.Mode(later);
    ASSERT_EQ(Load(info, b2), 0);
    ASSERT_EQ(info.GetLedModes().size(), 1u);
    const S_LedMode& m = info.GetLedModes()[0];
    EXPECT_EQ(m.ledCount, 25u);
    EXPECT_EQ(m.orderSource, 0);
    EXPECT_EQ(m.rows, 3);
    EXPECT_EQ(m.orderKind, 1);          // kept from the first record
    EXPECT_EQ(m.firstRecord[0], 0xAA);  // likewise
    EXPECT_TRUE(info.HasActiveLedMode());
    EXPECT_TRUE(info.HasEnabledLedMode());
}

TEST(WizardInfoBlocks, OrderAndPhaseBlocksNeedConsistentSizes) {
    C_VXLWizardInfo info;
    const LedOrder order = {{1, 0, 2, {}}, {0, 0, 1, {}}};
    WizardInfoBuilder b;
    // The calls with a trailing size argument build blocks whose sizes disagree with their
    // contents; only the other order block and phase are kept.
    b.Order(3, order, 5).Order(3, order);
    b.Phase(3, 100, 0, {Colour(0, 0, 1)}, {}, 16)
        .Phase(3, 200, 1, {Colour(0, 0, 1)}, {Colour(1, 0, 2), Colour(0, 0, 3)});
    ASSERT_EQ(Load(info, b), 0);
    ASSERT_EQ(info.GetOrderBlocks().size(), 1u);
    EXPECT_EQ(info.GetOrderBlocks()[0].entries[0].sequence, 2u);
    ASSERT_EQ(info.GetColorPhases().size(), 1u);
    const S_ColorPhase& p = info.GetColorPhases()[0];
    EXPECT_EQ(p.time, 200u);
    EXPECT_EQ(p.fade, 1);
    ASSERT_EQ(p.list2.size(), 2u);
    EXPECT_EQ(p.list2[1].colour, 3u);
}

TEST(WizardInfoBlocks, ColorTablesNeedConsistentHeaders) {
    C_VXLWizardInfo info;
    WizardInfoBuilder b;
    // Table index 300 is past 0..255. The colour-table flag is set, but no index holds colours.
    b.ColorTable(300, {1, 2}, 2);
    ASSERT_EQ(Load(info, b), 0);
    EXPECT_TRUE(info.HasColorTable());
    for (int i = 0; i < 256; ++i) EXPECT_TRUE(info.GetColorTable(i).empty());

    WizardInfoBuilder good;
    // Index 255 keeps the first two of its three colours. Index 1 declares two colours in a 4-byte
    // entry. Index 2's trailing argument makes its data length disagree with the block.
    good.ColorTable(255, {0x10, 0x20, 0x30}, 2).ColorTable(1, {5}, 2).ColorTable(2, {5, 6}, 2, 4);
    ASSERT_EQ(Load(info, good), 0);
    EXPECT_EQ(info.GetColorTable(255), (std::vector<uint32_t>{0x10, 0x20}));
    EXPECT_TRUE(info.GetColorTable(1).empty());  // two colours do not fit in 4 bytes
    EXPECT_TRUE(info.GetColorTable(2).empty());  // data length disagrees with the block
}

TEST(WizardInfoBlocks, ForeignOrOverlongBlockEndsReading) {
    C_VXLWizardInfo info;
    WizardInfoBuilder foreign;
    // A block with a tag other than the expected one ends reading. Palette 1, read before it,
    // stays; palette 3, after it, is never read; the load still returns 0.
    foreign.Palette(1, 11).BlockHeader(2, 5, "WIZTYPX").Raw({2, 22, 0, 0, 0}).Palette(3, 33);
    ASSERT_EQ(Load(info, foreign), 0);
    EXPECT_EQ(PaletteColour(info, 1), 11u);
    EXPECT_EQ(PaletteColour(info, 3), 0u);

    WizardInfoBuilder overlong;
    // The header claims 6 bytes but only 5 follow, so the block is ignored.
    overlong.BlockHeader(2, 6).Raw({4, 44, 0, 0, 0});
    ASSERT_EQ(Load(info, overlong), 0);
    EXPECT_EQ(PaletteColour(info, 4), 0u);

    // A block length near the top of the u32 range must not wrap the bounds check.
    WizardInfoBuilder huge;
    // Adding a length of 0xFFFFFFF0 to the read position would wrap a 32-bit sum; the block must
    // still be refused.
    huge.BlockHeader(2, 0xFFFFFFF0u).Raw({4, 44, 0, 0, 0});
    EXPECT_EQ(Load(info, huge), 0);
    EXPECT_EQ(PaletteColour(info, 4), 0u);
}

TEST(WizardInfoModeOrder, EachOrderSource) {
    C_VXLWizardInfo info;
    S_LedMode aphi = MakeMode(2, 1, 0);
    aphi.orderKind = 0;
    S_LedMode scan = MakeMode(3, 1, 0);
    scan.orderKind = 1;
    scan.columns = 2;
    scan.rows = 2;
    WizardInfoBuilder b;
    b.Order(2, {{4, 4, 1, {}}});
    ASSERT_EQ(Load(info, b), 0);

    LedOrder order;
    // Order source 0 gives one entry per LED, 12 here. Mode 2, with order kind 0, takes the
    // one-entry order block loaded under 2. Order kind 1 builds a 2 x 2 scan, and order source 2
    // gives nothing.
    info.BuildModeOrder(MakeMode(1, 0, 12), 0, order);
    EXPECT_EQ(order.size(), 12u);
    info.BuildModeOrder(aphi, 0, order);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].column, 4);
    info.BuildModeOrder(scan, 1, order);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].column, 1);  // scan type 1 runs row 0 right to left
    info.BuildModeOrder(MakeMode(5, 2, 12), 0, order);
    EXPECT_TRUE(order.empty());
}

// One case: the MakeColorFade arguments and the fade expected, compared byte for byte.
struct FadeCase {
    uint32_t start, now, duration, from, to;
    S_ColorFade expected;
};

TEST(MakeColorFade, Table) {
    // From 0 to 255 over 100 ticks, 50 in, 255 * 50 / 100 truncates to 127. Past the end, the end
    // position stops at start + duration = 200 with the target colour. A duration of 0 gives the
    // target colour at once with both flags 0. In the cut case, 255 * 0x80 / 0x200 gives 0x3F, so
    // the level follows the full duration.
    const FadeCase cases[] = {
        {100, 150, 100, 0, 255, {100, 0, 1, 150, 127, 1}},
        {100, 200, 100, 0, 255, {100, 0, 1, 200, 255, 1}},
        {100, 500, 100, 0x102030, 0xFFFFFF, {100, 0x102030, 1, 200, 0xFFFFFF, 1}},
        {100, 150, 0, 0x11, 0x22, {100, 0x22, 0, 150, 0x22, 0}},
        // channels move separately, downwards too; byte 3 is dropped
        {0, 50, 100, 0xFF00FF00, 0x00FF00FF, {0, 0xFF00FF00, 1, 50, 0x7F7F7F, 1}},
        // a fade whose end lies past the u32 range is cut, not wrapped
        {0xFFFFFF00u, 0xFFFFFF80u, 0x200, 0, 0xFF, {0xFFFFFF00u, 0, 1, 0xFFFFFF80u, 0x3F, 1}},
        // cut before it started: no movement
        {100, 50, 100, 0x10, 0x90, {100, 0x10, 1, 50, 0x10, 1}},
    };
    for (const FadeCase& c : cases) {
        S_ColorFade f{};
        // MakeColorFade returns 1 in every case.
        EXPECT_EQ(MakeColorFade(&f, c.start, c.now, c.duration, c.from, c.to), 1);
        EXPECT_EQ(std::memcmp(&f, &c.expected, sizeof f), 0) << c.start << " " << c.now << " " << c.duration << ": end "
                                                             << f.endPosition << " colour " << std::hex << f.endColour;
    }
}

}  // namespace
