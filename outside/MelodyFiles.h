// What the two melody stand-ins share: a MIDI file opened with its events through the melody
// service, released when it goes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/SafeReplace.h"

#include "services/melodyio/MelodyFile.h"
#include "services/melodyio/MelodyFileFormat.h"

class C_OpenMelody {
public:
    // `who` names the stand-in in its failure line, which says why the service refused the file.
    // The service writes some of its reasons without ending the line; the failure line ends it
    // first, so every line stays whole.
    C_OpenMelody(const char* path, const char* who) {
        std::string why = "no file named";
        if (path) {
            C_MelodyFileFormat* format = new C_MelodyFileFormat;
            // The service's format object makes its own file objects.
            m_file = static_cast<C_MelodyFile*>(format->Open(path, 1));
            why = format->FailReason();
            format->Release();
        }
        while (!why.empty() && why.back() == '\n') why.pop_back();
        if (!m_file)
            std::fprintf(stderr, "\n%s: cannot read %s as a MIDI file: %s\n", who, path ? path : "(none)",
                         why.empty() ? "the service gave no reason" : why.c_str());
    }
    ~C_OpenMelody() {
        if (m_file) m_file->Release();
    }
    C_OpenMelody(const C_OpenMelody&) = delete;
    C_OpenMelody& operator=(const C_OpenMelody&) = delete;
    I_MelodyData* Data() const { return m_file ? m_file->GetData() : nullptr; }
    C_MelodyData* Model() const { return m_file ? &m_file->Data() : nullptr; }

private:
    C_MelodyFile* m_file = nullptr;
};

// How the stand-ins answer: a failed call leaves errno as the system's reason when a file could not
// be written, 0 for every other failure (whose reason the stand-in has said itself); the road
// reads it right after the call, as a caller of a DLL asks for its last error. A procedure works
// out its answer and code first and sets errno last, once everything it opened is gone.
struct S_Answer {
    int answer;
    int code = 0;
};
inline int Answer(S_Answer a) {
    errno = a.code;
    return a.answer;
}

// Puts bytes at path through the safe file replace. "" when written, else why (the path in it),
// with the system's error code in `code` (0 when it was no system error).
inline std::string WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, int& code) {
    platform::SafeReplace out(path);
    if (out.Write(bytes) && out.Commit()) return "";
    code = out.ErrorCode();
    return out.Error();
}
