/*
 * Tests the value layer over a loaded template. It covers parsing a numeric range, validating text
 * a user types, checking values already held, building the view of one property, and storing or
 * reading values through a selection of an instrument, a drum or neither. Most tests use
 * ShippedTemplate, so ranges and formats come from the built-in rows; for example, Attack is
 * 0..255 printed with %.2f. The validating and checking calls return a bool and also write an
 * output text and an error message. The tests seed both outputs with "stale" to prove every call
 * overwrites them, clearing them where nothing applies.
 */
#include "plugins/wavetable/PropertyValues.h"

#include "WaveTableTestDoubles.h"

#include <gtest/gtest.h>

using namespace wavetable;
using wavetable_test::ShippedTemplate;

TEST(PropertyValues, ParseRange) {
    // The cases show that ParseRange accepts a comma or a tilde between two numbers, trims
    // surrounding spaces and takes decimals; empty text, a single number, words or three parts
    // fail.
    const struct {
        const char* text;
        bool ok;
        double min, max;
    } cases[] = {
        {"0,255", true, 0, 255},       {" -99~99 ", true, -99, 99}, {"0.5,1.5", true, 0.5, 1.5},
        {"10,96000", true, 10, 96000}, {"", false, 0, 0},           {"5", false, 0, 0},
        {"LP8,uLaw", false, 0, 0},     {"1,2,3", false, 0, 0},
    };
    for (const auto& c : cases) {
        // The outputs are checked only on success, so what a failed parse leaves in them is not
        // pinned.
        double min = -1, max = -1;
        EXPECT_EQ(ParseRange(c.text, &min, &max), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(min, c.min) << c.text;
            EXPECT_EQ(max, c.max) << c.text;
        }
    }
}

TEST(PropertyValues, ValidationTable) {
    const PropertyTemplate tpl = ShippedTemplate();
    // Numeric rows normalise through their unit format, so Attack 1.5 becomes 1.50. Partial
    // numbers such as 1x, a comma decimal, nan and inf get the range message, while empty text and
    // an eleven-digit number get their own messages. Pitch, Middle C and String rows match their
    // options exactly, case included, and yield no normalised text. Ids outside 1..16 name the id
    // in the error.
    const struct {
        int32_t id;
        const char* text;
        bool ok;
        const char* normalised;
        const char* error;
    } cases[] = {
        {kPropAttack, "300", false, "", "The value range is 0.00 ~ 255.00"},
        {kPropAttack, "1.5", true, "1.50", ""},
        {kPropAttack, "255", true, "255.00", ""},
        {kPropAttack, "-0.01", false, "", "The value range is 0.00 ~ 255.00"},
        {kPropAttack, "abc", false, "", "The value range is 0.00 ~ 255.00"},
        {kPropAttack, "1x", false, "", "The value range is 0.00 ~ 255.00"},
        {kPropAttack, "1,5", false, "", "The value range is 0.00 ~ 255.00"},
        {kPropAttack, "nan", false, "", "The value range is 0.00 ~ 255.00"},
        {kPropAttack, "inf", false, "", "The value range is 0.00 ~ 255.00"},
        {kPropAttack, "", false, "", "The value string is empty."},
        {kPropSustain, "0.8", true, "0.80", ""},
        {kPropCent, "12345678901", false, "", "The value string is too bigger."},
        {kPropCent, "-99", true, "-99", ""},
        {kPropCent, "100", false, "", "The value range is -99 ~ 99"},
        {kPropCent, "abc", false, "", "The value range is -99 ~ 99"},
        {kPropSampleRate, "22050", true, "22050", ""},
        {kPropSampleRate, "9", false, "", "The value range is 10 ~ 96000"},
        {kPropKey, "C4", true, "", ""},
        {kPropKey, "c4", false, "", "Unexception value checking."},
        {kPropLowPitch, "B9", true, "", ""},
        {kPropMiddleC, "C6", true, "", ""},
        {kPropMiddleC, "C7", false, "", "Unexception value checking."},
        {kPropIdtFormat, "LP8", true, "", ""},
        {kPropIdtFormat, "uLaw", true, "", ""},
        {kPropIdtFormat, "ulaw", false, "", "Unexception value checking."},
        {kPropDefaultWaveTable, "Large", true, "", ""},
        {0, "1", false, "", "Unknown property type id(0)."},
        {17, "1", false, "", "Unknown property type id(17)."},
    };
    for (const auto& c : cases) {
        // A call that leaves either output untouched keeps "stale" and fails against the expected
        // text.
        QString normalised = "stale", error = "stale";
        EXPECT_EQ(ValidatePropertyValue(tpl, c.text, &normalised, &error, c.id), c.ok) << c.id << " " << c.text;
        EXPECT_EQ(normalised.toStdString(), c.normalised) << c.id << " " << c.text;
        EXPECT_EQ(error.toStdString(), c.error) << c.id << " " << c.text;
    }
}

// A value the table already holds meets the same rules, shown as its row shows it.
TEST(PropertyValues, HeldValuesMeetTheGridsRules) {
    const PropertyTemplate tpl = ShippedTemplate();
    // The shown text is what the row would display even when the check fails, so 255.01 shows as
    // 255.01. For Pitch rows, 60 shows as C4, while 132 is past the key range and shows as the
    // bare number; -1 shows nothing and is reported as empty. Middle C 7 shows C7 but fails.
    // String rows index their options: 2 is Middle, and 4 is past the four options. Unknown id 17
    // passes with nothing shown.
    const struct {
        int32_t id;
        double value;
        bool ok;
        const char* shown;
        const char* error;
    } cases[] = {
        {kPropAttack, 255, true, "255.00", ""},
        {kPropAttack, 255.01, false, "255.01", "The value range is 0.00 ~ 255.00"},
        {kPropSustain, 0.75f, true, "0.75", ""},
        {kPropVibratoRate, -0.5, false, "-0.50", "The value range is 0.00 ~ 10.00"},
        {kPropCent, 500, false, "500", "The value range is -99 ~ 99"},
        {kPropCent, -99, true, "-99", ""},
        {kPropSampleRate, 5, false, "5", "The value range is 10 ~ 96000"},
        {kPropKey, 60, true, "C4", ""},
        {kPropKey, 132, false, "132", "Unexception value checking."},
        {kPropKey, -1, false, "", "The value string is empty."},
        {kPropMiddleC, 6, true, "C6", ""},
        {kPropMiddleC, 7, false, "C7", "Unexception value checking."},
        {kPropDefaultWaveTable, 2, true, "Middle", ""},
        {kPropDefaultWaveTable, 4, false, "4", "Unexception value checking."},
        {17, 1e9, true, "", ""},
    };
    for (const auto& c : cases) {
        // Seeded with "stale" for the same reason as in the validation test.
        QString shown = "stale", error = "stale";
        EXPECT_EQ(CheckHeldValue(tpl, c.id, c.value, &shown, &error), c.ok) << c.id << " " << c.value;
        EXPECT_EQ(shown.toStdString(), c.shown) << c.id << " " << c.value;
        EXPECT_EQ(error.toStdString(), c.error) << c.id << " " << c.value;
    }
}

TEST(PropertyValues, MissingRangeOrUnknownType) {
    PropertyTemplate tpl;
    // A hand-written template: row 1 is an Edit Float with no UnitRange, row 2 is a Float shown as
    // Combobox, and row 3 has a unit type the checker does not know.
    tpl.LoadText(R"({"AllProperty" : [
        {"ID" : 1, "UnitType" : "Float", "UnitFormat" : "%.1f", "ControlMode" : "Edit"},
        {"ID" : 2, "UnitType" : "Float", "UnitFormat" : "%.1f", "UnitRange" : "0,1", "ControlMode" : "Combobox"},
        {"ID" : 3, "UnitType" : "Colour", "UnitRange" : "0,1"} ]})",
                 nullptr);
    QString normalised, error;
    EXPECT_FALSE(ValidatePropertyValue(tpl, "0.5", &normalised, &error, 1));
    // An Edit number without a range cannot be bounded, so it gets its own message.
    EXPECT_EQ(error, "Not exist value range limit.");
    EXPECT_FALSE(ValidatePropertyValue(tpl, "0.5", &normalised, &error, 2));
    // Both a Float row in Combobox mode and an unknown unit type end in the generic message.
    EXPECT_EQ(error, "Unexception value checking.");
    EXPECT_FALSE(ValidatePropertyValue(tpl, "0.5", &normalised, &error, 3));
    EXPECT_EQ(error, "Unexception value checking.");
}

TEST(PropertyValues, SetupShowsTheStoredValue) {
    const PropertyTemplate tpl = ShippedTemplate();
    // An Edit row's view holds the value formatted by its unit format, is editable, has no
    // options, and carries the row's id and explanation.
    PropertyView view = SetupPropertyValue(0.1, *tpl.Find(kPropAttack));
    EXPECT_EQ(view.text, "0.10");
    EXPECT_TRUE(view.editable);
    EXPECT_TRUE(view.options.isEmpty());
    EXPECT_EQ(view.id, kPropAttack);
    EXPECT_TRUE(view.description.startsWith("The time taken for initial run-up"));

    view = SetupPropertyValue(22050.7, *tpl.Find(kPropSampleRate));
    // Integer formatting truncates, so 22050.7 shows as 22050.
    EXPECT_EQ(view.text, "22050");

    view = SetupPropertyValue(60, *tpl.Find(kPropKey));
    EXPECT_EQ(view.text, "C4");
    // The Key row offers 132 notes as options and is not editable; -1 shows as empty text.
    EXPECT_EQ(view.options.size(), 132);
    EXPECT_FALSE(view.editable);
    EXPECT_EQ(SetupPropertyValue(-1, *tpl.Find(kPropKey)).text, "");

    view = SetupPropertyValue(5, *tpl.Find(kPropMiddleC));
    EXPECT_EQ(view.text, "C5");
    // Middle C offers C3..C6, so 7 shows as empty here, although CheckHeldValue shows it as C7.
    EXPECT_EQ(view.options, (QStringList{"C3", "C4", "C5", "C6"}));
    EXPECT_EQ(SetupPropertyValue(7, *tpl.Find(kPropMiddleC)).text, "");

    EXPECT_EQ(SetupPropertyValue(2, *tpl.Find(kPropDefaultWaveTable)).text, "Middle");
    // 4 is past the last of the four options, so the text is empty.
    EXPECT_EQ(SetupPropertyValue(4, *tpl.Find(kPropDefaultWaveTable)).text, "");
}

TEST(PropertyValues, StoreAndReadBackThroughTheSelection) {
    const PropertyTemplate tpl = ShippedTemplate();
    WaveTableDb db;
    InstrumentEntry ins;
    ins.index = 0;
    WaveEntry sample;
    sample.title = "piano";
    ins.samples.push_back(sample);
    db.instruments.push_back(ins);
    DrumEntry drum;
    drum.index = 36;
    sample.title = "kick";
    drum.samples.push_back(sample);
    db.drums.push_back(drum);

    // PropertySelection holds an instrument pointer and a drum pointer. Envelope and vibrato
    // values go to the selected entry's arrays, while per-sample values also need the sample
    // title.
    const PropertySelection onInstrument{&db.instruments[0], nullptr};
    InstrumentEntry& i0 = db.instruments[0];
    EXPECT_TRUE(StorePropertyValue(tpl, &db, onInstrument, kPropAttack, "", "1.5"));
    // Attack lands in envelope[0], Release in envelope[3] and vibrato rate in vibrato[2], as the
    // assertions pin.
    EXPECT_EQ(i0.envelope[0], 1.5);
    EXPECT_TRUE(StorePropertyValue(tpl, &db, onInstrument, kPropVibratoRate, "", "5"));
    EXPECT_EQ(i0.vibrato[2], 5.0);
    EXPECT_TRUE(StorePropertyValue(tpl, &db, onInstrument, kPropKey, "piano", "C5"));
    // C5 is stored as note number 72, one octave above C4's 60.
    EXPECT_EQ(i0.samples[0].key, 72);
    EXPECT_TRUE(StorePropertyValue(tpl, &db, onInstrument, kPropCent, "piano", "-12"));
    EXPECT_EQ(i0.samples[0].cent, -12);
    EXPECT_FALSE(StorePropertyValue(tpl, &db, onInstrument, kPropCent, "Piano", "3")) << "titles compare exactly";
    EXPECT_FALSE(StorePropertyValue(tpl, &db, onInstrument, kPropAttack, "", "abc"));
    EXPECT_EQ(i0.envelope[0], 1.5) << "a text that is no number is never stored";

    QString text;
    EXPECT_TRUE(GetStoredPropertyValue(tpl, onInstrument, kPropAttack, "", &text));
    EXPECT_EQ(text, "1.50");
    EXPECT_TRUE(GetStoredPropertyValue(tpl, onInstrument, kPropKey, "piano", &text));
    EXPECT_EQ(text, "C5");
    EXPECT_TRUE(GetStoredPropertyValue(tpl, onInstrument, kPropCent, "piano", &text));
    EXPECT_EQ(text, "-12");
    // A low pitch that was never set reads back as empty text, yet the call succeeds.
    EXPECT_TRUE(GetStoredPropertyValue(tpl, onInstrument, kPropLowPitch, "piano", &text));
    EXPECT_EQ(text, "");
    // Sample rate is refused for an instrument's sample, while the drum selection below accepts
    // it.
    EXPECT_FALSE(GetStoredPropertyValue(tpl, onInstrument, kPropSampleRate, "piano", &text));

    const PropertySelection onDrum{nullptr, &db.drums[0]};
    EXPECT_TRUE(StorePropertyValue(tpl, &db, onDrum, kPropRelease, "", "0.25"));
    EXPECT_EQ(db.drums[0].envelope[3], 0.25);
    EXPECT_TRUE(StorePropertyValue(tpl, &db, onDrum, kPropSampleRate, "kick", "22050"));
    EXPECT_EQ(db.drums[0].samples[0].sampleRate, 22050);
    // Vibrato properties are refused on a drum selection.
    EXPECT_FALSE(StorePropertyValue(tpl, &db, onDrum, kPropVibratoDelay, "", "0.5"));
    EXPECT_TRUE(GetStoredPropertyValue(tpl, onDrum, kPropSampleRate, "kick", &text));
    EXPECT_EQ(text, "22050");

    // A default selection has neither an instrument nor a drum, and its values go to
    // db.settingValues.
    const PropertySelection global;
    EXPECT_TRUE(StorePropertyValue(tpl, &db, global, kPropMiddleC, "", "C6"));
    // Middle C is stored as its octave number, 6 for C6.
    EXPECT_EQ(db.settingValues[kSettingMiddleC], 6.0);
    EXPECT_FALSE(StorePropertyValue(tpl, &db, global, kPropMiddleC, "", "C7"));
    EXPECT_EQ(db.settingValues[kSettingMiddleC], 6.0) << "a Middle C outside C3..C6 is never stored";
    EXPECT_TRUE(StorePropertyValue(tpl, &db, global, kPropIdtFormat, "", "uLaw"));
    // IDT Format stores the option index: uLaw, second in "LP8,uLaw", becomes 1.
    EXPECT_EQ(db.settingValues[kSettingIdtFormat], 1.0);
    EXPECT_FALSE(StorePropertyValue(tpl, &db, global, kPropDefaultWaveTable, "", "Huge"));
    EXPECT_FALSE(StorePropertyValue(tpl, &db, global, kPropAttack, "", "1"));
    // Global settings can be stored, but GetStoredPropertyValue refuses them for this selection.
    EXPECT_FALSE(GetStoredPropertyValue(tpl, global, kPropMiddleC, "", &text));
}
