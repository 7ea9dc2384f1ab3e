/*
 * These tests cover the save path of the wave table. ValidateWaveTable sends one output-log line
 * at level 16 for each failure: each failing note, index, name or template value. When its second
 * argument is 1, it also reports each sample file missing from the search folders.
 * SaveWaveTableFile runs that check first and writes nothing on failure, then chooses the JSON or
 * IDT writer by extension. A name that would break the IDT quotes is refused both by the check and
 * by WriteIdtText. StoreExpandState copies expand flags from a tree into the table.
 */
#include "plugins/wavetable/WaveTableFile.h"
#include "plugins/wavetable/IdtWriter.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace wavetable;
using testing_support::TempDir;
using wavetable_test::MakeWave;
using wavetable_test::RecordingSink;

namespace {

// Each validation line must be on the output log at level 16. The texts keep their sending order,
// so whole reports can be compared.
std::vector<QString> Texts(const RecordingSink& sink) {
    std::vector<QString> texts;
    for (const auto& line : sink.lines) {
        EXPECT_EQ(line.message, UWM_OUTPUT_LOG);
        EXPECT_EQ(line.level, 16);
        texts.push_back(line.text);
    }
    return texts;
}

// One instrument with the samples, searched for in the folder.
WaveTableDb InstrumentTable(const TempDir& dir, int32_t index, std::vector<WaveEntry> samples) {
    // The temporary folder is the only search folder, so a file check looks there.
    WaveTableDb db;
    db.searchDirs << QString::fromStdString(dir.path().string());
    InstrumentEntry ins;
    ins.index = index;
    ins.samples = std::move(samples);
    db.instruments.push_back(ins);
    return db;
}

}  // namespace

// found.wav exists, but piano.wav and kick.wav do not.
TEST(WaveTableFile, ValidationReportsEveryFailure) {
    TempDir dir;
    testing_support::WriteFileText(dir.file("found.wav"), "x");
    WaveTableDb db = InstrumentTable(dir, 5, {MakeWave("piano", -1, 0, 0, 131), MakeWave("found", 60, 0, -1, -1)});
    DrumEntry drum;
    drum.index = 36;
    drum.samples = {MakeWave("kick", -1, 0, -1, -1)};
    db.drums.push_back(drum);

    RecordingSink sink;
    // With 0, only notes are checked. Instrument samples lacking a key or pitches are reported,
    // but the drum's kick, with every note unset, is not. Any failure returns 0.
    EXPECT_EQ(ValidateWaveTable(db, 0, nullptr, &sink), 0);
    EXPECT_EQ(Texts(sink), (std::vector<QString>{
                               "[MIDI Wave Table] [INS5][piano]: The key is empty.",
                               "[MIDI Wave Table] [INS5][found]: The LPITCH is empty.",
                               "[MIDI Wave Table] [INS5][found]: The HPITCH is empty.",
                           }));
    sink.lines.clear();
    // With 1, each sample is also looked up in the search folders. Its file line follows its note
    // lines, and instruments come before drums.
    EXPECT_EQ(ValidateWaveTable(db, 1, nullptr, &sink), 0);
    EXPECT_EQ(Texts(sink), (std::vector<QString>{
                               "[MIDI Wave Table] [INS5][piano]: The key is empty.",
                               "[MIDI Wave Table] [INS5][piano]: Can't find the file from search path.",
                               "[MIDI Wave Table] [INS5][found]: The LPITCH is empty.",
                               "[MIDI Wave Table] [INS5][found]: The HPITCH is empty.",
                               "[MIDI Wave Table] [DRUM36][kick]: Can't find the file from search path.",
                           }));
    // A note of 0 counts as set, and a -1 high pitch fails.
    EXPECT_TRUE(CheckWaveNotes(MakeWave("a", 0, 0, 0, 0)));
    EXPECT_FALSE(CheckWaveNotes(MakeWave("a", 0, 0, 0, -1)));
}

// An index the .idt text and the build can't hold is refused as every other value is: by the save,
// the way into text mode and the build alike (the reader would refuse it on the way back).
TEST(WaveTableFile, IndexesOutsideTheirRangeAreRefused) {
    // Each case builds a one-record table and checks that four results agree: the return, the
    // report line, the RecordsOutOfRange count and whether the JSON save leaves a file.
    TempDir dir;
    const struct {
        bool drum;
        int32_t index;
        const char* line;  // empty: passes
    } cases[] = {
        {false, 0, ""},
        {false, 127, ""},
        {false, 128, "[MIDI Wave Table] [INS128]: The index is outside 0 to 127."},
        {false, 4997, "[MIDI Wave Table] [INS4997]: The index is outside 0 to 127."},
        {false, -1, "[MIDI Wave Table] [INS-1]: The index is outside 0 to 127."},
        {true, 35, ""},
        {true, 81, ""},
        {true, 34, "[MIDI Wave Table] [DRUM34]: The index is outside 35 to 81."},
        {true, 90, "[MIDI Wave Table] [DRUM90]: The index is outside 35 to 81."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        WaveTableDb db;
        if (c.drum) {
            DrumEntry drum;
            drum.index = c.index;
            db.drums.push_back(drum);
        } else {
            InstrumentEntry ins;
            ins.index = c.index;
            ins.enabled = 0;  // a disabled record is kept in the table file and may be enabled again
            db.instruments.push_back(ins);
        }
        RecordingSink sink;
        const bool passes = *c.line == 0;
        EXPECT_EQ(ValidateWaveTable(db, 0, nullptr, &sink), passes ? 1 : 0);
        EXPECT_EQ(Texts(sink), passes ? std::vector<QString>{} : std::vector<QString>{QString::fromLatin1(c.line)});
        EXPECT_EQ(RecordsOutOfRange(db).size(), passes ? 0 : 1);
        const std::string target = dir.file("t.json");
        EXPECT_EQ(SaveWaveTableFile(wavetable_test::ShippedTemplate(), QString::fromStdString(target), db, nullptr),
                  passes ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(target), passes);
        // The file is removed so the next case starts without it.
        std::filesystem::remove(target);
    }
}

// With the template, the save holds every value a supported property shows to the grid's rules
// (a cent typed into the sample list is not checked there), and writes nothing when one fails.
TEST(WaveTableFile, SaveHoldsValuesToThePropertyRules) {
    TempDir dir;
    const PropertyTemplate tpl = wavetable_test::ShippedTemplate();
    WaveTableDb db = InstrumentTable(dir, 5, {MakeWave("piano", 60, 500, 0, 131)});
    // Envelope slot 0 is checked as Attack (second) against the range 0 to 255.
    db.instruments[0].envelope[0] = 300;
    DrumEntry drum;
    drum.index = 36;
    drum.samples = {MakeWave("kick", -1)};
    drum.samples[0].sampleRate = 5;
    db.drums.push_back(drum);
    db.settingValues = {7, 9, 0, 0};  // the IDT format (9) is no supported property

    RecordingSink sink;
    // With the template, each failing value is reported with its range. Middle C shows as C7, and
    // the 9 draws no line.
    EXPECT_EQ(ValidateWaveTable(db, 0, &tpl, &sink), 0);
    EXPECT_EQ(Texts(sink), (std::vector<QString>{
                               "[MIDI Wave Table] [INS5]: Attack (second) = 300.00: The value range is 0.00 ~ 255.00",
                               "[MIDI Wave Table] [INS5][piano]: CENT = 500: The value range is -99 ~ 99",
                               "[MIDI Wave Table] [DRUM36][kick]: SampleRate = 5: The value range is 10 ~ 96000",
                               "[MIDI Wave Table] [Global Setting]: Middle C = C7: Unexception value checking.",
                           }));
    // The sink is not cleared here, so later lines pile onto the earlier ones.
    EXPECT_EQ(ValidateWaveTable(db, 0, nullptr, &sink), 1) << "without a template only the notes and names";
    const std::string json = dir.file("t.json");
    EXPECT_EQ(SaveWaveTableFile(tpl, QString::fromStdString(json), db, &sink), 0);
    EXPECT_FALSE(std::filesystem::exists(json));

    // Moving each value to the end of its range, and middle C to 6, lets the save pass.
    db.instruments[0].envelope[0] = 255;
    db.instruments[0].samples[0].cent = -99;
    db.drums[0].samples[0].sampleRate = 96000;
    db.settingValues[kSettingMiddleC] = 6;
    EXPECT_EQ(SaveWaveTableFile(tpl, QString::fromStdString(json), db, &sink), 1);
}

// The save check names what the build will not find, and a file that differs only in letter case.
TEST(WaveTableFile, ValidationNamesAFileInAnotherLetterCase) {
    TempDir dir;
    // Only COUNT.WAV exists, and the sample is named count.
    testing_support::WriteFileText(dir.file("COUNT.WAV"), "x");
    const WaveTableDb db = InstrumentTable(dir, 2, {MakeWave("count", 60, 0, 0, 131)});
    RecordingSink sink;
    // The note check alone passes. The file search fails and names the file found in the other
    // letter case.
    EXPECT_EQ(ValidateWaveTable(db, 0, nullptr, &sink), 1);
    EXPECT_EQ(ValidateWaveTable(db, 1, nullptr, &sink), 0);
    EXPECT_EQ(Texts(sink), (std::vector<QString>{QString::fromStdString(
                               "[MIDI Wave Table] [INS2][count]: Can't find the file from search path (" +
                               dir.file("COUNT.WAV") + " differs in letter case).")}));
}

// What the save check says of a sample the build will not find, by what stands at its name: a
// link to a device or a FIFO is no sample and no letter-case slip; a real file in another case is.
TEST(WaveTableFile, SampleRefusalsSayWhatStandsAtTheName) {
    TempDir dir;
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;  // lays out what stands at <folder>/count.wav
        std::string refusal;                           // after "[INS2][count]: "
    } cases[] = {
        {"link to /dev/zero", [](const std::string& at) { std::filesystem::create_symlink("/dev/zero", at); },
         "Can't find the file from search path (%s is not a regular file)."},
        {"FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "Can't find the file from search path (%s is not a regular file)."},
        {"folder", [](const std::string& at) { std::filesystem::create_directory(at); },
         "Can't find the file from search path (%s is not a regular file)."},
        {"other letter case",
         [](const std::string& at) { testing_support::WriteFileText(at.substr(0, at.size() - 9) + "Count.wav", "x"); },
         "Can't find the file from search path (%S differs in letter case)."},
        {"nothing", [](const std::string&) {}, "Can't find the file from search path."},
    };
    // Each case gets its own folder, and only that folder is searched. For the letter-case case,
    // at.size() - 9 cuts off the nine characters of count.wav, so Count.wav is written beside
    // where count.wav would be.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file("case" + std::to_string(n++));
        std::filesystem::create_directory(folder);
        const std::string at = folder + "/count.wav";
        c.make(at);
        std::string refusal = c.refusal;
        // %s becomes the path of count.wav itself, and %S becomes the path of the Count.wav that
        // exists instead.
        if (const size_t mark = refusal.find("%s"); mark != std::string::npos) refusal.replace(mark, 2, at);
        if (const size_t mark = refusal.find("%S"); mark != std::string::npos)
            refusal.replace(mark, 2, folder + "/Count.wav");
        WaveTableDb db = InstrumentTable(dir, 2, {MakeWave("count", 60, 0, 0, 131)});
        db.searchDirs = {QString::fromStdString(folder)};
        RecordingSink sink;
        // Each case fails the file search with exactly one line.
        EXPECT_EQ(ValidateWaveTable(db, 1, nullptr, &sink), 0);
        EXPECT_EQ(Texts(sink),
                  (std::vector<QString>{QString::fromStdString("[MIDI Wave Table] [INS2][count]: " + refusal)}));
    }
}

// A name the .idt text cannot hold between its quotes is refused before anything is written, and
// the report shows it escaped on one line.
TEST(WaveTableFile, NamesTheIdtTextCannotHoldAreRefused) {
    const PropertyTemplate tpl = wavetable_test::ShippedTemplate();
    // forged closes the quote, adds a UNOTE tag and a DRUM40 record across CR LF and a tab, then
    // reopens a quote. The other names carry a tab, BEL or DEL.
    const char* const forged = "x\" <UNOTE=C4>\r\nDRUM40:\r\n\tDEFDRUM \"y";
    for (const bool drum : {false, true}) {
        for (const char* name : {forged, "tab\there", "bell\x07", "del\x7f"}) {
            TempDir dir;
            WaveTableDb db;
            if (drum) {
                DrumEntry entry;
                entry.index = 36;
                entry.samples = {MakeWave(name, -1, 0, -1, -1)};
                db.drums.push_back(entry);
            } else {
                InstrumentEntry entry;
                entry.index = 5;
                entry.samples = {MakeWave(name, 60, 0, 0, 131)};
                db.instruments.push_back(entry);
            }
            EXPECT_FALSE(IdtCanHoldName(name)) << name;
            RecordingSink sink;
            // Both the JSON and the IDT saves refuse, because the check runs before either writer.
            for (const char* file : {"t.idt", "t.json"}) {
                EXPECT_EQ(SaveWaveTableFile(tpl, QString::fromStdString(dir.file(file)), db, &sink), 0) << name;
                EXPECT_FALSE(std::filesystem::exists(dir.file(file)));
            }
            // The writer refuses on its own too.
            EXPECT_EQ(WriteIdtText(tpl, CParseIDTFile{}, QString::fromStdString(dir.file("w.idt")), db), 0);
            EXPECT_FALSE(std::filesystem::exists(dir.file("w.idt")));
            ASSERT_FALSE(sink.lines.empty());
            EXPECT_TRUE(
                sink.lines[0].text.startsWith(drum ? "[MIDI Wave Table] [DRUM36][" : "[MIDI Wave Table] [INS5]["));
            EXPECT_TRUE(
                sink.lines[0].text.endsWith("]: The sample name holds a double quote or a control character, "
                                            "which the IDT text can't hold."));
            // The report line holds no raw CR, LF or BEL.
            EXPECT_FALSE(sink.lines[0].text.contains(u'\n') || sink.lines[0].text.contains(u'\r') ||
                         sink.lines[0].text.contains(QChar(7)));
        }
    }
    // CR and LF appear as backslash-r and backslash-n, while the tab stays as it is.
    const QString expected =
        QStringLiteral("[MIDI Wave Table] [INS5][x\" <UNOTE=C4>\\r\\nDRUM40:\\r\\n\tDEFDRUM \"y]: ");
    RecordingSink sink;
    WaveTableDb db;
    InstrumentEntry entry;
    entry.index = 5;
    entry.samples = {MakeWave(forged, 60, 0, 0, 131)};
    db.instruments.push_back(entry);
    // Even without a template, the check refuses the name with one line.
    ValidateWaveTable(db, 0, nullptr, &sink);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_TRUE(sink.lines[0].text.startsWith(expected)) << sink.lines[0].text.toStdString();
    // Names the grammar holds pass: blanks, semicolons, angle brackets, other scripts.
    for (const char* name : {"grand piano", "a;b", "<x>", "\xC3\xA9t\xC3\xA9"})
        EXPECT_TRUE(IdtCanHoldName(QString::fromUtf8(name))) << name;
}

// The sample has no key, so the first save must fail. The later saves append to the same sink.
TEST(WaveTableFile, SaveChecksFirstAndDispatchesByExtension) {
    TempDir dir;
    const PropertyTemplate tpl = wavetable_test::ShippedTemplate();
    WaveTableDb db;
    InstrumentEntry ins;
    ins.index = 5;
    ins.samples = {MakeWave("piano", -1, 0, 0, 131)};
    db.instruments.push_back(ins);

    RecordingSink sink;
    const std::string json = dir.file("t.json");
    EXPECT_EQ(SaveWaveTableFile(tpl, QString::fromStdString(json), db, &sink), 0);
    EXPECT_FALSE(std::filesystem::exists(json)) << "a failed check writes nothing";
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].text, "[MIDI Wave Table] [INS5][piano]: The key is empty.");

    db.instruments[0].samples[0].key = 60;
    // Once the key is set, the same path gets a file starting with {.
    EXPECT_EQ(SaveWaveTableFile(tpl, QString::fromStdString(json), db, &sink), 1);
    EXPECT_EQ(testing_support::ReadFileText(json).substr(0, 1), "{");

    // An upper-case .IDT still selects the IDT writer, whose output starts with ;=. A file the
    // owner may only read is still replaced.
    const std::string idt = dir.file("T.IDT");
    testing_support::WriteFileText(idt, "old");
    ::chmod(idt.c_str(), 0444);
    EXPECT_EQ(SaveWaveTableFile(tpl, QString::fromStdString(idt), db, &sink), 1);
    EXPECT_EQ(testing_support::ReadFileText(idt).substr(0, 2), ";=");
    struct stat info {};
    ASSERT_EQ(::stat(idt.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u) << "the owner's write permission restored";

    // Any other extension is refused, and nothing is written.
    EXPECT_EQ(SaveWaveTableFile(tpl, QString::fromStdString(dir.file("t.txt")), db, &sink), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.txt")));
}

namespace {

// Handles 1 and 2 serve as the two group items. A handle with no entry in the map reads as
// collapsed.
class WaveTableFileFakeTree : public TreeExpandState {
public:
    TreeHandle InstrumentsItem() const override { return 1; }
    TreeHandle DrumsItem() const override { return 2; }
    bool IsExpanded(TreeHandle item) const override { return expanded.count(item) != 0 && expanded.at(item); }
    std::map<TreeHandle, bool> expanded;
};

}  // namespace

// Each group flag is taken from its group item, and each record's flag from its treeItem handle.
// Handle 1 is collapsed, 2 is expanded, and 10 and 20 are collapsed.
TEST(WaveTableFile, StoreExpandStateReadsTheTree) {
    WaveTableDb db;
    db.instruments.resize(2);
    db.instruments[0].treeItem = 10;
    db.instruments[1].expanded = 0;  // no tree item: kept
    db.drums.resize(1);
    db.drums[0].treeItem = 20;
    WaveTableFileFakeTree tree;
    tree.expanded = {{1, false}, {2, true}, {10, false}, {20, false}};
    StoreExpandState(&db, tree);
    // These results come from handle 1 collapsed, handle 2 expanded, and record handles 10 and 20
    // both collapsed.
    EXPECT_EQ(db.instrumentsExpanded, 0);
    EXPECT_EQ(db.drumsExpanded, 1);
    EXPECT_EQ(db.instruments[0].expanded, 0);
    EXPECT_EQ(db.instruments[1].expanded, 0);
    EXPECT_EQ(db.drums[0].expanded, 0);
}
