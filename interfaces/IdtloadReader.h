// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// The outside .idt reader "Idtload" as the wave-table plug-in drives it: a factory export and five
// object kinds reached through their operations. The operations sit at fixed positions in each
// object's table (counted from 0); positions the plug-in does not use are kept as placeholders, so
// the order is the interface. The reader owns every object it hands out; Release frees them all.
//
//   auto create = reinterpret_cast<PFN_CreateIdtloadInstance>(dlsym(module, "CreateIdtloadInstance"));
//   IdtReader* reader = nullptr;
//   if (create(&reader, logTarget) == 1 && reader->Open("/proj/table.idt")) {
//       if (IdtInstrument* ins = reader->Instrument(0)) ins->SampleCount();
//   }
//   reader->Release();
//
// Messages of the reader go to the log target as the plug-in header's PluginFrameEvent with
// UWM_READER_LOG, wParam 0 and lParam a LocateRecord* (type 1 information, 2 warning, 3 error; the
// file as source, the 1-based line), sent synchronously on the calling thread.
#pragma once

#include "common/CUMessage.h"  // LocateRecord
#include "interfaces/PluginInterface.h"  // PluginFrameEvent

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The plug-in's private message carrying a reader record.
constexpr uint32_t UWM_READER_LOG = 0x464;

// Notes are reported relative to the file's Middle C, numbered 60; a note the file does not give
// is reported as this value.
constexpr int32_t kIdtNoteNotGiven = -100000;

class IdtInstrumentSample {
public:
    virtual const char* Title() = 0;      // 0, UTF-8
    virtual void Unused1() = 0;           // 1
    virtual void Unused2() = 0;           // 2
    virtual void Unused3() = 0;           // 3
    virtual void Unused4() = 0;           // 4
    virtual void Unused5() = 0;           // 5
    virtual void Unused6() = 0;           // 6
    virtual void Unused7() = 0;           // 7
    virtual int32_t ReaderTag() = 0;      // 8
    virtual void Unused9() = 0;           // 9
    virtual int32_t Key() = 0;            // 10, relative to Middle C
    virtual void Unused11() = 0;          // 11
    virtual double Cent() = 0;            // 12
    virtual void Unused13() = 0;          // 13
    virtual int32_t HighPitch() = 0;      // 14, relative to Middle C
    virtual void Unused15() = 0;          // 15
    virtual int32_t LowPitch() = 0;       // 16, relative to Middle C

protected:
    ~IdtInstrumentSample() = default;
};

class IdtInstrument {
public:
    virtual int32_t Index() = 0;                      // 0
    virtual void Unused1() = 0;                       // 1
    virtual void Unused2() = 0;                       // 2
    virtual void Unused3() = 0;                       // 3
    virtual int32_t ReaderTag() = 0;                  // 4
    virtual void Unused5() = 0;                       // 5
    virtual const float* Envelope() = 0;              // 6: attack, decay, sustain, release; null when none
    virtual void Unused7() = 0;                       // 7
    virtual void Unused8() = 0;                       // 8
    virtual void Unused9() = 0;                       // 9
    virtual void Unused10() = 0;                      // 10
    virtual void Unused11() = 0;                      // 11
    virtual void Unused12() = 0;                      // 12
    virtual void Unused13() = 0;                      // 13
    virtual const float* Vibrato() = 0;               // 14: delay, depth, rate; null when none
    virtual void Unused15() = 0;                      // 15
    virtual void Unused16() = 0;                      // 16
    virtual int32_t SampleCount() = 0;                // 17
    virtual IdtInstrumentSample* Sample(int32_t i) = 0;  // 18

protected:
    ~IdtInstrument() = default;
};

class IdtDrumSample {
public:
    virtual const char* Title() = 0;      // 0, UTF-8
    virtual void Unused1() = 0;           // 1
    virtual void Unused2() = 0;           // 2
    virtual void Unused3() = 0;           // 3
    virtual int32_t SampleRate() = 0;     // 4
    virtual void Unused5() = 0;           // 5
    virtual void Unused6() = 0;           // 6
    virtual void Unused7() = 0;           // 7
    virtual int32_t ReaderTag() = 0;      // 8

protected:
    ~IdtDrumSample() = default;
};

class IdtDrum {
public:
    virtual int32_t Index() = 0;              // 0
    virtual void Unused1() = 0;               // 1
    virtual void Unused2() = 0;               // 2
    virtual void Unused3() = 0;               // 3
    virtual int32_t ReaderTag() = 0;          // 4
    virtual void Unused5() = 0;               // 5
    virtual const float* Envelope() = 0;      // 6
    virtual void Unused7() = 0;               // 7
    virtual void Unused8() = 0;               // 8
    virtual void Unused9() = 0;               // 9
    virtual void Unused10() = 0;              // 10
    virtual void Unused11() = 0;              // 11
    virtual void Unused12() = 0;              // 12
    virtual void Unused13() = 0;              // 13
    virtual IdtDrumSample* Sample() = 0;      // 14: the drum's sample, null when none

protected:
    ~IdtDrum() = default;
};

class IdtReader {
public:
    virtual void Release() = 0;                        // 0: frees the reader and its objects
    virtual bool Open(const char* utf8Path) = 0;       // 1: reads and parses the file
    virtual void Unused2() = 0;                        // 2
    virtual void Unused3() = 0;                        // 3
    virtual IdtInstrument* Instrument(int32_t index) = 0;  // 4: null when the file has none
    virtual IdtDrum* Drum(int32_t index) = 0;          // 5
    virtual void Unused6() = 0;                        // 6
    virtual void Unused7() = 0;                        // 7
    virtual void Unused8() = 0;                        // 8
    virtual void Unused9() = 0;                        // 9
    virtual void Unused10() = 0;                       // 10
    virtual int32_t MiddleCOctave() = 0;               // 11

protected:
    ~IdtReader() = default;
};

// The factory export: 1 and *reader set on success.
extern "C" int32_t CreateIdtloadInstance(IdtReader** reader, QObject* logTarget);
using PFN_CreateIdtloadInstance = int32_t (*)(IdtReader**, QObject*);

// Fills a reader record: source and text as UTF-8 cut to 255 bytes without splitting a character.
inline void FillReaderRecord(LocateRecord* record, int32_t type, const std::string& source, int32_t line,
                             const std::string& text) {
    auto copy = [](char* field, size_t size, const std::string& from) {
        size_t n = from.size() < size - 1 ? from.size() : size - 1;
        if (n < from.size()) {
            while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80) --n;
        }
        std::memcpy(field, from.data(), n);
        field[n] = '\0';
    };
    record->type = type;
    record->line = line;
    copy(record->source, sizeof record->source, source);
    copy(record->text, sizeof record->text, text);
}

// Sends a reader record to the log target (nothing without one).
inline void SendReaderRecord(QObject* logTarget, LocateRecord* record) {
    if (logTarget == nullptr) return;
    PluginFrameEvent event(UWM_READER_LOG, 0, reinterpret_cast<intptr_t>(record));
    QCoreApplication::sendEvent(logTarget, &event);
}
