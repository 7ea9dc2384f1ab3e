/*
 * Checks the wave table comparison and the modified flag built on it. CompareWaveTables takes the
 * saved and current tables. It returns 1 with a text naming the first difference it finds, or 0
 * with the text emptied. ChangeTracker.IsModified uses that result, or an undo double's answer
 * when one is passed, and writes one debug line per call stating the flag. Once the flag is set it
 * holds until SetFlag clears it, even after the tables become equal again.
 */
#include "plugins/wavetable/ChangeDetection.h"

#include "WaveTableTestDoubles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wavetable;
using wavetable_test::FixedUndo;
using wavetable_test::RecordingSink;

namespace {

// Gives each sample the ".wav" extension and the full pitch range 0 to 131, so only title and key
// vary between samples.
WaveEntry Wave(const char* title, int32_t key) {
    WaveEntry wave;
    wave.title = title;
    wave.extension = ".wav";
    wave.key = key;
    wave.lowPitch = 0;
    wave.highPitch = 131;
    return wave;
}

// Two search directories, instrument 0 with samples keyed 60 and 72, and drum 36 with one sample
// keyed -1 at 22050. The expected texts below name these positions, so changing this table shifts
// them.
WaveTableDb Sample() {
    WaveTableDb db;
    db.searchDirs << "/snd/a"
                  << "/snd/b";
    InstrumentEntry ins;
    ins.index = 0;
    ins.envelope = {0.1, 0.2, 0.8, 0.5};
    ins.vibrato = {0.1, 0.5, 5};
    ins.samples = {Wave("piano", 60), Wave("piano_hi", 72)};
    db.instruments.push_back(ins);
    DrumEntry drum;
    drum.index = 36;
    drum.samples = {Wave("kick", -1)};
    drum.samples[0].sampleRate = 22050;
    db.drums.push_back(drum);
    return db;
}

}  // namespace

// Each lambda changes one field of a copy, and the expected string is the exact text
// CompareWaveTables must write for it. The wave-count case drops instrument 0's second sample, and
// the text names the count rather than the missing wave.
TEST(CompareWaveTables, FirstDifferenceOfEachStep) {
    const struct {
        const char* what;
        std::function<void(WaveTableDb&)> change;
    } cases[] = {
        {"Instruments count are not the same", [](WaveTableDb& d) { d.instruments.emplace_back(); }},
        {"Drums count are not the same", [](WaveTableDb& d) { d.drums.clear(); }},
        {"Search directory count are not the same", [](WaveTableDb& d) { d.searchDirs << "/c"; }},
        {"Global setting MIDDLE C value are not the same", [](WaveTableDb& d) { d.settingValues[0] = 5; }},
        {"Global setting IDT format are not the same", [](WaveTableDb& d) { d.settingValues[1] = 1; }},
        {"Global setting enable enforce generate wave table are not the same",
         [](WaveTableDb& d) { d.settingValues[2] = 1; }},
        {"Global setting default wave table setting are not the same", [](WaveTableDb& d) { d.settingValues[3] = 2; }},
        {"Search directory index 1 are not the same", [](WaveTableDb& d) { d.searchDirs[1] = "/snd/B"; }},
        {"Instrument [0] index value are not the same", [](WaveTableDb& d) { d.instruments[0].index = 1; }},
        {"Instrument [0] enable value are not the same", [](WaveTableDb& d) { d.instruments[0].enabled = 0; }},
        {"Instrument [0] wave count are not the same", [](WaveTableDb& d) { d.instruments[0].samples.pop_back(); }},
        {"Instrument [0] volume envelop attack are not the same",
         [](WaveTableDb& d) { d.instruments[0].envelope[0] = 0.11; }},
        {"Instrument [0] volume envelop decay are not the same",
         [](WaveTableDb& d) { d.instruments[0].envelope[1] = 0; }},
        {"Instrument [0] volume envelop sustain are not the same",
         [](WaveTableDb& d) { d.instruments[0].envelope[2] = 0; }},
        {"Instrument [0] volume envelop release are not the same",
         [](WaveTableDb& d) { d.instruments[0].envelope[3] = 0; }},
        {"Instrument [0] vibrator delay are not the same", [](WaveTableDb& d) { d.instruments[0].vibrato[0] = 0; }},
        {"Instrument [0] vibrator depth are not the same", [](WaveTableDb& d) { d.instruments[0].vibrato[1] = 0; }},
        {"Instrument [0] vibrator frequency are not the same", [](WaveTableDb& d) { d.instruments[0].vibrato[2] = 0; }},
        {"Instrument [0] Wave [1] file name are not the same",
         [](WaveTableDb& d) { d.instruments[0].samples[1].title = "Piano_hi"; }},
        {"Instrument [0] Wave [1] key are not the same", [](WaveTableDb& d) { d.instruments[0].samples[1].key = 71; }},
        {"Instrument [0] Wave [0] cent are not the same", [](WaveTableDb& d) { d.instruments[0].samples[0].cent = 3; }},
        {"Instrument [0] Wave [0] LPITCH are not the same",
         [](WaveTableDb& d) { d.instruments[0].samples[0].lowPitch = 1; }},
        {"Instrument [0] Wave [0] HPITCH are not the same",
         [](WaveTableDb& d) { d.instruments[0].samples[0].highPitch = 1; }},
        {"Instrument [0] Wave [0] sample rate are not the same",
         [](WaveTableDb& d) { d.instruments[0].samples[0].sampleRate = 8000; }},
        {"Instrument [0] Wave [0] extension are not the same",
         [](WaveTableDb& d) { d.instruments[0].samples[0].extension = ".wax"; }},
        {"Drum [0] index value are not the same", [](WaveTableDb& d) { d.drums[0].index = 35; }},
        {"Drum [0] enable value are not the same", [](WaveTableDb& d) { d.drums[0].enabled = 0; }},
        {"Drum [0] wave count are not the same",
         [](WaveTableDb& d) { d.drums[0].samples.push_back(Wave("snare", -1)); }},
        {"Drum [0] volume envelop release are not the same", [](WaveTableDb& d) { d.drums[0].envelope[3] = 1; }},
        {"Drum [0] Wave [0] file name are not the same", [](WaveTableDb& d) { d.drums[0].samples[0].title = "KICK"; }},
        {"Drum [0] Wave [0] sample rate are not the same",
         [](WaveTableDb& d) { d.drums[0].samples[0].sampleRate = 11025; }},
        {"Drum [0] Wave [0] extension are not the same",
         [](WaveTableDb& d) { d.drums[0].samples[0].extension = ".wax"; }},
    };
    const WaveTableDb saved = Sample();
    for (const auto& c : cases) {
        WaveTableDb current = saved;
        c.change(current);
        // Starting from a non-empty text shows that the comparison overwrites it rather than
        // appending.
        QString text = "stale";
        EXPECT_EQ(CompareWaveTables(saved, current, &text), 1) << c.what;
        EXPECT_EQ(text.toStdString(), c.what);
    }
}

// Differences CompareWaveTables ignores: tree item handles, the reader tag, the expanded flags, a
// drum sample's key, and one trailing separator on a search directory. Such changes leave the
// table unmodified.
TEST(CompareWaveTables, WhatDoesNotCount) {
    const WaveTableDb saved = Sample();
    WaveTableDb current = saved;
    current.instruments[0].treeItem = 42;
    current.instruments[0].samples[0].treeItem = 43;
    current.instruments[0].readerTag = 9;
    current.instruments[0].expanded = 0;
    current.instrumentsExpanded = 0;
    current.drums[0].samples[0].key = 60;  // a drum sample's notes are not edited
    current.searchDirs[0] = "/snd/a/";     // one trailing separator
    QString text = "stale";
    EXPECT_EQ(CompareWaveTables(saved, current, &text), 0);
    // On equality the earlier "stale" text is cleared, not kept.
    EXPECT_TRUE(text.isEmpty());
}

TEST(ChangeTracker, FlagIsStickyUntilCleared) {
    const WaveTableDb saved = Sample();
    WaveTableDb current = saved;
    RecordingSink sink;
    ChangeTracker tracker;
    // A null undo object means the tables decide. Each call logs one line with message
    // UWM_DEBUG_LOG at level 64.
    EXPECT_EQ(tracker.IsModified(saved, current, nullptr, &sink), 0);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].message, UWM_DEBUG_LOG);
    EXPECT_EQ(sink.lines[0].level, 64);
    EXPECT_EQ(sink.lines[0].text, "[MIDI Wave Table] Modified flag is 0");

    current.instruments[0].envelope[0] = 9;
    sink.lines.clear();
    // When the flag comes from a difference, the difference's text is appended in parentheses.
    EXPECT_EQ(tracker.IsModified(saved, current, nullptr, &sink), 1);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].text,
              "[MIDI Wave Table] Modified flag is 1 (Instrument [0] volume envelop attack are not the same)");

    current.instruments[0].envelope[0] = saved.instruments[0].envelope[0];  // set back
    sink.lines.clear();
    // The tables are equal again, yet the flag stays 1. The line has no parenthesized reason
    // because no difference is found this time.
    EXPECT_EQ(tracker.IsModified(saved, current, nullptr, &sink), 1);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].text, "[MIDI Wave Table] Modified flag is 1");

    tracker.SetFlag(0);  // an apply
    // After SetFlag(0) the equal tables give 0 again, so only an explicit clear resets the flag.
    EXPECT_EQ(tracker.IsModified(saved, current, nullptr, &sink), 0);
}

// With an undo object the identical tables do not decide; the editor's answer does. A clean editor
// gives 0.
TEST(ChangeTracker, TextModeAsksTheEditor) {
    const WaveTableDb saved = Sample();
    RecordingSink sink;
    ChangeTracker tracker;
    const FixedUndo clean(false);
    EXPECT_EQ(tracker.IsModified(saved, saved, &clean, &sink), 0);

    const FixedUndo edited(true);
    sink.lines.clear();
    EXPECT_EQ(tracker.IsModified(saved, saved, &edited, &sink), 1);
    // An edited editor gives 1 and adds a "Text editor is changed." line before the flag line,
    // both sent as debug messages.
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].text, "[MIDI Wave Table] Text editor is changed.");
    EXPECT_EQ(sink.lines[0].message, UWM_DEBUG_LOG);
    EXPECT_EQ(sink.lines[1].text, "[MIDI Wave Table] Modified flag is 1");
}
