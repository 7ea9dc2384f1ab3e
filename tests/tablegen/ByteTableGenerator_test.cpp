// The byte-table generators: byte order, the plain and the conditional layout of the C form, and
// the builders.
#include "tablegen/ByteTableGenerator.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<C_ByteTableGenerator> CTable() { return C_ByteTableGeneratorBuilder_C().CreateGenerator(); }

TEST(ByteTableGenerator, DwordsGoLeastSignificantByteFirst) {
    auto table = CTable();
    table->AddDword(0x11223344u);
    table->AddByte(0xAB);
    table->AddDword(0xFF000000u);
    EXPECT_EQ(table->GetBytes(), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xAB, 0x00, 0x00, 0x00, 0xFF}));
}

TEST(ByteTableGenerator, ConditionalCTableLayout) {
    auto table = CTable();
    table->SetName("ColorFlyIndexTable", "aby");
    EXPECT_EQ(table->GetName(), "abyColorFlyIndexTable");
    table->SetCondition("(FLAG_ColorFly)");
    for (uint8_t b : {0x0, 0x1F, 0xFF}) table->AddByte(b);
    C_TextModeFile out;
    table->Write(out);
    EXPECT_EQ(out.Bytes(),
              "#include \"Platform.h\"\r\n#include \"SynthesizerParam_C.h\"\r\n"
              "#if (FLAG_ColorFly)\r\n"
              "__attribute__((aligned (4))) const BYTE abyColorFlyIndexTable [] = {\r\n"
              "\t0x0,\r\n\t0x1F,\r\n\t0xFF \r\n"
              "};\r\n#else\r\n#define abyColorFlyIndexTable\tNULL\r\n#endif\r\n");
}

TEST(ByteTableGenerator, EmptyConditionalTableKeepsItsFrame) {
    auto table = CTable();
    table->SetName("ColorFlyDeltaTable", "aby");
    table->SetCondition("(FLAG_ColorFly)");
    C_TextModeFile out;
    table->Write(out);
    EXPECT_EQ(out.Bytes(),
              "#include \"Platform.h\"\r\n#include \"SynthesizerParam_C.h\"\r\n#if (FLAG_ColorFly)\r\n"
              "__attribute__((aligned (4))) const BYTE abyColorFlyDeltaTable [] = {\r\n"
              "};\r\n#else\r\n#define abyColorFlyDeltaTable\tNULL\r\n#endif\r\n");
}

// Without a condition a table is the header, the array and the closing, with no line end after it;
// the base generator ignores a condition.
TEST(ByteTableGenerator, PlainTablesAndTheBaseBuilder) {
    const char* expected =
        "#include \"Platform.h\"\r\n#include \"SynthesizerParam_C.h\"\r\n"
        "__attribute__((aligned (4))) const BYTE abyT [] = {\r\n\t0x7 \r\n};";
    auto plain = CTable();
    C_ByteTableGenerator base;
    base.SetFormats(C_ByteTableGeneratorBuilder_C::kFormats);
    base.SetCondition("(1)");
    for (C_ByteTableGenerator* table : {plain.get(), &base}) {
        table->SetName("T", "aby");
        table->AddByte(7);
        C_TextModeFile out;
        table->Write(out);
        EXPECT_EQ(out.Bytes(), expected);
    }
    EXPECT_EQ(C_ByteTableGeneratorBuilder().CreateGenerator(), nullptr);
}

}  // namespace
