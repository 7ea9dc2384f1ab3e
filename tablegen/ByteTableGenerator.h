// C_ByteTableGenerator, C_ByteTableGenerator_NullTable, C_ByteTableGeneratorBuilder and
// C_ByteTableGeneratorBuilder_C (byte tables): a byte array written as source text the firmware
// links in. The formats say how: a file header, the array head (with the array name), one item
// line per byte (the last byte with its own format) and a closing text. A conditional table wraps
// the array in "#if <condition>" and defines the name as NULL otherwise. A form with a guard
// opens the text with a comment naming the table and an include guard made of the base name
// ("VXLCurveTable" -> VXLCURVETABLE_H) and closes the guard at the end, so a second include of the
// header in one file adds nothing; the header still defines the array, so it belongs in one .c
// file.
//
//   C_ByteTableGeneratorBuilder_C builder;
//   std::unique_ptr<C_ByteTableGenerator> table = builder.CreateGenerator();
//   table->SetName("VXLCurveTable", "aby");            // abyVXLCurveTable
//   table->SetCondition("(1)");
//   table->AddDword(0xFF000000);                       // 00 00 00 FF
//   C_TextModeFile out;
//   table->Write(out);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tablegen/TextModeFile.h"

// The printf formats of one source form: the array head takes the name (%s), items a byte (%X).
struct S_ByteTableFormats {
    const char* arrayHead;
    const char* item;
    const char* lastItem;
    const char* fileHeader;
    const char* closing;
    // The comment and guard before everything (the array name, then the guard name twice) and the
    // guard's end on a line of its own (the guard name); null: no guard.
    const char* guardHead = nullptr;
    const char* guardEnd = nullptr;
};

class C_ByteTableGenerator {
public:
    virtual ~C_ByteTableGenerator() = default;
    // Appends the four bytes of value, least significant first.
    virtual void AddDword(uint32_t value);
    virtual void AddByte(uint8_t value);
    virtual void SetFormats(const S_ByteTableFormats& formats);
    // Tables without a condition ignore it.
    virtual void SetCondition(const std::string&) {}
    // The array name: prefix + base name.
    virtual void SetName(const std::string& baseName, const std::string& prefix);
    // The file header, the array head, the item lines and the closing.
    virtual void Write(C_TextModeFile& out);

    const std::string& GetName() const { return m_name; }
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

protected:
    // The array head, the item lines and the closing.
    void WriteArray(C_TextModeFile& out);
    // The guard's comment and opening, and its end (after a line end when the text before has none).
    void WriteGuardHead(C_TextModeFile& out);
    void WriteGuardEnd(C_TextModeFile& out, bool atLineStart);

    std::string m_name;
    std::string m_baseName;
    std::string m_guardHead;
    std::string m_guardEnd;
    std::string m_arrayHead;
    std::string m_fileHeader;
    std::string m_closing;
    std::string m_item;
    std::string m_lastItem;
    std::vector<uint8_t> m_bytes;
};

// A table that, once given a condition, is only defined where the condition holds; elsewhere its
// name is NULL.
class C_ByteTableGenerator_NullTable : public C_ByteTableGenerator {
public:
    void SetCondition(const std::string& condition) override;
    void Write(C_TextModeFile& out) override;

private:
    std::string m_condition;
    bool m_conditional = false;
};

class C_ByteTableGeneratorBuilder {
public:
    virtual ~C_ByteTableGeneratorBuilder() = default;
    // The base builds nothing.
    virtual std::unique_ptr<C_ByteTableGenerator> CreateGenerator() { return nullptr; }
};

// Conditional tables in C: "__attribute__((aligned (4))) const BYTE name [] = {" ... "};".
class C_ByteTableGeneratorBuilder_C : public C_ByteTableGeneratorBuilder {
public:
    static const S_ByteTableFormats kFormats;
    std::unique_ptr<C_ByteTableGenerator> CreateGenerator() override;
};
