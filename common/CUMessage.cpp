/*
 * Turns library messages into message boxes, records sent to a window, or text on standard output,
 * as the mode number asks. The resource variants load their caption and format from string
 * resources and then format them; the variadic entry points only wrap their va_list forms.
 * OutputCUMessage is the common sink for mode 2. With a window it sends the prefixed text in
 * LocateRecord pieces that never split a UTF-8 character; without one it prints the whole text.
 * The handler's window therefore decides which of these paths mode 2 takes.
 */
#include "CUMessage.h"

#include "CUDllFile.h"
#include "TextFunctions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

C_CUMsgHandler g_CUMsgHandler;

namespace {

// 256 - 1 = 255 bytes, which leaves room for the terminating zero in every record.
constexpr size_t kFieldText = sizeof LocateRecord::text - 1;  // the bytes of text a record holds

// Copies at most 255 characters and always terminates.
void CopyField(char (&field)[256], const std::string& text) {
    // Capping at 255 keeps field[n] inside the 256-byte array; a 300-character source name keeps
    // its first 255 characters.
    size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

C_CUString LoadResource(unsigned int id) {
    C_CUString s;
    s.LoadString(id);
    return s;
}

// Finished texts are written as they are: a "%" in them is never a format again.
void PrintUnchanged(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Formats a format text that comes from our own string resources.
std::string FormatResource(const C_CUString& format, va_list args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return StringFormatV(format.c_str(), args);
#pragma GCC diagnostic pop
}

}  // namespace

C_CUString MessageTypePrefix(int type) {
    if (type == 3) return LoadResource(IDS_CU_ERROR_PREFIX);
    if (type == 2) return LoadResource(IDS_CU_WARNING_PREFIX);
    return C_CUString();
}

int OutputCUMessage(WindowHandle window, int type, const char* text, const char* source, int line) {
    // A null text reads as "", so the type prefix still goes out on its own.
    const std::string whole = MessageTypePrefix(type) + (text ? text : "");
    const std::string from = source ? source : "";
    if (!window) {
        // The output reads, for example, "a.cpp (12):text\n".
        if (!from.empty()) PrintUnchanged(from + " (" + std::to_string(line) + "):" + whole + "\n");
        else PrintUnchanged(whole + "\n");
        return 0;
    }
    // The record starts zeroed; source and line are set once and are repeated in every piece.
    LocateRecord record{};
    CopyField(record.source, from);
    record.line = line;
    platform::LRESULT answer = 0;
    size_t at = 0;
    // A do-while loop, so an empty message still sends one record with empty text.
    do {
        const size_t n = Utf8PieceLength(whole, at, kFieldText);
        // For 600 bytes of ASCII the pieces are 255, 255 and 90 bytes; the first two carry type |
        // 0x100 and the last carries the plain type. Only the window's answer to the last piece is
        // returned.
        record.type = at + n < whole.size() ? type | kLocateTextContinues : type;
        std::memcpy(record.text, whole.data() + at, n);
        record.text[n] = '\0';
        answer = platform::SendMessage(window, UWM_CU_MESSAGE, 0, reinterpret_cast<platform::LPARAM>(&record));
        at += n;
    } while (at < whole.size());
    return static_cast<int>(answer);
}

int ShowFormattedMessageBox(WindowHandle window, const char* caption, const char* format, unsigned int boxType,
                            va_list args) {
    std::string text = StringFormatV(format, args);
    return platform::ShowMessageBox(window, text, caption ? caption : "", boxType);
}

int ShowResMessageBox(WindowHandle window, unsigned int captionId, unsigned int formatId, unsigned int boxType,
                      va_list args) {
    C_CUString format = LoadResource(formatId);
    C_CUString caption;
    // When the caption resource fails to load, the program's file path becomes the caption.
    if (!caption.LoadString(captionId)) caption = platform::ModuleFileName(platform::ProgramModule());
    return platform::ShowMessageBox(window, FormatResource(format, args), caption, boxType);
}

int OutputResMessage(WindowHandle window, int type, unsigned int formatId, va_list args) {
    std::string text;
    // A formatId of 0 leaves the text empty, yet a record of the type, with its prefix, is still
    // output.
    if (formatId != 0) text = FormatResource(LoadResource(formatId), args);
    return OutputCUMessage(window, type, text.c_str(), nullptr, 0);
}

int C_CUMsgHandler::MessageV(int mode, const char* caption, const char* format, unsigned int boxType, va_list args) {
    switch (mode) {
    case 0: return 0;
    case 1: return ShowFormattedMessageBox(m_hWnd, caption, format, boxType, args);
    // In mode 2 boxType serves as the message type of the record.
    case 2: return OutputCUMessage(m_hWnd, static_cast<int>(boxType), StringFormatV(format, args).c_str(), nullptr, 0);
    case 3: PrintUnchanged(MessageTypePrefix(static_cast<int>(boxType)) + StringFormatV(format, args)); return 1;
    // Unknown modes output nothing: mode 5, for example, answers 2.
    default: return mode - 3;
    }
}

int C_CUMsgHandler::Message(int mode, const char* caption, const char* format, unsigned int boxType, ...) {
    va_list args;
    va_start(args, boxType);
    int result = MessageV(mode, caption, format, boxType, args);
    va_end(args);
    return result;
}

int C_CUMsgHandler::ResMessageV(int mode, unsigned int captionId, unsigned int formatId, unsigned int boxType,
                                va_list args) {
    switch (mode) {
    case 0: return 0;
    case 1: return ShowResMessageBox(m_hWnd, captionId, formatId, boxType, args);
    case 2: return OutputResMessage(m_hWnd, static_cast<int>(boxType), formatId, args);
    case 3:
        PrintUnchanged(MessageTypePrefix(static_cast<int>(boxType)) + FormatResource(LoadResource(formatId), args));
        return 1;
    default: return mode - 3;
    }
}

int C_CUMsgHandler::ResMessage(int mode, unsigned int captionId, unsigned int formatId, unsigned int boxType, ...) {
    va_list args;
    va_start(args, boxType);
    int result = ResMessageV(mode, captionId, formatId, boxType, args);
    va_end(args);
    return result;
}
