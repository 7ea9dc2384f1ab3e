/*
 * Turns a list of bytes into C source text, using printf-style formats that a builder fills in.
 * The bytes come in through AddByte or AddDword. Write then prints the parts in a fixed order:
 * optional guard head, file header, array head, one item line per byte, closing text, optional
 * guard end. The null-table subclass can wrap the array in "#if condition" and define the name as
 * NULL in the #else branch. SetFormats and SetName must be called before Write, because Write only
 * prints the strings they stored.
 */
#include "tablegen/ByteTableGenerator.h"

#include <cctype>

// Formats used by every C builder; the closing "};" ends without a newline, so the guard end must
// start a new line after it.
const S_ByteTableFormats C_ByteTableGeneratorBuilder_C::kFormats = {
    "__attribute__((aligned (4))) const BYTE %s [] = {\n",
    "\t0x%X,\n",
    "\t0x%X \n",
    "#include \"Platform.h\"\n#include \"SynthesizerParam_C.h\"\n",
    "};",
    "/* Defines the table %s: include this header in one .c file of the firmware only. */\n#ifndef %s\n#define "
    "%s\n",
    "#endif /* %s */\n",
};

namespace {

// "VXLCurveTable" -> "VXLCURVETABLE_H".
std::string GuardName(const std::string& baseName) {
    // Each character that is not a letter or digit becomes '_', and letters are upper-cased, so
    // "my-table" gives "MY_TABLE_H".
    std::string guard;
    for (char c : baseName)
        guard += std::isalnum(static_cast<unsigned char>(c))
                     ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                     : '_';
    return guard + "_H";
}

}  // namespace

void C_ByteTableGenerator::AddDword(uint32_t value) {
    // Little-endian order: 0x12345678 adds the bytes 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) AddByte(static_cast<uint8_t>(value >> shift));
}

void C_ByteTableGenerator::AddByte(uint8_t value) { m_bytes.push_back(value); }

void C_ByteTableGenerator::SetFormats(const S_ByteTableFormats& formats) {
    m_arrayHead = formats.arrayHead;
    m_item = formats.item;
    m_lastItem = formats.lastItem;
    m_fileHeader = formats.fileHeader;
    m_closing = formats.closing;
    // A null guard pointer becomes an empty string, which turns off both WriteGuardHead and
    // WriteGuardEnd.
    m_guardHead = formats.guardHead ? formats.guardHead : "";
    m_guardEnd = formats.guardEnd ? formats.guardEnd : "";
}

void C_ByteTableGenerator::SetName(const std::string& baseName, const std::string& prefix) {
    m_baseName = baseName;
    m_name = prefix + baseName;
}

void C_ByteTableGenerator::WriteGuardHead(C_TextModeFile& out) {
    if (m_guardHead.empty()) return;
    const std::string guard = GuardName(m_baseName);
    // The guard head format takes three strings: the array name for the comment, then the guard
    // name for #ifndef and again for #define.
    out.Print(m_guardHead.c_str(), m_name.c_str(), guard.c_str(), guard.c_str());
}

void C_ByteTableGenerator::WriteGuardEnd(C_TextModeFile& out, bool atLineStart) {
    if (m_guardEnd.empty()) return;
    // The caller says whether the output is already at the start of a line; if not, a newline is
    // added so the #endif stands on its own line.
    if (!atLineStart) out.Put("\n");
    out.Print(m_guardEnd.c_str(), GuardName(m_baseName).c_str());
}

void C_ByteTableGenerator::WriteArray(C_TextModeFile& out) {
    out.Print(m_arrayHead.c_str(), m_name.c_str());
    for (size_t i = 0; i < m_bytes.size(); ++i)
        out.Print((i + 1 < m_bytes.size() ? m_item : m_lastItem).c_str(), static_cast<unsigned>(m_bytes[i]));
    out.Put(m_closing);
}

void C_ByteTableGenerator::Write(C_TextModeFile& out) {
    WriteGuardHead(out);
    out.Put(m_fileHeader);
    WriteArray(out);
    // False because the closing "};" leaves the output mid-line.
    WriteGuardEnd(out, false);
}

void C_ByteTableGenerator_NullTable::SetCondition(const std::string& condition) {
    m_condition = condition;
    m_conditional = true;
}

void C_ByteTableGenerator_NullTable::Write(C_TextModeFile& out) {
    // Without SetCondition the table is written unconditionally, exactly as the base class writes
    // it.
    if (!m_conditional) {
        C_ByteTableGenerator::Write(out);
        return;
    }
    WriteGuardHead(out);
    out.Put(m_fileHeader);
    out.Print("#if %s\n", m_condition.c_str());
    WriteArray(out);
    // This text ends with a newline, which is why WriteGuardEnd is told the output is already at a
    // line start.
    out.Print("\n#else\n#define %s\tNULL\n#endif\n", m_name.c_str());
    WriteGuardEnd(out, true);
}

std::unique_ptr<C_ByteTableGenerator> C_ByteTableGeneratorBuilder_C::CreateGenerator() {
    // Every generator this builder makes is a null table, so SetCondition has an effect on it.
    auto table = std::make_unique<C_ByteTableGenerator_NullTable>();
    table->SetFormats(kFormats);
    return table;
}
