// The stand-in reader's .idt parser: what it accepts and every refusal with its line.
#include "outside/Idtload/IdtText.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace idtload;

// Checks ParseIdtText, NoteIndex and the built Idtload library. One text mixing generated CRLF
// layout with lower-case, loosely spaced hand-written forms must parse into one instrument and one
// drum, with a single warning. Every entry in a table of bad texts must fail with exactly one
// error that carries its line and a telling phrase. Note names map to 0-based semitone indices,
// and the shared object must export nothing but its factory.
TEST(IdtText, AcceptsTheWritersTextAndHandWrittenForms) {
    IdtDocument doc;
    std::vector<IdtMessage> messages;
    ASSERT_TRUE(
        ParseIdtText(";====\r\n; generated\r\n\r\nMIDDLE_C = C3\r\n\r\nINS0:\t\t;INS0\r\n"
                     "\tDEFADSR <A=0.10, D=0.20, S=0.80, R=0.50>\r\n\tDEFVBTO <Delay=0.10, Depth=0.50, Rate=5.00>\r\n"
                     "\tDEFROOT \"piano\" <UNOTE=C4, CENT=-12, LPITCH=C-1, HPITCH=B9>\r\n\r\n"
                     "drum36 :\r\n\tdefadsr <r=1>\r\n\tDEFDRUM \"kick\" <SR=22050>\r\n\tDEFDRUM \"kick2\" <SR=8000>",
                     &doc, &messages));
    EXPECT_EQ(doc.middleCOctave, 3);
    ASSERT_EQ(doc.instruments.size(), 1u);
    const IdtBlock& ins = doc.instruments[0];
    EXPECT_EQ(ins.line, 6);
    EXPECT_TRUE(ins.hasEnvelope);
    // The envelope keeps A, D, S, R order, so index 2 is S=0.80.
    EXPECT_FLOAT_EQ(ins.envelope[2], 0.8f);
    EXPECT_TRUE(ins.hasVibrato);
    // The vibrato keeps Delay, Depth, Rate order, so index 2 is Rate.
    EXPECT_FLOAT_EQ(ins.vibrato[2], 5.0f);
    ASSERT_EQ(ins.samples.size(), 1u);
    EXPECT_EQ(ins.samples[0].title, "piano");
    // C4 gives (4+1)*12 = 60 even though MIDDLE_C was set to C3, matching NoteIndex.
    EXPECT_EQ(ins.samples[0].key, 60);
    EXPECT_EQ(ins.samples[0].cent, -12);
    EXPECT_EQ(ins.samples[0].lowPitch, 0);
    EXPECT_EQ(ins.samples[0].highPitch, 131);
    ASSERT_EQ(doc.drums.size(), 1u);
    EXPECT_EQ(doc.drums[0].index, 36);
    // The lower-case "defadsr <r=1>" still fills R, index 3.
    EXPECT_FLOAT_EQ(doc.drums[0].envelope[3], 1.0f);
    // The first DEFDRUM is the one at index 0.
    EXPECT_EQ(doc.drums[0].samples[0].sampleRate, 22050);
    ASSERT_EQ(messages.size(), 1u) << "a second DEFDRUM is a warning";
    EXPECT_EQ(messages[0].type, 2);
    EXPECT_EQ(messages[0].line, 14);
}

TEST(IdtText, RefusalsWithTheirLine) {
    // Each case gives a text, the line its one error must name and a phrase the message must
    // contain.
    const struct {
        const char* text;
        int32_t line;
        const char* contains;
    } cases[] = {
        {"FOO\n", 1, "Unknown statement"},
        {"DEFADSR <A=1>\n", 1, "outside an INS or DRUM block"},
        {"INS128:\n", 1, "outside 0 to 127"},
        // A refused header's block is refused with it, in one record, not once a statement.
        {"INS4997:\n\tDEFADSR <A=1>\n\tDEFVBTO <Rate=1>\n\tDEFROOT \"p\" <UNOTE=C4>\nINS2:\n", 1, "outside 0 to 127"},
        {"INS1:\nINS1:\n\tDEFADSR <A=1>\n", 2, "defined twice"},
        {"DRUM90:\n\tDEFDRUM \"k\" <SR=8000>\nMIDDLE_C = C4\n", 1, "outside 35 to 81"},
        {"DRUM34:\n", 1, "outside 35 to 81"},
        {"INS1:\nINS1:\n", 2, "defined twice"},
        {"DRUM40:\n\tDEFVBTO <Rate=1>\n", 2, "belongs in an INS block"},
        {"INS0:\n\tDEFDRUM \"k\" <SR=1>\n", 2, "belongs in a DRUM block"},
        {"INS0:\n\tDEFADSR A=1\n", 2, "between \"<\" and \">\""},
        {"INS0:\n\tDEFADSR <A=1, X=2>\n", 2, "Unknown item \"X\""},
        {"INS0:\n\tDEFADSR <A=1, a=2>\n", 2, "given twice"},
        {"INS0:\n\tDEFADSR <A=one>\n", 2, "no number"},
        {"INS0:\n\tDEFADSR <A>\n", 2, "has no \"=\""},
        {"INS0:\n\tDEFADSR <A=>\n", 2, "has no value"},
        {"INS0:\n\tDEFROOT piano <UNOTE=C4>\n", 2, "must be quoted"},
        {"INS0:\n\tDEFROOT \"piano <UNOTE=C4>\n", 2, "no closing quote"},
        {"INS0:\n\tDEFROOT \"\" <UNOTE=C4>\n", 2, "empty"},
        {"INS0:\n\tDEFROOT \"p\" <UNOTE=Db4>\n", 2, "no note name"},
        {"INS0:\n\tDEFROOT \"p\" <HPITCH=C10>\n", 2, "no note name"},
        {"DRUM36:\n\tDEFDRUM \"k\" <SR=1.5>\n", 2, "no whole number"},
        {"MIDDLE_C = D4\n", 1, "no C of octave"},
        {"MIDDLE_C C4\n", 1, "MIDDLE_C needs"},
        {"\n\n\nMIDDLE_C = C10\n", 4, "no C of octave"},
        {"INS0:\n\tDEFADSR <A=nan>\n", 2, "no number"},
    };
    for (const auto& c : cases) {
        IdtDocument doc;
        std::vector<IdtMessage> messages;
        EXPECT_FALSE(ParseIdtText(c.text, &doc, &messages)) << c.text;
        ASSERT_EQ(messages.size(), 1u) << c.text;
        // Type 3 marks an error, as against the type 2 warning above.
        EXPECT_EQ(messages[0].type, 3);
        EXPECT_EQ(messages[0].line, c.line) << c.text;
        EXPECT_NE(messages[0].text.find(c.contains), std::string::npos) << messages[0].text;
    }
}

TEST(IdtText, NoteNames) {
    // The index is (octave+1)*12 plus the semitone, with a sharp adding one: a#4 = 5*12+10 = 70
    // and B9 = 10*12+11 = 131. An unknown letter, a missing octave or a plus sign each give -1.
    EXPECT_EQ(NoteIndex("C-1"), 0);
    EXPECT_EQ(NoteIndex("c#-1"), 1);
    EXPECT_EQ(NoteIndex("B9"), 131);
    EXPECT_EQ(NoteIndex("a#4"), 70);
    EXPECT_EQ(NoteIndex("H4"), -1);
    EXPECT_EQ(NoteIndex("C"), -1);
    EXPECT_EQ(NoteIndex("C+4"), -1);
}

TEST(IdtloadLibrary, ExportsOnlyTheFactory) {
    // The exact string, with its trailing space, means that factory is the only defined dynamic
    // symbol.
    EXPECT_EQ(testing_support::DefinedDynamicSymbols(testing_support::BinDir() + "/Idtload.so"),
              "CreateIdtloadInstance ");
}
