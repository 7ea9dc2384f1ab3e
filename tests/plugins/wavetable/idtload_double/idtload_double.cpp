// Test doubles of the outside .idt reader, one source built three ways:
//   IDTLOAD_DOUBLE_FACTORY_FAILS  the factory answers 0;
//   IDTLOAD_DOUBLE_NO_FACTORY     the library has no factory at all;
//   (neither)                     a scripted reader: the opened file holds "octave key low high";
//                                 it reports one instrument 0 with one sample "probe" (tag 7) and
//                                 those numbers as they are.
#include "interfaces/IdtloadReader.h"
#include "platform/Export.h"

#include <cstdio>

namespace {

// Only Title, ReaderTag, Key, Cent, HighPitch and LowPitch answer data. Key, low and high are set
// by ProbeReader::Open from the opened file.
class ProbeSample final : public IdtInstrumentSample {
public:
    const char* Title() override { return "probe"; }
    void Unused1() override {}
    void Unused2() override {}
    void Unused3() override {}
    void Unused4() override {}
    void Unused5() override {}
    void Unused6() override {}
    void Unused7() override {}
    int32_t ReaderTag() override { return 7; }
    void Unused9() override {}
    int32_t Key() override { return key; }
    void Unused11() override {}
    double Cent() override { return -12.9; }
    void Unused13() override {}
    int32_t HighPitch() override { return high; }
    void Unused15() override {}
    int32_t LowPitch() override { return low; }
    int32_t key = 0, low = 0, high = 0;
};

class ProbeInstrument final : public IdtInstrument {
public:
    int32_t Index() override { return 0; }
    void Unused1() override {}
    void Unused2() override {}
    void Unused3() override {}
    int32_t ReaderTag() override { return 6; }
    void Unused5() override {}
    const float* Envelope() override { return nullptr; }
    void Unused7() override {}
    void Unused8() override {}
    void Unused9() override {}
    void Unused10() override {}
    void Unused11() override {}
    void Unused12() override {}
    void Unused13() override {}
    const float* Vibrato() override { return nullptr; }
    void Unused15() override {}
    void Unused16() override {}
    int32_t SampleCount() override { return 2; }
    // SampleCount says 2 while only position 1 answers a sample, so a caller meets a null at
    // position 0.
    IdtInstrumentSample* Sample(int32_t i) override { return i == 1 ? &sample : nullptr; }  // position 0 is null
    ProbeSample sample;
};

class ProbeReader final : public IdtReader {
public:
    // The factory allocates with new, so the holder ends the reader through Release, once.
    void Release() override { delete this; }
    bool Open(const char* path) override {
        std::FILE* f = std::fopen(path, "r");
        if (f == nullptr) return false;
        // Reads four integers in the order octave, key, low, high; "4 60 48 72" gives octave 4,
        // key 60, low 48, high 72. Open succeeds only when all four were read, and a partial read
        // may still have filled the first fields.
        const bool ok = std::fscanf(f, "%d %d %d %d", &octave_, &instrument_.sample.key, &instrument_.sample.low,
                                    &instrument_.sample.high) == 4;
        std::fclose(f);
        return ok;
    }
    void Unused2() override {}
    void Unused3() override {}
    // Only instrument 0 exists, and there are no drums.
    IdtInstrument* Instrument(int32_t index) override { return index == 0 ? &instrument_ : nullptr; }
    IdtDrum* Drum(int32_t) override { return nullptr; }
    void Unused6() override {}
    void Unused7() override {}
    void Unused8() override {}
    void Unused9() override {}
    void Unused10() override {}
    int32_t MiddleCOctave() override { return octave_; }

private:
    // Answers 4 until a successful Open replaces it.
    int32_t octave_ = 4;
    ProbeInstrument instrument_;
};

}  // namespace

#if defined(IDTLOAD_DOUBLE_NO_FACTORY)
// An exported symbol that is not the factory, so this build of the library has no factory to find.
PLATFORM_EXPORT int32_t IdtloadDoubleWithoutFactory() { return 0; }
#else
// On success, *reader receives a new ProbeReader and 1 is answered. The failing build answers 0
// and leaves *reader untouched.
PLATFORM_EXPORT int32_t CreateIdtloadInstance(IdtReader** reader, QObject*) {
#if defined(IDTLOAD_DOUBLE_FACTORY_FAILS)
    (void)reader;
    return 0;
#else
    *reader = new ProbeReader;
    return 1;
#endif
}
#endif
