/*
 * Tests the wave table's JSON reading and writing. ReadWaveTableJsonText parses bytes into a
 * WaveTableDb and reports problems through a Prompt, and ReadWaveTableJson does the same from a
 * path. WriteWaveTableJson and WaveTableJsonText produce the file's text. FullTable sets every
 * stored member to a value the reader would not supply by itself, so `==` can prove two things:
 * that a failed read left the table untouched, and that a write followed by a read loses nothing.
 * RecordingPrompt keeps each message box, so the tests check how many boxes were shown and each
 * one's title, icon and text.
 */
#include "plugins/wavetable/DualPath.h"
#include "plugins/wavetable/WaveTableFile.h"
#include "plugins/wavetable/WaveTableJson.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace wavetable;
using testing_support::TempDir;
using wavetable_test::RecordingPrompt;

namespace {

// A table that fills every member the file holds.
WaveTableDb FullTable(const QString& dir) {
    // The two flags are set to 0 where the reader's default is 1, so a reader or writer that
    // dropped them would not give back an equal table.
    WaveTableDb db;
    db.instrumentsExpanded = 0;
    db.settingValues = {6, 1, 1, 2};
    db.searchDirs << dir;
    InstrumentEntry ins;
    ins.index = 5;
    ins.enabled = 0;
    ins.envelope = {0.1, 0.2, 0.8, 0.5};
    ins.vibrato = {0.1, 0.5, 5};
    WaveEntry wave;
    wave.title = QString::fromUtf8("piano_\xF0\x9F\x8E\xB9");  // a character outside the 16-bit plane
    wave.extension = ".wav";
    wave.key = 60;
    wave.cent = -12;
    wave.lowPitch = 0;
    wave.highPitch = 131;
    ins.samples = {wave};
    db.instruments.push_back(ins);
    DrumEntry drum;
    drum.index = 36;
    drum.expanded = 0;
    drum.envelope = {0, 0.25, 0, 0};
    // The same WaveEntry is reused for the drum's sample. The instrument already holds its own
    // copy, so every field the drum needs is set again here.
    wave.title = "kick";
    wave.extension = ".wax";
    // -1 marks the notes as not set, as a drum sample has them.
    wave.key = wave.lowPitch = wave.highPitch = -1;
    wave.cent = 0;
    // This differs from the default of 10 seen in MemberCases, so only a round trip that carries
    // the rate gives an equal table. The instrument's wave was copied before this line, so it
    // keeps 10, as DocumentLayout shows.
    wave.sampleRate = 22050;
    drum.samples = {wave};
    db.drums.push_back(drum);
    return db;
}

// The base folder resolves relative search paths, and "t.json" is the name the prompts quote, as
// in "t.json: INS4997 ..." or "File:t.json". The result is 1 for a table read and 0 for a refusal.
int32_t ReadText(const char* text, WaveTableDb* db, RecordingPrompt* prompt) {
    return ReadWaveTableJsonText(QByteArray(text), "/nowhere/", "t.json", prompt, db);
}

}  // namespace

// Each case is a JSON text with a check of the table it should give. One loop reads them all into
// a table that starts out non-empty.
TEST(WaveTableJson, MemberCases) {
    const struct {
        const char* name;
        const char* text;
        std::function<void(const WaveTableDb&)> check;
    } cases[] = {
        {"empty root", "{}", [](const WaveTableDb& db) { EXPECT_EQ(db, WaveTableDb{}); }},
        {"sample without cent and notes",
         R"({"IDT_Instruments":[{"WaveInfo":[{"Wave_FileName":"a","Wave_ExtName":".wav"}]}]})",
         [](const WaveTableDb& db) {
             ASSERT_EQ(db.instruments.size(), 1u);
             const InstrumentEntry& ins = db.instruments[0];
             // A record with no Instrument_Index keeps -1. RecordsOutOfRange names that record, so
             // this case expects one warning box.
             EXPECT_EQ(ins.index, -1);
             EXPECT_EQ(ins.enabled, 1);
             EXPECT_EQ(ins.expanded, 1);
             ASSERT_EQ(ins.samples.size(), 1u);
             EXPECT_EQ(ins.samples[0].cent, 0);
             EXPECT_EQ(ins.samples[0].key, -1);
             // A sample with no Wave_SampleRate gets 10.
             EXPECT_EQ(ins.samples[0].sampleRate, 10);
         }},
        {"six envelope numbers use four", R"({"IDT_Drums":[{"Instrument_Index":36,"VolumeEnvelop":[1,2,3,4,5,6]}]})",
         [](const WaveTableDb& db) {
             ASSERT_EQ(db.drums.size(), 1u);
             // Numbers past the fourth are dropped rather than the record being refused.
             EXPECT_EQ(db.drums[0].envelope, (std::array<double, 4>{1, 2, 3, 4}));
         }},
        {"two envelope numbers", R"({"IDT_Instruments":[{"VolumeEnvelop":[1.5,2],"Vibrato":[0.5]}]})",
         [](const WaveTableDb& db) {
             // Missing envelope numbers become 0, and likewise the vibrato's missing second and
             // third numbers.
             EXPECT_EQ(db.instruments[0].envelope, (std::array<double, 4>{1.5, 2, 0, 0}));
             EXPECT_EQ(db.instruments[0].vibrato, (std::array<double, 3>{0.5, 0, 0}));
         }},
        {"flags as booleans",
         R"({"Instruments_Expand":false,"Drums_Expand":7,"IDT_Instruments":[{"Instrument_Enable":0,"Instrument_Expand":true}]})",
         [](const WaveTableDb& db) {
             // false reads as 0, and a non-zero number such as 7 reads as 1. Instrument_Expand
             // true reads as 1.
             EXPECT_EQ(db.instrumentsExpanded, 0);
             EXPECT_EQ(db.drumsExpanded, 1);
             EXPECT_EQ(db.instruments[0].enabled, 0);
             EXPECT_EQ(db.instruments[0].expanded, 1);
         }},
        {"file order kept, an index out of range read as it is",
         R"({"IDT_Instruments":[{"Instrument_Index":9},{"Instrument_Index":300},{"Instrument_Index":9}]})",
         [](const WaveTableDb& db) {
             // Records are neither sorted nor merged: both index-9 records stay in file order.
             // Index 300 lies past 127, which is what gives this case its one box.
             ASSERT_EQ(db.instruments.size(), 3u);
             EXPECT_EQ(db.instruments[0].index, 9);
             EXPECT_EQ(db.instruments[1].index, 300);
         }},
        {"content by position", R"({"IDT_Content":[5,1]})",
         [](const WaveTableDb& db) {
             // IDT_Content fills settingValues from the front. The two missing places become 0.
             EXPECT_EQ(db.settingValues, (std::array<double, 4>{5, 1, 0, 0}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaveTableDb db;
        // The empty-root case compares with a default table, so these four placeholder records
        // must be gone after any read that succeeds.
        db.instruments.resize(4);  // a reader starts from a reset table
        RecordingPrompt prompt;
        // A success always returns 1. The box count is checked separately, because a warning can
        // come with a success.
        ASSERT_EQ(ReadText(c.text, &db, &prompt), 1);
        // Only a record without an index or with one out of range is said (an instrument of no
        // "Instrument_Index" keeps -1).
        EXPECT_EQ(prompt.boxes.size(), RecordsOutOfRange(db).isEmpty() ? 0u : 1u);
        c.check(db);
    }
}

// Each text is either malformed or has a member of the wrong type or a missing member. Each must
// return 0, leave the full table equal to its copy, and show exactly one "Exception" box. The box
// text starts as boxStart gives. The two syntax-error cases also name the file on the second line.
TEST(WaveTableJson, FailuresLeaveTheTableAsItWas) {
    const struct {
        const char* text;
        const char* boxStart;
    } cases[] = {
        {R"({"IDT_Instruments":[{"WaveInfo":[{"Wave_ExtName":".wav"}]}]})", "Exception to parse json data.\r\n\""},
        {R"({"IDT_Instruments":[{"WaveInfo":[{"Wave_FileName":5,"Wave_ExtName":".wav"}]}]})",
         "Exception to parse json data.\r\n\""},
        {R"({"IDT_Instruments":[{"Instrument_Index":"five"}]})", "Exception to parse json data.\r\n"},
        {R"({"IDT_Drums":[{}],"IDT_SearchPath":[3]})", "Exception to parse json data.\r\n"},
        {R"({"IDT_Instruments":{"a":1}})", "Exception to parse json data.\r\n"},
        {R"([1])", "Exception to parse json data.\r\n"},
        {R"({"IDT_Drums":[)", "Exception to parse json data.\r\nFile:t.json\r\n"},
        {"", "Exception to parse json data.\r\nFile:t.json\r\n"},
    };
    for (const auto& c : cases) {
        // A fresh full table for each case means a member changed by a partial read shows up in
        // the comparison.
        WaveTableDb db = FullTable("/snd");
        const WaveTableDb before = db;
        RecordingPrompt prompt;
        EXPECT_EQ(ReadText(c.text, &db, &prompt), 0) << c.text;
        EXPECT_EQ(db, before) << c.text;
        ASSERT_EQ(prompt.boxes.size(), 1u) << c.text;
        EXPECT_EQ(prompt.boxes[0].title, "Exception");
        EXPECT_EQ(prompt.boxes[0].icon, 16);
        EXPECT_TRUE(prompt.boxes[0].text.startsWith(c.boxStart)) << prompt.boxes[0].text.toStdString();
    }
    WaveTableDb db;
    RecordingPrompt prompt;
    // A file that can't be opened also returns 0, but unlike a non-regular file it shows no box.
    EXPECT_EQ(ReadWaveTableJson("/nowhere/missing.json", &prompt, &db), 0);
    EXPECT_TRUE(prompt.boxes.empty()) << "a file that cannot be opened shows nothing";
}

// A record whose index the text and the build can't hold is read as it is, and said at once in
// one box naming each such record.
TEST(WaveTableJson, IndexesOutsideTheirRangeAreSaidAtOpen) {
    RecordingPrompt prompt;
    WaveTableDb db;
    // Instrument 4997 is past 127 and drum 90 is past 81. Both are still read as written, and the
    // read returns 1.
    ASSERT_EQ(ReadText(R"({"IDT_Instruments": [{"Instrument_Index": 4997}, {"Instrument_Index": 5}],
                          "IDT_Drums": [{"Instrument_Index": 90}, {"Instrument_Index": 36}]})",
                       &db, &prompt),
              1);
    ASSERT_EQ(db.instruments.size(), 2u);
    EXPECT_EQ(db.instruments[0].index, 4997);
    // Instruments are listed first, then drums, each in file order, with INS or DRUM before the
    // index.
    EXPECT_EQ(RecordsOutOfRange(db), QStringList({"INS4997", "DRUM90"}));
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].icon, PLUGIN_LEVEL_WARNING);
    EXPECT_EQ(prompt.boxes[0].text,
              "t.json: INS4997, DRUM90 have an index outside 0 to 127 (drums 35 to 81). The table can't be saved, "
              "shown as text or built until each is moved to a free index or deleted.");

    // Reading again into the same table replaces its records. Exactly 127 and 81 give no box, so
    // both upper bounds are inside the range.
    prompt.boxes.clear();
    ASSERT_EQ(ReadText(R"({"IDT_Instruments": [{"Instrument_Index": 127}], "IDT_Drums": [{"Instrument_Index": 81}]})",
                       &db, &prompt),
              1);
    EXPECT_TRUE(prompt.boxes.empty());
}

TEST(WaveTableJson, WriteThenReadGivesTheSameTable) {
    TempDir dir;
    // The folder exists so that, on reading back, the stored relative part "samples" resolves
    // beside the file to the same folder.
    std::filesystem::create_directories(dir.path() / "samples");
    const QString samples = QString::fromStdString((dir.path() / "samples").string());
    const WaveTableDb table = FullTable(samples);
    const QString path = QString::fromStdString(dir.file("table.json"));
    ASSERT_EQ(WriteWaveTableJson(table, path), 1);

    const std::string text = testing_support::ReadFileText(path.toStdString());
    EXPECT_NE(text.find("\n\t\"IDT_Content\""), std::string::npos) << "tab indentation";
    // A search folder is written relative to the file's folder, then a comma, then the absolute
    // path.
    EXPECT_NE(text.find("\"samples," + samples.toStdString() + "\""), std::string::npos) << text;
    // The flags are written as the integers 0 and 1, not as booleans.
    EXPECT_NE(text.find("\"Instrument_Enable\" : 0"), std::string::npos);

    WaveTableDb back;
    RecordingPrompt prompt;
    // Equality here includes the title with a character outside the 16-bit plane, the drum's 22050
    // and the expanded flags.
    ASSERT_EQ(ReadWaveTableJson(path, &prompt, &back), 1);
    EXPECT_EQ(back, table);

    // A failed write leaves the old file.
    EXPECT_EQ(WriteWaveTableJson(table, QString::fromStdString(dir.file("no/such/folder.json"))), 0);

    // A table file that is a link to nothing, or to a folder, is refused: nothing is made or
    // changed where it points, outside the project.
    TempDir outside;
    std::filesystem::create_directory(outside.path() / "folder");
    // The link points at a file that doesn't exist yet in another temporary folder. The write must
    // return 0 without creating that file.
    std::filesystem::create_symlink(outside.file("QxTemplateIDT.json"), dir.path() / "dangling.json");
    // A link to a folder is refused as well, and the folder stays empty.
    std::filesystem::create_symlink(outside.file("folder"), dir.path() / "folder.json");
    for (const char* name : {"dangling.json", "folder.json"})
        EXPECT_EQ(WriteWaveTableJson(table, QString::fromStdString(dir.file(name))), 0) << name;
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "QxTemplateIDT.json"));
    EXPECT_TRUE(std::filesystem::is_empty(outside.path() / "folder"));
}

// A table far larger than the writer's pieces: the file holds exactly the text, and reads back.
TEST(WaveTableJson, LargeTableIsWrittenWhole) {
    TempDir dir;
    WaveTableDb table = FullTable("/snd");
    const WaveEntry wave = table.instruments[0].samples[0];
    // 4000 samples with distinct titles make a text over 4 << 16, that is 262144 bytes.
    table.instruments[0].samples.assign(4000, wave);
    for (size_t i = 0; i < table.instruments[0].samples.size(); ++i)
        table.instruments[0].samples[i].title = QStringLiteral("s%1").arg(i);
    const QString path = QString::fromStdString(dir.file("big.json"));
    ASSERT_EQ(WriteWaveTableJson(table, path), 1);
    const std::string text = testing_support::ReadFileText(path.toStdString());
    EXPECT_GT(text.size(), size_t{4} << 16);
    // The file must equal the text made in memory for the same folder, so no piece of the write
    // was lost, repeated or reordered.
    EXPECT_EQ(text, WaveTableJsonText(table, FolderOf(path)).toStdString());
    WaveTableDb back;
    // A null prompt is accepted when nothing needs to be shown.
    ASSERT_EQ(ReadWaveTableJson(path, nullptr, &back), 1);
    EXPECT_EQ(back, table);
}

TEST(WaveTableJson, SearchPathsAsDualPaths) {
    TempDir dir;
    const std::filesystem::path root = dir.path();
    std::filesystem::create_directories(root / "proj" / "near");
    std::filesystem::create_directories(root / "elsewhere");
    std::filesystem::create_directories(root / "proj" / "a,b");
    // The base ends with "/", so a relative part joins it directly.
    const QString base = QString::fromStdString((root / "proj").string()) + "/";
    const QString elsewhere = QString::fromStdString((root / "elsewhere").string());
    // A stored entry is "relative,absolute". The relative part wins when it exists under the base.
    // Otherwise the absolute part is used, whether it exists or not. One part alone is taken as it
    // is, and "" stays "". The "a,b" case shows that a comma inside a folder name still resolves
    // to base + "a,b".
    const struct {
        QString stored;
        QString want;
    } cases[] = {
        {"near," + elsewhere, base + "near"},            // an existing relative folder wins
        {"gone," + elsewhere, elsewhere},                // a missing one falls back
        {"gone,/no/such/folder", "/no/such/folder"},     // whether or not it exists
        {"near\\..\\near," + elsewhere, base + "near"},  // Windows separators
        {elsewhere, elsewhere},                          // one part
        {"a,b," + base + "a,b", base + "a,b"},           // a folder name with a comma
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveDualPath(c.stored, base), c.want) << c.stored.toStdString();

    // The relative form comes from the base, including "../" when the folder lies outside it. A
    // path with no relative form, such as C:/Samples, is written twice.
    EXPECT_EQ(MakeDualPath(base + "near", base), "near," + base + "near");
    EXPECT_EQ(MakeDualPath(elsewhere, base), "../elsewhere," + elsewhere);
    EXPECT_EQ(MakeDualPath("C:/Samples", base), "C:/Samples,C:/Samples") << "no relative form: absolute twice";

    // Read through the file: each result added once.
    const QByteArray doc = ("{\"IDT_SearchPath\":[\"near," + elsewhere + "\",\"near\",\"gone," + elsewhere +
                            "\",\"a,b," + base + "a,b\"]}")
                               .toUtf8();
    WaveTableDb db;
    // Four stored entries give three folders: each resolved folder is kept once, in the order
    // first met.
    ASSERT_EQ(ReadWaveTableJsonText(doc, base, "t.json", nullptr, &db), 1);
    EXPECT_EQ(db.searchDirs, (QStringList{base + "near", elsewhere, base + "a,b"}));
}

// A value nested deeper than the bound is refused with a reason, never parsed (the parser's own
// stack limit throws); the bound itself still reads.
TEST(WaveTableJson, NestingDeeperThanTheBoundIsRefused) {
    // Depth counts the root object as well. For example, depth 3 gives {"IDT_SearchPath":[[]]}: an
    // object and two arrays.
    auto nested = [](int depth) {
        return "{\"IDT_SearchPath\":" + std::string(static_cast<size_t>(depth - 1), '[') +
               std::string(static_cast<size_t>(depth - 1), ']') + "}";
    };
    WaveTableDb db;
    RecordingPrompt prompt;
    // Exactly at the bound the text parses. The read still fails, because a nested array is no
    // search path, and the message is the ordinary one.
    EXPECT_EQ(ReadText(nested(kMaxJsonNesting).c_str(), &db, &prompt), 0) << "an array is no search path";
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_FALSE(prompt.boxes[0].text.contains("nested")) << "the bound itself parses";

    // Past the bound, even by one, the text is refused before parsing. The fixed reason names 1000
    // levels and the table is left as it was.
    for (int depth : {kMaxJsonNesting + 1, 100000}) {
        db = FullTable("/snd");
        const WaveTableDb before = db;
        prompt.boxes.clear();
        EXPECT_EQ(ReadText(nested(depth).c_str(), &db, &prompt), 0) << depth;
        EXPECT_EQ(db, before);
        ASSERT_EQ(prompt.boxes.size(), 1u);
        EXPECT_EQ(prompt.boxes[0].text,
                  "Exception to parse json data.\r\nFile:t.json\r\nA value is nested deeper than 1000 levels.");
    }
}

// Anything but a regular file is refused at once with a reason (a FIFO would wait for a writer
// for ever); a missing file is silent.
TEST(WaveTableJson, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string fifo = dir.file("table.json");
    // A FIFO and a folder are the two non-regular paths checked. Each gets the same reason, with
    // the path quoted in it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().string()}) {
        WaveTableDb db;
        RecordingPrompt prompt;
        EXPECT_EQ(ReadWaveTableJson(QString::fromStdString(path), &prompt, &db), 0);
        ASSERT_EQ(prompt.boxes.size(), 1u) << path;
        EXPECT_EQ(prompt.boxes[0].text,
                  QString::fromStdString("Can't read the wave table file " + path + ": not a regular file."));
    }
}

// Reals are written in their shortest exact form, so what the user typed is what the file shows
// and a file read and written again keeps every byte.
TEST(WaveTableJson, RealsInShortestExactForm) {
    TempDir dir;
    WaveTableDb table = FullTable("/snd");
    // These values are where the shortest exact form differs from a 17-digit print: 0.1 must not
    // come out as 0.10000000000000001.
    table.instruments[0].envelope = {0.1, 0.01, 2, 1e-7};
    table.instruments[0].vibrato = {1.0 / 3, 0.3, 5.5};
    const QString path = QString::fromStdString(dir.file("t.json"));
    ASSERT_EQ(WriteWaveTableJson(table, path), 1);
    const std::string text = testing_support::ReadFileText(path.toStdString());
    // A whole real keeps ".0" (2 becomes "2.0"), 1e-7 is written "1e-07", and 1/3 gives sixteen
    // threes. Index and cent stay integers.
    for (const char* number : {"0.1,", "0.01,", "2.0,", "1e-07", "0.3333333333333333,", "0.3,", "5.5",
                               "\"Instrument_Index\" : 5,", "\"Wave_Cent\" : -12,"})
        EXPECT_NE(text.find(number), std::string::npos) << number << "\n" << text;
    EXPECT_EQ(text.find("0.10000000000000001"), std::string::npos);

    WaveTableDb back;
    ASSERT_EQ(ReadWaveTableJson(path, nullptr, &back), 1);
    EXPECT_EQ(back, table) << "every real reads back as the same double";
    ASSERT_EQ(WriteWaveTableJson(back, path), 1);
    // Writing the read-back table gives the same bytes, so a read and write cycle changes nothing.
    EXPECT_EQ(testing_support::ReadFileText(path.toStdString()), text);

    // A text that holds digits and minus signs stays a text.
    table.instruments[0].samples[0].title = "-12.50e3 \"1\"";
    // A title that looks like a number stays quoted, with its inner quotes escaped.
    EXPECT_NE(WaveTableJsonText(table, "/").toStdString().find(R"("-12.50e3 \"1\"")"), std::string::npos);
}

// The whole document, byte for byte: members in name order, a tab a level, " : " after a name
// (with the space kept before a line break), each value of a non-empty array on its own line,
// "[]" for an empty one, characters outside ASCII as \u escapes, no line end after the last "}".
TEST(WaveTableJson, DocumentLayout) {
    WaveTableDb table = FullTable("/p/samples");
    // With the drum's only sample removed, its WaveInfo shows the "[]" form.
    table.drums[0].samples.clear();
    const char* expected =
        "{\n"
        "\t\"Drums_Expand\" : 1,\n"
        "\t\"IDT_Content\" : \n"
        "\t[\n"
        "\t\t6.0,\n"
        "\t\t1.0,\n"
        "\t\t1.0,\n"
        "\t\t2.0\n"
        "\t],\n"
        "\t\"IDT_Drums\" : \n"
        "\t[\n"
        "\t\t{\n"
        "\t\t\t\"Instrument_Enable\" : 1,\n"
        "\t\t\t\"Instrument_Expand\" : 0,\n"
        "\t\t\t\"Instrument_Index\" : 36,\n"
        "\t\t\t\"VolumeEnvelop\" : \n"
        "\t\t\t[\n"
        "\t\t\t\t0.0,\n"
        "\t\t\t\t0.25,\n"
        "\t\t\t\t0.0,\n"
        "\t\t\t\t0.0\n"
        "\t\t\t],\n"
        "\t\t\t\"WaveInfo\" : []\n"
        "\t\t}\n"
        "\t],\n"
        "\t\"IDT_Instruments\" : \n"
        "\t[\n"
        "\t\t{\n"
        "\t\t\t\"Instrument_Enable\" : 0,\n"
        "\t\t\t\"Instrument_Expand\" : 1,\n"
        "\t\t\t\"Instrument_Index\" : 5,\n"
        "\t\t\t\"Vibrato\" : \n"
        "\t\t\t[\n"
        "\t\t\t\t0.1,\n"
        "\t\t\t\t0.5,\n"
        "\t\t\t\t5.0\n"
        "\t\t\t],\n"
        "\t\t\t\"VolumeEnvelop\" : \n"
        "\t\t\t[\n"
        "\t\t\t\t0.1,\n"
        "\t\t\t\t0.2,\n"
        "\t\t\t\t0.8,\n"
        "\t\t\t\t0.5\n"
        "\t\t\t],\n"
        "\t\t\t\"WaveInfo\" : \n"
        "\t\t\t[\n"
        "\t\t\t\t{\n"
        "\t\t\t\t\t\"Wave_Cent\" : -12,\n"
        "\t\t\t\t\t\"Wave_ExtName\" : \".wav\",\n"
        "\t\t\t\t\t\"Wave_FileName\" : \"piano_\\ud83c\\udfb9\",\n"
        "\t\t\t\t\t\"Wave_HPitch\" : 131,\n"
        "\t\t\t\t\t\"Wave_Key\" : 60,\n"
        "\t\t\t\t\t\"Wave_LPitch\" : 0,\n"
        "\t\t\t\t\t\"Wave_SampleRate\" : 10\n"
        "\t\t\t\t}\n"
        "\t\t\t]\n"
        "\t\t}\n"
        "\t],\n"
        "\t\"IDT_SearchPath\" : \n"
        "\t[\n"
        "\t\t\"samples,/p/samples\"\n"
        "\t],\n"
        "\t\"Instruments_Expand\" : 0\n"
        "}";
    // With base "/p/" the search folder is written "samples,/p/samples". Drums_Expand appears as 1
    // even though FullTable never sets it, and it comes first by name order.
    EXPECT_EQ(WaveTableJsonText(table, "/p/").toStdString(), expected);
}
