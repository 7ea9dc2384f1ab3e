// The stand-in's reader objects over a parsed .idt document (the operations of
// interfaces/IdtloadReader.h). The reader owns everything it hands out.
#pragma once

#include "IdtText.h"
#include "interfaces/IdtloadReader.h"

#include <memory>
#include <string>
#include <vector>

class QObject;

namespace idtload {

class InstrumentSampleObject;
class InstrumentObject;
class DrumSampleObject;
class DrumObject;

class ReaderObject final : public IdtReader {
public:
    explicit ReaderObject(QObject* logTarget);
    ~ReaderObject();

    void Release() override;
    bool Open(const char* utf8Path) override;
    void Unused2() override {}
    void Unused3() override {}
    IdtInstrument* Instrument(int32_t index) override;
    IdtDrum* Drum(int32_t index) override;
    void Unused6() override {}
    void Unused7() override {}
    void Unused8() override {}
    void Unused9() override {}
    void Unused10() override {}
    int32_t MiddleCOctave() override { return doc_.middleCOctave; }

    // A note index as the reader reports it: relative to the file's Middle C, numbered 60.
    int32_t Relative(int32_t note) const;

private:
    void Send(int32_t type, int32_t line, const std::string& text);

    QObject* logTarget_;
    std::string path_;
    IdtDocument doc_;
    std::vector<std::unique_ptr<InstrumentObject>> instruments_;
    std::vector<std::unique_ptr<DrumObject>> drums_;
};

}  // namespace idtload
