/*
 * Sends each box through an atomically held hook. With no hook installed, it prints to standard
 * error and answers the default button taken from the type bits.
 */
#include "MessageBox.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {
std::atomic<MessageBoxHook> g_hook{nullptr};
}

int DefaultButton(unsigned int type) {
    // Buttons of each box kind, in the order the default-button bits count them.
    static constexpr int kButtons[][3] = {
        {IDOK, IDOK, IDOK},            // MB_OK
        {IDOK, IDCANCEL, IDOK},        // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, IDYES},          // MB_YESNO
        {IDRETRY, IDCANCEL, IDRETRY},  // MB_RETRYCANCEL
    };
    unsigned int kind = type & 0xF;
    // The low four bits pick the row and bits 8-11 the column. For example, MB_YESNOCANCEL |
    // MB_DEFBUTTON2 (0x103) gives row 3, column 1: IDNO.
    unsigned int index = (type >> 8) & 0xF;
    if (kind >= std::size(kButtons)) return IDOK;
    // An unknown kind answers IDOK, and a default index past the third button falls back to the
    // first.
    if (index > 2) index = 0;
    return kButtons[kind][index];
}

int ConsoleMessageBox(WindowHandle, const std::string& text, const std::string& caption, unsigned int type) {
    if (caption.empty()) std::fprintf(stderr, "%s\n", text.c_str());
    else std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return DefaultButton(type);
}

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned int type) {
    // The hook is read once, so a hook swapped meanwhile does not change which one this call uses.
    MessageBoxHook hook = g_hook.load();
    return hook ? hook(owner, text, caption, type) : ConsoleMessageBox(owner, text, caption, type);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) { return g_hook.exchange(hook); }

MessageBoxHook SetMessageBoxHookIfNone(MessageBoxHook hook) {
    MessageBoxHook expected = nullptr;
    // On failure, compare_exchange_strong stores the installed hook in `expected`, which is then
    // answered.
    return g_hook.compare_exchange_strong(expected, hook) ? hook : expected;
}

}  // namespace platform
