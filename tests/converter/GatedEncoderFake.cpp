// A test double of the outside encoder that holds the job it is given until the test lets it go,
// so that a test can stop a converter in the middle of a job, at a state it knows. Its gate is
// the environment's ENCODER_GATE, "<said>,<held>": two inherited file descriptors. It writes a
// byte of its output (the draft then lies in the job's folder beside the files of the steps
// before), writes "in\n" to <said>, and waits until a byte arrives on <held> or the test's end of
// it closes (as it does when the test ends); then it answers that it refused the sound.
#include "platform/Export.h"
#include "platform/MessageTarget.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

PLATFORM_EXPORT int GenerateSpeechTempFile(const char*, const char* output, int, int, int, void*,
                                           platform::WindowHandle) {
    int said = -1;
    int held = -1;
    const char* gate = std::getenv("ENCODER_GATE");
    if (gate == nullptr || std::sscanf(gate, "%d,%d", &said, &held) != 2) return 0;
    if (FILE* draft = std::fopen(output, "wb")) {
        std::fputc(0, draft);
        std::fclose(draft);
    }
    if (write(said, "in\n", 3) != 3) return 0;
    char byte = 0;
    while (read(held, &byte, 1) < 0 && errno == EINTR) {}
    return 0;
}
