#include "MelodyRoad.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/CUDllFile.h"
#include "common/CUMessage.h"
#include "common/LeBytes.h"
#include "jobformats/FormatTable.h"
#include "interfaces/MelodyService.h"

namespace {

constexpr const char* kFilterFile = "Midisieve.so";
constexpr const char* kFilterCaption = "Midisieve";
constexpr const char* kProcedureCaption = "Midi Converter";
constexpr const char* kConverterFile = "Imfpress.so";
constexpr const char* kConverterCaption = "VB42AudioConvertor";
constexpr const char* kChipName = "W357D";
constexpr const char* kConverterChip = "W357D000";
constexpr const char* kServiceFile = "melodyio.so";
constexpr const char* kServiceProcedure = "CreateServiceInstance";
constexpr double kTimeInterval = 4.0;

constexpr size_t kChipOffset = 33;
constexpr size_t kEnableOffset = 71;
constexpr size_t kFlagsByte = 4;
constexpr uint8_t kFlagsBit = 0x40;
constexpr size_t kModeOffset = 11;
constexpr uint32_t kModeBits = 0x282;
constexpr size_t kClockOffset = 66;
constexpr uint32_t kClock = 8192000;

// A loaded component, freed when it goes (or earlier with Free).
class C_Component {
public:
    C_Component(const std::string& path, const char* caption, platform::WindowHandle owner)
        : m_module(LoadDllLibrary(path.c_str(), caption, owner, 1)) {}
    ~C_Component() { Free(); }
    C_Component(const C_Component&) = delete;
    C_Component& operator=(const C_Component&) = delete;
    ModuleHandle Get() const { return m_module; }
    void Free() {
        if (m_module) FreeDllLibrary(m_module);
        m_module = nullptr;
    }
    template <class Fn>
    Fn Procedure(const char* name, const char* caption, platform::WindowHandle owner, int report) const {
        return reinterpret_cast<Fn>(GetDllProcAddress(m_module, name, caption, owner, report));
    }

private:
    ModuleHandle m_module;
};

}  // namespace

MelodySettings InitialMelodySettings() {
    MelodySettings settings{};
    for (size_t i = 0; kChipName[i]; ++i) settings[kChipOffset + i] = static_cast<uint8_t>(kChipName[i]);
    settings[kEnableOffset] = 1;
    return settings;
}

void AdjustMelodySettings(MelodySettings& settings) {
    settings[kFlagsByte] |= kFlagsBit;
    le::Put32(settings.data() + kModeOffset, le::Get32(settings.data() + kModeOffset) | kModeBits);
    le::Put32(settings.data() + kClockOffset, kClock);
}

std::string FilteredMidiPath(const std::string& workBase) { return workBase + "__filter__.mid"; }

std::string RomBinPath(const std::string& workBase, const std::string& source) {
    return workBase + ResourceFileName(source).substr(ResourceBaseName(source).size()) + ".rbf";
}

int ConvertMelodyResource(const std::string& componentFolder, const std::string& outputPath,
                          platform::WindowHandle window, I_PrjStatResInfo* record, const std::string& source,
                          const std::string& workBase, std::string* why) {
    std::string reason;
    const auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return 0;
    };
    // A component that could not read its MIDI file says why only on the standard error stream:
    // the melody service is asked the same, for the job's reason line.
    // One that could not write a file leaves the system's reason in errno, as a DLL leaves its
    // last error: it is read before anything else runs, and said with the file. One that refused
    // the melody without a system error has said why itself; the file it did not write is one of
    // the job's folder, which tells the user nothing.
    const auto unread = [&](int code, const std::string& file, const std::string& otherwise) {
        const std::string refusal = MelodyServiceRefusal(componentFolder, file);
        if (!refusal.empty()) return fail("cannot be read as a MIDI file: " + refusal);
        return fail(code ? otherwise + ": " + std::strerror(code) : otherwise);
    };
    const auto refused = [&](int code, const std::string& file, const std::string& notWritten, const char* who) {
        return unread(code, file, code ? notWritten : std::string(who) + " refused the melody");
    };
    const std::string filtered = FilteredMidiPath(workBase);
    const std::string romBin = RomBinPath(workBase, source);
    MelodySettings settings = InitialMelodySettings();
    {
        const std::string filterPath = componentFolder + kFilterFile;
        C_Component filter(filterPath, kFilterCaption, window);
        if (!filter.Get()) return fail("Cannot load " + filterPath);
        const auto missing = [&](const char* procedure) {
            return fail("Cannot find " + std::string(procedure) + " in " + filterPath);
        };
        // "Initial" is looked up without an owner window.
        auto initial = filter.Procedure<MidisieveInitialFn>("Initial", kProcedureCaption, nullptr, 1);
        if (!initial) return missing("Initial");
        if (!initial(settings.data())) return fail("the MIDI filter " + filterPath + " refused its settings");
        AdjustMelodySettings(settings);
        auto sieve = filter.Procedure<MidisieveFilterFn>("Midisieve", kProcedureCaption, window, 1);
        if (!sieve) return missing("Midisieve");
        errno = 0;
        if (sieve(window, source.c_str(), filtered.c_str(), settings.data()) != 0) {
            const int code = errno;
            return refused(code, source, "the MIDI filter did not write " + filtered, "the MIDI filter");
        }
        auto toBinary = filter.Procedure<MidisieveToBinaryFn>("ConvertResourceToBinary", kProcedureCaption, window, 1);
        if (!toBinary) {
            std::remove(filtered.c_str());
            return missing("ConvertResourceToBinary");
        }
        errno = 0;
        if (!toBinary(window, settings.data(), filtered.c_str(), romBin.c_str(), record)) {
            const int code = errno;
            return refused(code, filtered, "the MIDI filter did not write " + romBin, "the MIDI filter");
        }
    }
    // The two texts differ in the letter case of "Dll", as the users of the road know them.
    const std::string converterPath = componentFolder + kConverterFile;
    C_Component converter(converterPath, kConverterCaption, window);
    if (!converter.Get()) {
        OutputCUMessage(window, 3, "Get process address of Imfpress.dll failed !!", nullptr, 0);
        return fail("Cannot load " + converterPath);
    }
    auto convert =
        converter.Procedure<ImfpressConvertFn>("ConvertMelodyToIMFByFXFTimeInterval", kConverterCaption, window, 1);
    if (!convert) {
        OutputCUMessage(window, 3, "Get process address of Imfpress.Dll failed !!", nullptr, 0);
        return fail("Cannot find ConvertMelodyToIMFByFXFTimeInterval in " + converterPath);
    }
    errno = 0;
    if (!convert(kConverterChip, kTimeInterval, filtered.c_str(), outputPath.c_str())) {
        const int code = errno;
        // EOVERFLOW is the converter's word for a note past the times a chip melody holds.
        if (code == EOVERFLOW)
            return fail("a note falls past the " + std::to_string(UINT32_MAX) + " intervals of " +
                        std::to_string(static_cast<int>(kTimeInterval)) +
                        " ms (about 198 days) that a time of the chip melody holds");
        return refused(code, filtered, "the melody converter did not write " + outputPath, "the melody converter");
    }
    return 1;
}

std::string MelodyServiceRefusal(const std::string& componentFolder, const std::string& path) {
    const ModuleHandle module = LoadDllLibrary((componentFolder + kServiceFile).c_str(), nullptr, nullptr, 0);
    if (!module) return "";
    std::string refusal;
    auto create = reinterpret_cast<MelodyCreateServiceInstanceFn>(
        GetDllProcAddress(module, kServiceProcedure, nullptr, nullptr, 0));
    void* object = nullptr;
    if (create && create(kMelodyServiceFormat, &object) == 1 && object) {
        auto* format = static_cast<I_MelodyFileFormat*>(object);
        if (I_MelodyFile* file = format->Open(path.c_str(), 1)) {
            file->Release();
        } else {
            const char* text = format->GetFailReason();
            refusal = text ? text : "";
            // The service writes some of its reasons on the standard error stream without a line
            // end: the line is ended there, so the next line any stream gets starts whole.
            if (!refusal.empty() && refusal.back() != '\n') std::fputc('\n', stderr);
            while (!refusal.empty() && refusal.back() == '\n') refusal.pop_back();
            if (refusal.empty()) refusal = "the melody service gave no reason";
        }
        format->Release();
    }
    FreeDllLibrary(module);
    return refusal;
}
