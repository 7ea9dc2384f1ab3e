/*
 * Wraps a parsed .idt document in the reader interface's objects. Open reads the file, passes
 * every parser message to the log target, and on success builds one InstrumentObject per INS block
 * and one DrumObject per DRUM block. These objects hold references into the reader's document, and
 * instrument samples also hold a reference to the reader for note conversion, so they stay valid
 * only until the next Open or Release. Instrument and Drum find blocks by the number given in the
 * file, not by position.
 */
#include "IdtReaderObjects.h"

#include "platform/RegularFile.h"

#include <QString>

namespace idtload {

class InstrumentSampleObject final : public IdtInstrumentSample {
public:
    InstrumentSampleObject(const IdtSample& sample, const ReaderObject& reader) : sample_(sample), reader_(reader) {}
    const char* Title() override { return sample_.title.c_str(); }
    void Unused1() override {}
    void Unused2() override {}
    void Unused3() override {}
    void Unused4() override {}
    void Unused5() override {}
    void Unused6() override {}
    void Unused7() override {}
    // The line of the DEFROOT statement, as the parser recorded it.
    int32_t ReaderTag() override { return sample_.line; }
    void Unused9() override {}
    // Notes are shifted through the reader so that the file's Middle C reads as 60; see Relative.
    int32_t Key() override { return reader_.Relative(sample_.key); }
    void Unused11() override {}
    double Cent() override { return sample_.cent; }
    void Unused13() override {}
    int32_t HighPitch() override { return reader_.Relative(sample_.highPitch); }
    void Unused15() override {}
    int32_t LowPitch() override { return reader_.Relative(sample_.lowPitch); }

private:
    const IdtSample& sample_;
    const ReaderObject& reader_;
};

// The slots an instrument and a drum block share (index, line, envelope), over the parsed block.
template <class Interface>
class BlockSlots : public Interface {
public:
    explicit BlockSlots(const IdtBlock& block) : block_(block) {}
    int32_t Index() override { return block_.index; }
    void Unused1() override {}
    void Unused2() override {}
    void Unused3() override {}
    int32_t ReaderTag() override { return block_.line; }
    void Unused5() override {}
    // Null unless a DEFADSR line was accepted for this block; otherwise it points at the A, D, S
    // and R values in that order.
    const float* Envelope() override { return block_.hasEnvelope ? block_.envelope.data() : nullptr; }
    void Unused7() override {}
    void Unused8() override {}
    void Unused9() override {}
    void Unused10() override {}
    void Unused11() override {}
    void Unused12() override {}
    void Unused13() override {}

protected:
    const IdtBlock& block_;
};

class InstrumentObject final : public BlockSlots<IdtInstrument> {
public:
    InstrumentObject(const IdtBlock& block, const ReaderObject& reader) : BlockSlots(block) {
        samples_.reserve(block.samples.size());
        for (const IdtSample& sample : block.samples) samples_.emplace_back(sample, reader);
    }
    // Null without an accepted DEFVBTO; otherwise it points at Delay, Depth and Rate in that
    // order.
    const float* Vibrato() override { return block_.hasVibrato ? block_.vibrato.data() : nullptr; }
    void Unused15() override {}
    void Unused16() override {}
    int32_t SampleCount() override { return static_cast<int32_t>(samples_.size()); }
    // An index out of range gives null.
    IdtInstrumentSample* Sample(int32_t i) override {
        return i >= 0 && static_cast<size_t>(i) < samples_.size() ? &samples_[static_cast<size_t>(i)] : nullptr;
    }

private:
    // Held by value in one array (a file may give hundreds of thousands); the array never grows
    // after construction, so the addresses handed out stay valid.
    std::vector<InstrumentSampleObject> samples_;
};

class DrumSampleObject final : public IdtDrumSample {
public:
    explicit DrumSampleObject(const IdtSample& sample) : sample_(sample) {}
    const char* Title() override { return sample_.title.c_str(); }
    void Unused1() override {}
    void Unused2() override {}
    void Unused3() override {}
    int32_t SampleRate() override { return sample_.sampleRate; }
    void Unused5() override {}
    void Unused6() override {}
    void Unused7() override {}
    int32_t ReaderTag() override { return sample_.line; }

private:
    const IdtSample& sample_;
};

class DrumObject final : public BlockSlots<IdtDrum> {
public:
    explicit DrumObject(const IdtBlock& block) : BlockSlots(block) {
        // Only the first DEFDRUM sample is exposed; a drum without one returns null from Sample.
        if (!block.samples.empty()) sample_ = std::make_unique<DrumSampleObject>(block.samples.front());
    }
    IdtDrumSample* Sample() override { return sample_.get(); }

private:
    std::unique_ptr<DrumSampleObject> sample_;
};

ReaderObject::ReaderObject(QObject* logTarget) : logTarget_(logTarget) {}

ReaderObject::~ReaderObject() = default;

void ReaderObject::Release() { delete this; }

// Example: with MIDDLE_C = C3, the parser stores C3 as 48, and 48 - 12 * (3 - 4) gives 60; with
// octave 4, notes pass unchanged. The not-given marker maps to the interface's marker instead of
// being shifted.
int32_t ReaderObject::Relative(int32_t note) const {
    if (note == kNoteNotGiven) return kIdtNoteNotGiven;
    return note - 12 * (doc_.middleCOctave - 4);
}

void ReaderObject::Send(int32_t type, int32_t line, const std::string& text) {
    LocateRecord record{};
    // Every record carries the file path and the line, so the log target can point at the
    // statement.
    FillReaderRecord(&record, type, path_, line, text);
    SendReaderRecord(logTarget_, &record);
}

bool ReaderObject::Open(const char* utf8Path) {
    // The objects go before the document is replaced, because each holds references into doc_.
    instruments_.clear();
    drums_.clear();
    doc_ = IdtDocument{};
    path_ = utf8Path != nullptr ? utf8Path : "";
    std::string bytes, why;
    if (path_.empty() || !platform::ReadRegularFile(path_, &bytes, &why)) {
        Send(3, 0, "Can't open the file: " + why + ".");
        return false;
    }
    std::vector<IdtMessage> messages;
    const bool ok = ParseIdtText(bytes, &doc_, &messages);
    // Messages are sent even when parsing fails, so the log shows every error and warning.
    for (const IdtMessage& message : messages) Send(message.type, message.line, message.text);
    if (!ok) {
        // A failed parse keeps nothing: no objects are built, and MiddleCOctave reports the
        // default document's value.
        doc_ = IdtDocument{};
        return false;
    }
    // The objects are built only after parsing has ended, so the block and sample addresses they
    // keep no longer move.
    for (const IdtBlock& block : doc_.instruments)
        instruments_.push_back(std::make_unique<InstrumentObject>(block, *this));
    for (const IdtBlock& block : doc_.drums) drums_.push_back(std::make_unique<DrumObject>(block));
    return true;
}

// Linear search by the INS number written in the file; an index the file did not define gives
// null.
IdtInstrument* ReaderObject::Instrument(int32_t index) {
    for (const auto& object : instruments_) {
        if (object->Index() == index) return object.get();
    }
    return nullptr;
}

IdtDrum* ReaderObject::Drum(int32_t index) {
    for (const auto& object : drums_) {
        if (object->Index() == index) return object.get();
    }
    return nullptr;
}

}  // namespace idtload
