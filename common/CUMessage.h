// Messages and message modes: how the library shows or hands on what it has to say. The caller
// picks a mode: 0 silent, 1 message box, 2 a LocateRecord to the handler's window (printed on
// standard output when there is none), 3 printed on standard output.
#pragma once

#include "CUString.h"
#include "platform/MessageBox.h"
#include "platform/MessageTarget.h"

#include <cstdarg>
#include <cstdint>

using platform::WindowHandle;

// The message record sent to a message window; the layout is shared with the workbench.
struct LocateRecord {
    std::int32_t type;  // 1 information, 2 warning, 3 error, 7 a relayed line of an outside tool
    char source[256];   // source file name, "" when none
    std::int32_t line;  // line in the source, 0 when none
    char text[256];     // prefix and message text, at most 255 bytes (see kLocateTextContinues)
};
static_assert(sizeof(LocateRecord) == 520, "LocateRecord is a 520-byte record");

// A message longer than the text field travels in several records sent one right after the
// other, each with a piece of at most 255 bytes (never a UTF-8 character split): every record but
// the last has this bit set in its type, the message's type in the low bits. A window that knows
// it joins the pieces into the one message; one that does not shows each piece by itself.
constexpr std::int32_t kLocateTextContinues = 0x100;

// Sent synchronously with wParam 0 and lParam the address of a LocateRecord.
constexpr std::uint32_t UWM_CU_MESSAGE = platform::WM_USER + 100;

// String resources of the library's messages.
constexpr unsigned int IDS_CU_ERROR_PREFIX = 40960;    // type-3 prefix, caption of path checks
constexpr unsigned int IDS_CU_WARNING_PREFIX = 40961;  // type-2 prefix
constexpr unsigned int IDS_CU_FOLDER_MISSING = 41217;  // one "%s": the folder
constexpr unsigned int IDS_CU_FILE_MISSING = 41218;    // one "%s": the file

// The prefix of a message type: resource 40960 for 3, 40961 for 2, "" otherwise.
C_CUString MessageTypePrefix(int type);

// Fills a record (the source cut to 255 characters) with the type's prefix and the text and sends it
// to the window, a longer text in several records (kLocateTextContinues), answering the window's
// answer to the last; without a window prints "source (line):text\n" (or "text\n" without a source)
// whole on standard output and answers 0.
int OutputCUMessage(WindowHandle window, int type, const char* text, const char* source, int line);

// Formats (printf rules, the whole text) and shows a message box; answers the button.
int ShowFormattedMessageBox(WindowHandle window, const char* caption, const char* format, unsigned int boxType,
                            va_list args);
// The same with caption and format taken from string resources; the program's path is the caption
// when the caption resource cannot be loaded.
int ShowResMessageBox(WindowHandle window, unsigned int captionId, unsigned int formatId, unsigned int boxType,
                      va_list args);
// Formats resource `formatId` (nothing for 0) and hands it to OutputCUMessage without a source.
int OutputResMessage(WindowHandle window, int type, unsigned int formatId, va_list args);

class C_CUMsgHandler {
public:
    C_CUMsgHandler() = default;
    virtual ~C_CUMsgHandler() = default;

    WindowHandle GetWindow() const { return m_hWnd; }
    void SetWindow(WindowHandle window) { m_hWnd = window; }

    // Mode 0: 0. Mode 1: a message box. Mode 2: a record of type boxType to the window. Mode 3: the
    // type prefix and the text on standard output (no line break added), 1. Other modes: mode - 3.
    int Message(int mode, const char* caption, const char* format, unsigned int boxType, ...)
        __attribute__((format(printf, 4, 6)));
    int MessageV(int mode, const char* caption, const char* format, unsigned int boxType, va_list args);

    // The same modes with caption and format from string resources (mode 3 does not print the caption).
    int ResMessage(int mode, unsigned int captionId, unsigned int formatId, unsigned int boxType, ...);
    int ResMessageV(int mode, unsigned int captionId, unsigned int formatId, unsigned int boxType, va_list args);

private:
    WindowHandle m_hWnd = nullptr;
};

// The process-wide handler; its window stays null in the converter.
extern C_CUMsgHandler g_CUMsgHandler;
