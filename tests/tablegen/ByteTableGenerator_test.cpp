// The byte-table generators: byte order, the plain and the conditional layout of the C form, and
// the builders.
#include "tablegen/ByteTableGenerator.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<C_ByteTableGenerator> CTable() { return C_ByteTableGeneratorBuilder_C().CreateGenerator(); }

// Dwords are written least significant byte first, so 0x11223344 becomes 44 33 22 11. A byte
// between two dwords adds no padding, which puts 0xFF000000 at offsets 5 to 8 as 00 00 00 FF.
TEST(ByteTableGenerator, DwordsGoLeastSignificantByteFirst) {
    auto table = CTable();
    table->AddDword(0x11223344u);
    table->AddByte(0xAB);
    table->AddDword(0xFF000000u);
    EXPECT_EQ(table->GetBytes(), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xAB, 0x00, 0x00, 0x00, 0xFF}));
}

TEST(ByteTableGenerator, ConditionalCTableLayout) {
    auto table = CTable();
    // The prefix goes in front of the name in GetName. The include guard is built from the bare
    // name, upper-cased, with _H added.
    table->SetName("ColorFlyIndexTable", "aby");
    EXPECT_EQ(table->GetName(), "abyColorFlyIndexTable");
    // The condition text is copied as given into the #if line. The #else branch then defines the
    // table's full name as NULL.
    table->SetCondition("(FLAG_ColorFly)");
    for (uint8_t b : {0x0, 0x1F, 0xFF}) table->AddByte(b);
    C_TextModeFile out;
    table->Write(out);
    // Every line ends in CRLF. Bytes are printed in hex without leading zeros (0x0, 0x1F), each
    // followed by a comma except the last, which is followed by a space.
    EXPECT_EQ(out.Bytes(),
              "/* Defines the table abyColorFlyIndexTable: include this header in one .c file of the firmware "
              "only. */\r\n"
              "#ifndef COLORFLYINDEXTABLE_H\r\n#define COLORFLYINDEXTABLE_H\r\n"
              "#include \"Platform.h\"\r\n#include \"SynthesizerParam_C.h\"\r\n"
              "#if (FLAG_ColorFly)\r\n"
              "__attribute__((aligned (4))) const BYTE abyColorFlyIndexTable [] = {\r\n"
              "\t0x0,\r\n\t0x1F,\r\n\t0xFF \r\n"
              "};\r\n#else\r\n#define abyColorFlyIndexTable\tNULL\r\n#endif\r\n"
              "#endif /* COLORFLYINDEXTABLE_H */\r\n");
}

// With no bytes added, the braces, the #if/#else frame and the guard are still written in full,
// just with nothing between the braces.
TEST(ByteTableGenerator, EmptyConditionalTableKeepsItsFrame) {
    auto table = CTable();
    table->SetName("ColorFlyDeltaTable", "aby");
    table->SetCondition("(FLAG_ColorFly)");
    C_TextModeFile out;
    table->Write(out);
    EXPECT_EQ(out.Bytes(),
              "/* Defines the table abyColorFlyDeltaTable: include this header in one .c file of the firmware "
              "only. */\r\n"
              "#ifndef COLORFLYDELTATABLE_H\r\n#define COLORFLYDELTATABLE_H\r\n"
              "#include \"Platform.h\"\r\n#include \"SynthesizerParam_C.h\"\r\n#if (FLAG_ColorFly)\r\n"
              "__attribute__((aligned (4))) const BYTE abyColorFlyDeltaTable [] = {\r\n"
              "};\r\n#else\r\n#define abyColorFlyDeltaTable\tNULL\r\n#endif\r\n"
              "#endif /* COLORFLYDELTATABLE_H */\r\n");
}

// Without a condition a table is the guard, the header, the array and the closing, and the guard's
// end on a line of its own; the base generator ignores a condition.
TEST(ByteTableGenerator, PlainTablesAndTheBaseBuilder) {
    // One expected text serves both generators, so the base generator must drop the "(1)"
    // condition set on it below.
    const char* expected =
        "/* Defines the table abyT: include this header in one .c file of the firmware only. */\r\n"
        "#ifndef T_H\r\n#define T_H\r\n"
        "#include \"Platform.h\"\r\n#include \"SynthesizerParam_C.h\"\r\n"
        "__attribute__((aligned (4))) const BYTE abyT [] = {\r\n\t0x7 \r\n};\r\n#endif /* T_H */\r\n";
    auto plain = CTable();
    // A base generator has no formats of its own, so it is given the C builder's kFormats by hand
    // to print the same text.
    C_ByteTableGenerator base;
    base.SetFormats(C_ByteTableGeneratorBuilder_C::kFormats);
    base.SetCondition("(1)");
    // Both generators are driven through the base pointer and must write byte-identical output.
    for (C_ByteTableGenerator* table : {plain.get(), &base}) {
        table->SetName("T", "aby");
        table->AddByte(7);
        C_TextModeFile out;
        table->Write(out);
        EXPECT_EQ(out.Bytes(), expected);
    }
    // The base builder creates no generator at all, which is why CTable goes through the C
    // builder.
    EXPECT_EQ(C_ByteTableGeneratorBuilder().CreateGenerator(), nullptr);
}

}  // namespace
