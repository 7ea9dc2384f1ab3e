#include "tablegen/ByteTableGenerator.h"

const S_ByteTableFormats C_ByteTableGeneratorBuilder_C::kFormats = {
    "__attribute__((aligned (4))) const BYTE %s [] = {\n",          "\t0x%X,\n", "\t0x%X \n",
    "#include \"Platform.h\"\n#include \"SynthesizerParam_C.h\"\n", "};",
};

void C_ByteTableGenerator::AddDword(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) AddByte(static_cast<uint8_t>(value >> shift));
}

void C_ByteTableGenerator::AddByte(uint8_t value) { m_bytes.push_back(value); }

void C_ByteTableGenerator::SetFormats(const S_ByteTableFormats& formats) {
    m_arrayHead = formats.arrayHead;
    m_item = formats.item;
    m_lastItem = formats.lastItem;
    m_fileHeader = formats.fileHeader;
    m_closing = formats.closing;
}

void C_ByteTableGenerator::SetName(const std::string& baseName, const std::string& prefix) {
    m_name = prefix + baseName;
}

void C_ByteTableGenerator::WriteArray(C_TextModeFile& out) {
    out.Print(m_arrayHead.c_str(), m_name.c_str());
    for (size_t i = 0; i < m_bytes.size(); ++i)
        out.Print((i + 1 < m_bytes.size() ? m_item : m_lastItem).c_str(), static_cast<unsigned>(m_bytes[i]));
    out.Put(m_closing);
}

void C_ByteTableGenerator::Write(C_TextModeFile& out) {
    out.Put(m_fileHeader);
    WriteArray(out);
}

void C_ByteTableGenerator_NullTable::SetCondition(const std::string& condition) {
    m_condition = condition;
    m_conditional = true;
}

void C_ByteTableGenerator_NullTable::Write(C_TextModeFile& out) {
    if (!m_conditional) {
        C_ByteTableGenerator::Write(out);
        return;
    }
    out.Put(m_fileHeader);
    out.Print("#if %s\n", m_condition.c_str());
    WriteArray(out);
    out.Print("\n#else\n#define %s\tNULL\n#endif\n", m_name.c_str());
}

std::unique_ptr<C_ByteTableGenerator> C_ByteTableGeneratorBuilder_C::CreateGenerator() {
    auto table = std::make_unique<C_ByteTableGenerator_NullTable>();
    table->SetFormats(kFormats);
    return table;
}
