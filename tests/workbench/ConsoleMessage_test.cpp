/*
 * Checks that WriteConsoleMessage turns a level, a text and a message id into one console line, or
 * into nothing, as the console options decide. Status mode adds a prefix chosen by level, ids
 * below UWM_OUTPUT_LOG write nothing, and a null stream gives kConsoleUnavailable.
 */
#include "workbench/ConsoleMessage.h"

#include "interfaces/PluginInterface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What WriteConsoleMessage wrote into a scratch stream.
std::string Written(const S_ConsoleOptions& options, int level, const QString& text, uint32_t message, int* result) {
    // Writes into a scratch file, then rewinds it and reads back every byte written.
    std::FILE* out = std::tmpfile();
    *result = WriteConsoleMessage(options, level, text, message, out);
    std::rewind(out);
    std::string bytes;
    for (int c; (c = std::fgetc(out)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(out);
    return bytes;
}

}  // namespace

TEST(ConsoleMessage, LinesPrefixesAndSilence) {
    // Default options are the GUI case, which writes nothing; only the fourth field differs
    // between plain and status, and it adds the prefixes.
    const S_ConsoleOptions gui{};
    const S_ConsoleOptions plain{true, false, false, false};
    const S_ConsoleOptions status{true, false, false, true};
    struct Case {
        S_ConsoleOptions options;
        int level;
        const char* text;
        uint32_t message;
        std::string written;
    };
    const Case cases[] = {
        {gui, 16, "hidden", UWM_OUTPUT_LOG, ""},
        {plain, 16, "plain", UWM_OUTPUT_LOG, "plain\n"},
        {status, 16, "bad", UWM_OUTPUT_LOG, "Error: bad\n"},
        {status, 48, "careful", UWM_DEBUG_LOG, "Warning: careful\n"},
        {status, 64, "fine", UWM_OUTPUT_LOG, "Information: fine\n"},
        {status, 0, "no level", UWM_OUTPUT_LOG, "no level\n"},
        {status, 64, "below", UWM_OUTPUT_LOG - 1, ""},
        {plain, 64, "caf\xC3\xA9 \x1B[2J", UWM_OUTPUT_LOG, "caf\xC3\xA9 \\x1B[2J\n"},
    };
    for (const Case& c : cases) {
        int result = 0;
        EXPECT_EQ(Written(c.options, c.level, QString::fromUtf8(c.text), c.message, &result), c.written) << c.text;
        // The call returns 1 even when it writes nothing.
        EXPECT_EQ(result, 1) << c.text;
    }
    EXPECT_EQ(WriteConsoleMessage(plain, 64, "x", UWM_OUTPUT_LOG, nullptr), kConsoleUnavailable);
}
