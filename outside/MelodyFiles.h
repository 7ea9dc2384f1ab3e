// What the two melody stand-ins share: a MIDI file opened with its events through the melody
// service, released when it goes.
#pragma once

#include <cstdio>
#include <string>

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
            m_file = format->Open(path, 1);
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

private:
    I_MelodyFile* m_file = nullptr;
};
