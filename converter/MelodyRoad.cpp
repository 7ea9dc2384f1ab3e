#include "MelodyRoad.h"

#include <cstdio>

#include "common/CUDllFile.h"
#include "common/CUMessage.h"
#include "common/LeBytes.h"
#include "converter/EncoderOutput.h"

namespace {

constexpr const char* kFilterFile = "Midisieve.so";
constexpr const char* kFilterCaption = "Midisieve";
constexpr const char* kProcedureCaption = "Midi Converter";
constexpr const char* kConverterFile = "Imfpress.so";
constexpr const char* kConverterCaption = "VB42AudioConvertor";
constexpr const char* kChipName = "W357D";
constexpr const char* kConverterChip = "W357D000";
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

std::string FilteredMidiPath(const std::string& source) { return PathWithoutExtension(source) + "__filter__.mid"; }

std::string RomBinPath(const std::string& source) { return source + ".rbf"; }

int ConvertMelodyResource(const std::string& componentFolder, const std::string& outputPath,
                          platform::WindowHandle window, I_PrjStatResInfo* record, const std::string& source) {
    const std::string filtered = FilteredMidiPath(source);
    MelodySettings settings = InitialMelodySettings();
    {
        C_Component filter(componentFolder + kFilterFile, kFilterCaption, window);
        if (!filter.Get()) return 0;
        // "Initial" is looked up without an owner window.
        auto initial = filter.Procedure<MidisieveInitialFn>("Initial", kProcedureCaption, nullptr, 1);
        if (!initial || !initial(settings.data())) return 0;
        AdjustMelodySettings(settings);
        auto sieve = filter.Procedure<MidisieveFilterFn>("Midisieve", kProcedureCaption, window, 1);
        if (!sieve || sieve(window, source.c_str(), filtered.c_str(), settings.data()) != 0) return 0;
        auto toBinary = filter.Procedure<MidisieveToBinaryFn>("ConvertResourceToBinary", kProcedureCaption, window, 1);
        if (!toBinary) {
            std::remove(filtered.c_str());
            return 0;
        }
        if (!toBinary(window, settings.data(), filtered.c_str(), RomBinPath(source).c_str(), record)) return 0;
    }
    // The two texts differ in the letter case of "Dll", as the users of the road know them.
    C_Component converter(componentFolder + kConverterFile, kConverterCaption, window);
    if (!converter.Get()) {
        OutputCUMessage(window, 3, "Get process address of Imfpress.dll failed !!", nullptr, 0);
        return 0;
    }
    auto convert =
        converter.Procedure<ImfpressConvertFn>("ConvertMelodyToIMFByFXFTimeInterval", kConverterCaption, window, 1);
    if (!convert) {
        OutputCUMessage(window, 3, "Get process address of Imfpress.Dll failed !!", nullptr, 0);
        return 0;
    }
    return convert(kConverterChip, kTimeInterval, filtered.c_str(), outputPath.c_str()) ? 1 : 0;
}
