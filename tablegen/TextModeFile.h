// C_TextModeFile (text-mode output): the text of one output file, built in memory with printf-style
// pieces in which every "\n" is stored as CR LF, then written over the target in one safe replace.
// The firmware tools that read the generator's files expect DOS line ends whatever the host.
//
//   C_TextModeFile out;
//   out.Print("#define %s\t0x%X\n", "UINT32_TempBufSize", 0x24u);   // "...\t0x24\r\n"
//   if (!out.Save(folder + "SynthesizerParam_C.h")) ...             // the old file is kept
#pragma once

#include <string>

class C_TextModeFile {
public:
    // Appends the formatted text with each "\n" written as "\r\n".
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends text as it stands (its "\n" become "\r\n" as well).
    void Put(const std::string& text);

    const std::string& Bytes() const { return m_bytes; }
    // Replaces the file at path with the text (an empty text gives an empty file). False, with
    // the file as it was, when the file cannot be written.
    bool Save(const std::string& path) const;

private:
    std::string m_bytes;
};
