/*
 * Tests loading .idt wave table texts through the reader library, which is loaded as Idtload.so
 * from the folder named in the setup, and the reports it sends. ImportIdtWithReader fills a reset
 * table from the reader's output and shifts notes by the file's Middle C. ImportIdtFile also adds
 * the file's folder to the search directories, and LoadWaveTableFile picks JSON or .idt by
 * extension. Errors and warnings reach the tree's window as PluginFrameEvents carrying a
 * LocateRecord, which RecordWindow copies. Reader doubles built into the test tree script what the
 * library reports or how it fails to load.
 */
#include "plugins/wavetable/IdtImport.h"
#include "plugins/wavetable/IdtWriter.h"
#include "plugins/wavetable/WaveTableJson.h"
#include "interfaces/IdtloadReader.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace wavetable;
using testing_support::TempDir;
using wavetable_test::MakeWave;
using wavetable_test::ShippedTemplate;

namespace {

// Owned copy of a LocateRecord's fields, so the record can be checked after the event has been
// handled.
struct Record {
    int32_t type;
    std::string source;
    int32_t line;
    std::string text;
};

// The tree's window as far as the reader is concerned: it keeps every record it is sent.
class RecordWindow : public QObject {
public:
    // Other events go on to QObject. Reader frames must carry UWM_READER_LOG with wParam 0, and
    // their lParam points at the record, which is copied at once.
    bool event(QEvent* e) override {
        if (e->type() != PluginFrameEvent::kType) return QObject::event(e);
        auto* frame = static_cast<PluginFrameEvent*>(e);
        EXPECT_EQ(frame->message, ::UWM_READER_LOG);
        EXPECT_EQ(frame->wParam, 0u);
        const auto* record = reinterpret_cast<const LocateRecord*>(frame->lParam);
        records.push_back({record->type, record->source, record->line, record->text});
        return true;
    }
    std::vector<Record> records;
};

class IdtImportTest : public ::testing::Test, protected wavetable_test::EventApp {
protected:
    // The default folder is the binary folder, which holds the regular reader library. A folder
    // from DoubleFolder swaps in a double instead.
    IdtReaderSetup Setup(const std::string& folder = testing_support::BinDir()) {
        return {QString::fromStdString(folder), &window_};
    }
    QString Write(const std::string& name, const std::string& text) {
        testing_support::WriteFileText(dir_.file(name), text);
        return QString::fromStdString(dir_.file(name));
    }
    // A folder holding one of the reader doubles as Idtload.so.
    std::string DoubleFolder(const std::string& variant) {
        // Each variant gets its own subfolder because the copied file must always be named
        // Idtload.so.
        const std::filesystem::path folder = dir_.path() / variant;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::string(TEST_BUILD_DIR) + "/tests/idtload-doubles/idtload_" + variant + ".so",
                                   folder / "Idtload.so");
        return folder.string();
    }

    TempDir dir_;
    RecordWindow window_;
};

// Covers edges of the table: instruments at indexes 0, 19 and 127, drums 35 and 81 with rates
// 22050 and 96000, and a Middle C setting of 3.
WaveTableDb RoundTripTable() {
    WaveTableDb db;
    db.settingValues[kSettingMiddleC] = 3;
    InstrumentEntry piano;
    piano.index = 0;
    piano.envelope = {0.1, 0.2, 0.8, 0.5};
    piano.vibrato = {0.1, 0.5, 5};
    piano.samples = {MakeWave("piano_lo", 36, -12, 0, 47), MakeWave("piano_hi", 72, 5, 48, 131)};
    InstrumentEntry organ;
    organ.index = 19;
    organ.samples = {MakeWave("organ", 60, 0, 0, 131)};
    InstrumentEntry last;
    last.index = 127;
    last.envelope = {0, 0, 1, 0};
    last.samples = {MakeWave("gunshot", 0, 99, 0, 0)};
    db.instruments = {piano, organ, last};
    DrumEntry kick;
    kick.index = 35;
    kick.envelope = {0, 0.25, 0, 0.75};
    WaveEntry k;
    k.title = "kick";
    k.sampleRate = 22050;
    kick.samples = {k};
    DrumEntry hat;
    hat.index = 81;
    // kick already holds its own copy of k, so retitling k here only affects hat.
    k.title = "hat";
    k.sampleRate = 96000;
    hat.samples = {k};
    db.drums = {kick, hat};
    return db;
}

// Values through the .idt text keep two decimals and the float precision of the reader.
void ExpectSameTable(const WaveTableDb& got, const WaveTableDb& want) {
    ASSERT_EQ(got.instruments.size(), want.instruments.size());
    ASSERT_EQ(got.drums.size(), want.drums.size());
    EXPECT_EQ(got.settingValues[kSettingMiddleC], want.settingValues[kSettingMiddleC]);
    for (size_t i = 0; i < want.instruments.size(); ++i) {
        const InstrumentEntry& a = got.instruments[i];
        const InstrumentEntry& b = want.instruments[i];
        EXPECT_EQ(a.index, b.index);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(a.envelope[k], b.envelope[k], 1e-6);
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(a.vibrato[k], b.vibrato[k], 1e-6);
        ASSERT_EQ(a.samples.size(), b.samples.size());
        for (size_t s = 0; s < b.samples.size(); ++s) {
            EXPECT_EQ(a.samples[s].title, b.samples[s].title);
            EXPECT_EQ(a.samples[s].key, b.samples[s].key);
            EXPECT_EQ(a.samples[s].cent, b.samples[s].cent);
            EXPECT_EQ(a.samples[s].lowPitch, b.samples[s].lowPitch);
            EXPECT_EQ(a.samples[s].highPitch, b.samples[s].highPitch);
            EXPECT_EQ(a.samples[s].sampleRate, 10);
        }
    }
    for (size_t i = 0; i < want.drums.size(); ++i) {
        EXPECT_EQ(got.drums[i].index, want.drums[i].index);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got.drums[i].envelope[k], want.drums[i].envelope[k], 1e-6);
        ASSERT_EQ(got.drums[i].samples.size(), 1u);
        EXPECT_EQ(got.drums[i].samples[0].title, want.drums[i].samples[0].title);
        EXPECT_EQ(got.drums[i].samples[0].sampleRate, want.drums[i].samples[0].sampleRate);
        EXPECT_EQ(got.drums[i].samples[0].key, -1);
    }
}

}  // namespace

// The table goes to JSON and back, then to .idt text through WriteIdtText, and is imported through
// the reader.
TEST_F(IdtImportTest, JsonToIdtToTableRoundTrip) {
    const WaveTableDb table = RoundTripTable();
    const QString json = QString::fromStdString(dir_.file("t.json"));
    ASSERT_EQ(WriteWaveTableJson(table, json), 1);
    WaveTableDb fromJson;
    ASSERT_EQ(ReadWaveTableJson(json, nullptr, &fromJson), 1);
    const QString idt = QString::fromStdString(dir_.file("t.idt"));
    ASSERT_EQ(WriteIdtText(ShippedTemplate(), CParseIDTFile{}, idt, fromJson), 1);

    WaveTableDb back;
    // Three empty instruments are placed beforehand; only the file's three may remain, which shows
    // the import resets the table first.
    back.instruments.resize(3);  // the import starts from a reset table
    ASSERT_EQ(ImportIdtWithReader(idt, Setup(), &back), 1);
    // A clean file produces no records at all.
    EXPECT_TRUE(window_.records.empty());
    ExpectSameTable(back, table);
    EXPECT_EQ(back.instruments[0].readerTag, 7) << "the reader tag is the block's line";
    EXPECT_EQ(back.instruments[0].samples[1].readerTag, 11) << "a sample's tag is its line";
    EXPECT_TRUE(back.searchDirs.isEmpty());

    // ImportIdtFile adds the file's folder.
    ASSERT_EQ(ImportIdtFile(idt, Setup(), &back), 1);
    EXPECT_EQ(back.searchDirs, QStringList{QString::fromStdString(dir_.path().string())});
}

// The disabled instrument 1 and drum 0 are not written, so the expected table drops them before
// comparing.
TEST_F(IdtImportTest, DisabledRecordsStayOutOfTheText) {
    WaveTableDb table = RoundTripTable();
    table.instruments[1].enabled = 0;
    table.drums[0].enabled = 0;
    const QString idt = QString::fromStdString(dir_.file("t.idt"));
    ASSERT_EQ(WriteIdtText(ShippedTemplate(), CParseIDTFile{}, idt, table), 1);
    WaveTableDb back;
    ASSERT_EQ(ImportIdtWithReader(idt, Setup(), &back), 1);
    WaveTableDb want = table;
    want.instruments.erase(want.instruments.begin() + 1);
    want.drums.erase(want.drums.begin());
    ExpectSameTable(back, want);
}

// Note numbers count C-1 as 0 with twelve per octave, so C4 is 60, D5 74 and C6 84 whatever the
// Middle C line says. Middle C holds the octave (4, 5 or 6), and 5 when the line is absent. A
// firstKey of -2 marks the case with no sample to check.
TEST_F(IdtImportTest, HandWrittenFiles) {
    const struct {
        const char* name;
        std::string text;
        int32_t middleC;
        std::vector<std::pair<int32_t, int32_t>> instruments;  // index, sample count
        std::vector<int32_t> drums;
        int32_t firstKey;  // key of the first instrument's first sample
    } cases[] = {
        {"comments and blank lines",
         "; my table\n\n   \nMIDDLE_C = C4 ; middle\nINS5:\n\tDEFROOT \"a;b\" <UNOTE=C4> ; the name keeps its ;\n",
         4,
         {{5, 1}},
         {},
         60},
        {"keywords in other letter case",
         "middle_c=c5\r\nins1:\r\n defadsr <a=1, D=2, s=0.5, r=3>\r\n DefRoot \"x\" <unote=d5, Cent=-3, lpitch=C-1, "
         "HPITCH=b9>\r\nDrum40:\r\n defdrum \"k\" <sr=8000>\r\n",
         5,
         {{1, 1}},
         {40},
         74},
        {"extra blanks",
         "  MIDDLE_C   =   C6  \n  INS  2 :  \n\tDEFROOT   \"y\"   <  UNOTE = C6 ,  CENT = 1  >  \n",
         6,
         {{2, 1}},
         {},
         84},
        {"no Middle C line, empty blocks", "INS0:\nINS127:\nDRUM35:\nDRUM81:\n", 5, {{0, 0}, {127, 0}}, {35, 81}, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.records.clear();
        WaveTableDb db;
        ASSERT_EQ(ImportIdtWithReader(Write("h.idt", c.text), Setup(), &db), 1);
        EXPECT_TRUE(window_.records.empty());
        EXPECT_EQ(db.settingValues[kSettingMiddleC], c.middleC);
        ASSERT_EQ(db.instruments.size(), c.instruments.size());
        for (size_t i = 0; i < c.instruments.size(); ++i) {
            EXPECT_EQ(db.instruments[i].index, c.instruments[i].first);
            EXPECT_EQ(db.instruments[i].samples.size(), static_cast<size_t>(c.instruments[i].second));
        }
        ASSERT_EQ(db.drums.size(), c.drums.size());
        for (size_t i = 0; i < c.drums.size(); ++i) EXPECT_EQ(db.drums[i].index, c.drums[i]);
        if (c.firstKey != -2) {
            EXPECT_EQ(db.instruments[0].samples[0].key, c.firstKey);
        }
    }
}

// The reader hands reals over as floats; the table takes the decimal the text shows, so the
// table file stores 0.4, not the float's 0.4000000059604645.
TEST_F(IdtImportTest, RealsComeInAsTheTextShowsThem) {
    WaveTableDb db;
    ASSERT_EQ(ImportIdtWithReader(Write("r.idt",
                                        "INS1:\n\tDEFADSR <A=0.40, D=0.10, S=0.33, R=1.25>\n"
                                        "\tDEFVBTO <Delay=0.10, Depth=0.70, Rate=5.30>\n"
                                        "DRUM40:\n\tDEFADSR <A=0.01, D=0.20, S=0.90, R=2.60>\n"),
                                  Setup(), &db),
              1);
    ASSERT_EQ(db.instruments.size(), 1u);
    ASSERT_EQ(db.drums.size(), 1u);
    // Exact equality, with no tolerance, shows that the decimals are taken as the text writes
    // them.
    EXPECT_EQ(db.instruments[0].envelope, (std::array<double, 4>{0.4, 0.1, 0.33, 1.25}));
    EXPECT_EQ(db.instruments[0].vibrato, (std::array<double, 3>{0.1, 0.7, 5.3}));
    EXPECT_EQ(db.drums[0].envelope, (std::array<double, 4>{0.01, 0.2, 0.9, 2.6}));
    EXPECT_EQ(ShortestDecimal(0.4f), 0.4);
    EXPECT_EQ(ShortestDecimal(1e-7f), 1e-7);

    const QString json = QString::fromStdString(dir_.file("r.json"));
    ASSERT_EQ(WriteWaveTableJson(db, json), 1);
    const std::string text = testing_support::ReadFileText(json.toStdString());
    // The JSON text holds "0.4," and no run of zeros such as a widened float would print.
    EXPECT_NE(text.find("0.4,"), std::string::npos) << text;
    EXPECT_EQ(text.find("0000"), std::string::npos) << text;
}

TEST_F(IdtImportTest, MiddleCShift) {
    // The stand-in reports a sample written as C6 under "MIDDLE_C = C6" as 60; it comes back as 84.
    WaveTableDb db;
    ASSERT_EQ(ImportIdtWithReader(Write("m.idt",
                                        "MIDDLE_C = C6\nINS0:\n\tDEFROOT \"s\" <UNOTE=C6, LPITCH=C-1, "
                                        "HPITCH=B9>\n"),
                                  Setup(), &db),
              1);
    EXPECT_EQ(db.settingValues[kSettingMiddleC], 6);
    EXPECT_EQ(db.instruments[0].samples[0].key, 84);
    EXPECT_EQ(db.instruments[0].samples[0].lowPitch, 0);
    EXPECT_EQ(db.instruments[0].samples[0].highPitch, 131);

    // A reader that reports notes beyond the table after the shift.
    const struct {
        const char* script;  // octave key low high
        int32_t key, low, high;
        size_t warnings;
        double middleC;
    } cases[] = {
        {"6 60 -24 47", 84, 0, 71, 0, 6},
        {"6 120 -30 48", -1, -1, 72, 2, 6},  // 144 and -6 are no notes
        {"12 60 0 131", 60, 0, 131, 0, 12},  // "C12" is no note name: no shift
    };
    const std::string folder = DoubleFolder("scripted");
    for (const auto& c : cases) {
        window_.records.clear();
        WaveTableDb probe;
        ASSERT_EQ(ImportIdtWithReader(Write("p.idt", c.script), Setup(folder), &probe), 1) << c.script;
        EXPECT_EQ(probe.settingValues[kSettingMiddleC], c.middleC);
        ASSERT_EQ(probe.instruments.size(), 1u);
        ASSERT_EQ(probe.instruments[0].samples.size(), 1u) << "a null sample is skipped";
        const WaveEntry& wave = probe.instruments[0].samples[0];
        EXPECT_EQ(wave.key, c.key) << c.script;
        EXPECT_EQ(wave.lowPitch, c.low) << c.script;
        EXPECT_EQ(wave.highPitch, c.high) << c.script;
        EXPECT_EQ(wave.cent, -12) << "truncated toward zero";
        ASSERT_EQ(window_.records.size(), c.warnings) << c.script;
        // Warnings are type 2, name the file without its folder, and carry the sample's reader tag
        // as their line.
        for (const Record& r : window_.records) {
            EXPECT_EQ(r.type, 2);
            EXPECT_EQ(r.source, "p.idt");
            EXPECT_EQ(r.line, 7) << "the sample's reader tag";
            EXPECT_NE(r.text.find("\"probe\""), std::string::npos) << r.text;
        }
    }
}

TEST_F(IdtImportTest, ReaderLibraryFailures) {
    const QString idt = Write("t.idt", "INS0:\n");
    const std::string garbage = (dir_.path() / "garbage").string();
    std::filesystem::create_directories(garbage);
    testing_support::WriteFileText(garbage + "/Idtload.so", "this is no shared object");
    const std::string missing = (dir_.path() / "empty").string();
    std::filesystem::create_directories(missing);
    const struct {
        std::string folder;
        std::string text;
    } cases[] = {
        {missing, "Can't find Idtload library on [" + missing + "/Idtload.so]."},
        {garbage, "Load Idtload library failed."},
        {DoubleFolder("no_factory"), "Can't find CreateIdtloadInstance function on Idtload library."},
        {DoubleFolder("factory_fails"), "Run CreateIdtloadInstance function failed."},
    };
    for (const auto& c : cases) {
        window_.records.clear();
        WaveTableDb db = RoundTripTable();
        EXPECT_EQ(ImportIdtWithReader(idt, Setup(c.folder), &db), 0) << c.text;
        EXPECT_EQ(db, WaveTableDb{}) << "the table is left reset";
        ASSERT_EQ(window_.records.size(), 1u) << c.text;
        EXPECT_EQ(window_.records[0].type, 3);
        EXPECT_EQ(window_.records[0].source, "t.idt");
        EXPECT_EQ(window_.records[0].line, 0);
        EXPECT_EQ(window_.records[0].text, c.text);
    }

    // Long texts are cut to 255 bytes without splitting a character.
    window_.records.clear();
    // 300 two-byte characters make 600 UTF-8 bytes. A 255-byte cut would halve the 128th
    // character, so 127 characters (254 bytes) remain.
    ReportReaderError(QString(300, QChar(0xE9)), &window_, "x.idt");
    ASSERT_EQ(window_.records.size(), 1u);
    EXPECT_EQ(window_.records[0].text.size(), 254u);
}

TEST_F(IdtImportTest, SyntaxErrorsAreRecordsWithTheirLine) {
    WaveTableDb db;
    const QString idt = Write("bad.idt", "MIDDLE_C = C4\n\nINS0:\n\tDEFROOT \"a\" <UNOTE=H4>\nINS0:\nFOO\n");
    EXPECT_EQ(ImportIdtWithReader(idt, Setup(), &db), 0);
    EXPECT_EQ(db, WaveTableDb{});
    ASSERT_EQ(window_.records.size(), 3u);
    const int32_t lines[] = {4, 5, 6};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window_.records[i].type, 3);
        EXPECT_EQ(window_.records[i].line, lines[i]);
        EXPECT_EQ(window_.records[i].source, idt.toStdString());
    }
    EXPECT_NE(window_.records[0].text.find("UNOTE"), std::string::npos);
}

// The extension is matched regardless of letter case, as T.JSON and T.Idt show.
TEST_F(IdtImportTest, LoadWaveTableFileByExtension) {
    const WaveTableDb table = RoundTripTable();
    const QString json = QString::fromStdString(dir_.file("T.JSON"));
    ASSERT_EQ(WriteWaveTableJson(table, json), 1);
    const QString idt = QString::fromStdString(dir_.file("T.Idt"));
    ASSERT_EQ(WriteIdtText(ShippedTemplate(), CParseIDTFile{}, idt, table), 1);
    WaveTableDb db;
    EXPECT_EQ(LoadWaveTableFile(json, &db, nullptr, Setup()), 1);
    EXPECT_EQ(db, table);
    // The .idt load yields the three instruments plus its folder as the single search directory.
    EXPECT_EQ(LoadWaveTableFile(idt, &db, nullptr, Setup()), 1);
    EXPECT_EQ(db.instruments.size(), 3u);
    EXPECT_EQ(db.searchDirs.size(), 1);
    // A missing file and an unrecognized extension both return 0.
    EXPECT_EQ(LoadWaveTableFile(QString::fromStdString(dir_.file("missing.json")), &db, nullptr, Setup()), 0);
    EXPECT_EQ(LoadWaveTableFile(Write("t.txt", "{}"), &db, nullptr, Setup()), 0);
}
