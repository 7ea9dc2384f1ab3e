/*
 * Checks how PropertyTemplate reads the property template. It covers the JSON text built into the
 * plugin, a file on disk that is written from that text when absent, and malformed documents that
 * raise one prompt box while keeping what was parsed before the problem. Each test loads through
 * LoadText or Load with a RecordingPrompt, whose recorded boxes show whether a problem was
 * reported. It then inspects Definitions, SupportedIds, StoreLayoutFlag and DefaultSampleNotes.
 * The last tests cover UnitFormatFits, FormatUnitValue and FormatUnitText, which judge whether a
 * printf-style unit format suits a unit type and apply it.
 */
#include "plugins/wavetable/PropertyTemplate.h"
#include "plugins/wavetable/UnitFormat.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wavetable;
using testing_support::TempDir;
using wavetable_test::RecordingPrompt;

namespace {

// Expected values of one PropertyDef. kShipped and Definitions() are indexed in parallel, so the
// rows must stay in the order the shipped template lists them.
struct Row {
    int32_t id;
    const char* name;
    const char* shorthand;
    const char* unitType;
    const char* unitFormat;
    const char* unitRange;
    const char* controlMode;
};

// The shipped rows.
constexpr Row kShipped[] = {
    {1, "Attack (second)", "A", "Float", "%.2f", "0,255", "Edit"},
    {2, "Decay (second)", "D", "Float", "%.2f", "0,255", "Edit"},
    {3, "Sustain (level)", "S", "Float", "%.2f", "0,1", "Edit"},
    {4, "Release (second)", "R", "Float", "%.2f", "0,255", "Edit"},
    {5, "Delay (second)", "Delay", "Float", "%.2f", "0,1", "Edit"},
    {6, "Frequency (Hz)", "Rate", "Float", "%.2f", "0,10", "Edit"},
    {7, "Depth (level)", "Depth", "Float", "%.2f", "0,1", "Edit"},
    {8, "UNOTE", "UNOTE", "Pitch", "%s", "", "Combobox"},
    {9, "CENT", "CENT", "Integer", "%d", "-99,99", "Edit"},
    {10, "LPITCH", "LPITCH", "Pitch", "%s", "", "Combobox"},
    {11, "HPITCH", "HPITCH", "Pitch", "%s", "", "Combobox"},
    {12, "SampleRate", "SR", "Integer", "%d", "10,96000", "Edit"},
    {13, "Middle C", "MIDDLE_C", "MiddleC", "%s", "", "Combobox"},
    {14, "IDT Format", "", "String", "%s", "LP8,uLaw", "Combobox"},
    {15, "Enforce Generate Wave Table", "", "String", "%s", "Disable,Enable", "Combobox"},
    {16, "Default Wave Table", "", "String", "%s", "None,Small,Middle,Large", "Combobox"},
};

// Wraps a literal in a QByteArray so the raw-string documents below can be handed to LoadText.
QByteArray Doc(const char* text) { return QByteArray(text); }

}  // namespace

TEST(PropertyTemplate, ShippedTemplateHoldsTheSixteenRows) {
    PropertyTemplate tpl;
    RecordingPrompt prompt;
    tpl.LoadText(ShippedTemplateText(), &prompt);
    EXPECT_TRUE(prompt.boxes.empty());
    // ASSERT rather than EXPECT, so a wrong count stops the test before the loop indexes
    // Definitions() past its end.
    ASSERT_EQ(tpl.Definitions().size(), std::size(kShipped));
    for (size_t i = 0; i < std::size(kShipped); ++i) {
        const Row& row = kShipped[i];
        const PropertyDef& def = tpl.Definitions()[i];
        EXPECT_EQ(def.id, row.id);
        EXPECT_EQ(def.name, row.name);
        EXPECT_EQ(def.shorthand, row.shorthand);
        EXPECT_EQ(def.unitType, row.unitType);
        EXPECT_EQ(def.unitFormat, row.unitFormat);
        EXPECT_EQ(def.unitRange, row.unitRange);
        EXPECT_EQ(def.controlMode, row.controlMode);
        // Every shipped row carries an explanation, though only row 3's text is compared word for
        // word below.
        EXPECT_FALSE(def.explain.isEmpty());
    }
    // Row 16's range is split on commas into its options, while row 1, a numeric Edit row, gets
    // none.
    EXPECT_EQ(tpl.Definitions()[15].options, (QStringList{"None", "Small", "Middle", "Large"}));
    EXPECT_TRUE(tpl.Definitions()[0].options.isEmpty());
    EXPECT_EQ(tpl.Definitions()[2].explain,
              "The level during the main sequence of the sound's duration, until the key is released.\n"
              "Its value is from 0.00 to 1.00. 0.00 is no volume, 1.00 is highest volume.");
    // The shipped SupportProperty leaves out 14 and 15, so those rows are defined but not
    // supported, and IsSupported agrees with the list.
    EXPECT_EQ(tpl.SupportedIds(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16}));
    EXPECT_FALSE(tpl.IsSupported(14));
    EXPECT_FALSE(tpl.IsSupported(15));
    EXPECT_EQ(tpl.StoreLayoutFlag(), 1);
    // Key and high pitch default to 60, the number that PropertyValues tests show as C4.
    EXPECT_EQ(tpl.DefaultSampleNotes().key, 60);
    EXPECT_EQ(tpl.DefaultSampleNotes().highPitch, 60);

    // UTF-8 without a mark, tab indentation, CR LF line ends.
    const QByteArray text = ShippedTemplateText();
    // The byte layout is pinned exactly: no byte-order mark, a tab before each key, and a carriage
    // return before every line feed, which the count comparison below checks.
    EXPECT_TRUE(text.startsWith("{\r\n\t\"StorePropertyWidth\" : \"1\",\r\n"));
    EXPECT_TRUE(text.endsWith("}\r\n"));
    EXPECT_EQ(text.count("\n"), text.count("\r\n"));
    // The template installed beside the binary under Plugins must match the built-in text byte for
    // byte, so changing one without the other fails here.
    const auto installed = testing_support::ReadFileBytes(testing_support::BinDir() + "/Plugins/wavetabler.json");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(installed.data()), static_cast<qsizetype>(installed.size())),
              text);
}

TEST(PropertyTemplate, MissingFileIsWrittenFromTheShippedText) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("wavetabler.json"));
    PropertyTemplate tpl;
    RecordingPrompt prompt;
    // With no file at the path, Load writes ShippedTemplateText there and parses it without
    // raising a box.
    tpl.Load(path, &prompt);
    EXPECT_TRUE(prompt.boxes.empty());
    EXPECT_EQ(tpl.Definitions().size(), 16u);
    const auto written = testing_support::ReadFileBytes(path.toStdString());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(written.data()), static_cast<qsizetype>(written.size())),
              ShippedTemplateText());

    // An existing file is read, never replaced.
    testing_support::WriteFileText(path.toStdString(), R"({"SupportProperty" : "3"})");
    // Reusing the same object shows that a reload replaces earlier definitions rather than merging
    // them: only id 3 is supported, and no rows remain.
    tpl.Load(path, &prompt);
    EXPECT_TRUE(tpl.Definitions().empty());
    EXPECT_EQ(tpl.SupportedIds(), std::vector<int32_t>{3});
    EXPECT_EQ(testing_support::ReadFileText(path.toStdString()), R"({"SupportProperty" : "3"})");
}

TEST(PropertyTemplate, UnwritableFolderReadsTheShippedText) {
    // Root bypasses folder permissions, so the write would succeed and the unwritable case could
    // not be reached.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0555);
    PropertyTemplate tpl;
    RecordingPrompt prompt;
    // The folder is read-only at this point, so the file cannot be created; Load still yields the
    // 16 shipped rows and raises no box.
    tpl.Load(QString::fromStdString(dir.file("wavetabler.json")), &prompt);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_TRUE(prompt.boxes.empty());
    EXPECT_EQ(tpl.Definitions().size(), 16u);
}

TEST(PropertyTemplate, ProblemsAreShownAndWhatWasReadStays) {
    // Each case gives a document, the expected box title (null for none), the start of its text,
    // and what SupportedIds and Definitions hold afterwards. For "0,17,3", ids outside 1..16 are
    // reported and 3 is kept. For "x,,5", the report starts with 0 for the non-numeric entry and 5
    // survives. A trailing comma or a top-level array is a parse exception.
    const struct {
        const char* doc;
        const char* boxTitle;  // null: no box
        const char* boxStart;
        std::vector<int32_t> supported;
        size_t definitions;
    } cases[] = {
        {R"({"SupportProperty" : "0,17,3"})", "Unsupported Property ID", "Unsupported Property ID: 0, 17", {3}, 0},
        {R"({"SupportProperty" : "x,,5"})", "Unsupported Property ID", "Unsupported Property ID: 0", {5}, 0},
        {R"({"AllProperty" : []})", nullptr, "", {}, 0},
        {R"({"AllProperty" : [ {"ID" : 1} ], )", "Exception", "Exception to parse json data.\r\n", {}, 0},
        {R"({"AllProperty" : [ {"ID" : 2}, {"ID" : [1]} ], "SupportProperty" : "2"})",
         "Exception",
         "Exception to parse json data.\r\n",
         {},
         1},
        {R"([1, 2])", "Exception", "Exception to parse json data.\r\n", {}, 0},
    };
    // Nesting beyond the JSON reader's depth limit is a refusal in the same box, not a crash.
    const std::string deep = std::string(1001, '[') + std::string(1001, ']');
    {
        PropertyTemplate tpl;
        RecordingPrompt prompt;
        tpl.LoadText(Doc(deep.c_str()), &prompt);
        ASSERT_EQ(prompt.boxes.size(), 1u);
        EXPECT_TRUE(prompt.boxes[0].text.startsWith("Exception to parse json data.\r\n"));
    }
    for (const auto& c : cases) {
        PropertyTemplate tpl;
        RecordingPrompt prompt;
        tpl.LoadText(Doc(c.doc), &prompt);
        if (c.boxTitle == nullptr) {
            EXPECT_TRUE(prompt.boxes.empty()) << c.doc;
        } else {
            ASSERT_EQ(prompt.boxes.size(), 1u) << c.doc;
            EXPECT_EQ(prompt.boxes[0].title, c.boxTitle);
            EXPECT_TRUE(prompt.boxes[0].text.startsWith(c.boxStart)) << prompt.boxes[0].text.toStdString();
            // The test expects icon 16 with the Exception title and 48 with the unsupported-id
            // warning.
            EXPECT_EQ(prompt.boxes[0].icon, std::string(c.boxTitle) == "Exception" ? 16 : 48);
        }
        // In the fifth case the first AllProperty element survives as one definition although the
        // second fails, and SupportProperty, which follows the failure, is never applied.
        EXPECT_EQ(tpl.SupportedIds(), c.supported) << c.doc;
        EXPECT_EQ(tpl.Definitions().size(), c.definitions) << c.doc;
    }
}

TEST(PropertyTemplate, DefaultsAndLayoutFlag) {
    PropertyTemplate tpl;
    RecordingPrompt prompt;
    tpl.LoadText(Doc(R"({"DefaultWavInfo" : [ {"Wave_Key" : "C3"},
        {"Wave_Key" : "A4", "Wave_LPitch" : "c4", "Wave_HPitch" : "B9"} ]})"),
                 &prompt);
    EXPECT_EQ(tpl.DefaultSampleNotes().key, 69);  // the last element counts
    // Lowercase "c4" leaves -1 while "B9" gives 131, so note names are read case-sensitively.
    EXPECT_EQ(tpl.DefaultSampleNotes().lowPitch, -1);
    EXPECT_EQ(tpl.DefaultSampleNotes().highPitch, 131);
    // The document has no StorePropertyWidth, so the flag is 0; the shipped text sets it to "1".
    EXPECT_EQ(tpl.StoreLayoutFlag(), 0);
    EXPECT_TRUE(tpl.SupportedIds().empty()) << "no SupportProperty: nothing supported";
}

TEST(PropertyTemplate, UnusableUnitFormatFallsBackWithAWarning) {
    PropertyTemplate tpl;
    RecordingPrompt prompt;
    tpl.LoadText(Doc(R"({"AllProperty" : [
        {"ID" : 1, "Name" : "Attack", "UnitType" : "Float", "UnitFormat" : "%s%s"},
        {"ID" : 9, "Name" : "CENT", "UnitType" : "Integer", "UnitFormat" : "%+4d%%"},
        {"ID" : 8, "Name" : "UNOTE", "UnitType" : "Pitch", "UnitFormat" : "%n"} ]})"),
                 &prompt);
    // All rejected formats are collected into one warning box, not one box per row.
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].icon, 48);
    EXPECT_TRUE(prompt.boxes[0].text.contains("Property 1 (Attack)"));
    EXPECT_TRUE(prompt.boxes[0].text.contains("Property 8 (UNOTE)"));
    // "%+4d%%" fits Integer, so id 9 is not named and keeps its format.
    EXPECT_FALSE(prompt.boxes[0].text.contains("Property 9"));
    // A rejected format is replaced by a default for its unit type: %.2f for Float and %s for
    // Pitch.
    EXPECT_EQ(tpl.Find(1)->unitFormat, "%.2f");
    EXPECT_EQ(tpl.Find(9)->unitFormat, "%+4d%%");
    EXPECT_EQ(tpl.Find(8)->unitFormat, "%s");
}

TEST(UnitFormat, WhatFitsWhichType) {
    // A Float format needs one f, e or g conversion; flags, width, precision and literal text are
    // allowed, but a second conversion, a length modifier, a * width, a huge precision, or only %%
    // is refused. Integer takes d or i, but not x or ld. Pitch and String take %s, and an unknown
    // type refuses even that.
    const struct {
        const char* format;
        const char* type;
        bool fits;
    } cases[] = {
        {"%.2f", "Float", true},     {"%-08.3e", "Float", true}, {"%g s", "Float", true},  {"%d", "Float", false},
        {"%s%s", "Float", false},    {"%f%f", "Float", false},   {"%Lf", "Float", false},  {"%*f", "Float", false},
        {"%.9999f", "Float", false}, {"abc", "Float", false},    {"%", "Float", false},    {"%%", "Float", false},
        {"%d", "Integer", true},     {"%5i%%", "Integer", true}, {"%x", "Integer", false}, {"%ld", "Integer", false},
        {"%s", "Pitch", true},       {"%s", "String", true},     {"%n", "Pitch", false},   {"%s", "Other", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UnitFormatFits(c.format, c.type), c.fits) << c.format << " " << c.type;
    EXPECT_EQ(FormatUnitValue("%.2f", "Float", 1.5), "1.50");
    // An unfitting Float format falls back to %.2f when formatting, so "%s%s" still prints 1.50.
    EXPECT_EQ(FormatUnitValue("%s%s", "Float", 1.5), "1.50");
    // Integer formatting truncates toward zero: -7.9 prints as -7.
    EXPECT_EQ(FormatUnitValue("%d", "Integer", -7.9), "-7");
    EXPECT_EQ(FormatUnitValue("%5i%%", "Integer", 42), "   42%");
    EXPECT_EQ(FormatUnitText("<%s>", "Pitch", "C4"), "<C4>");
    // With a format that does not fit, the text comes back unchanged.
    EXPECT_EQ(FormatUnitText("%d", "Pitch", "C4"), "C4");
}
