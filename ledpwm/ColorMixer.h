// C_VXLColorMixer, C_VXLColorConverter (colour mixing).
//
// Colour mixing for colour LEDs. A colour LED is three LEDs, each modelled by its dominant
// wavelength (its chromaticity is the spectral locus at that wavelength) and its luminous
// intensity ("lumen"). A designed colour 0x00BBGGRR is turned into the three drive levels whose
// LED mixture has that colour's chromaticity and luminance.
//
//   C_VXLColorMixer mixer;                          // chip ranges from ChipProperty.cfg [ColorMixing]
//   mixer.LoadFromPinMap(pinMap);                   // wavelengths, lumens, compensation
//   mixer.ApplyToGroups(groups.GetGroupVector());   // every colour point of every colour group
//
// A wavelength outside 360..830 nm after compensation makes the first conversion throw
// std::runtime_error "Range of wave length is incorrect. Please check [R:%d nm, G:%d nm, B:%d nm]".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "interfaces/ModuleStatInfo.h"
#include "ledpwm/CieTables.h"
#include "ledpwm/GroupCurve.h"

// The three LEDs of one colour LED; index 0 red, 1 green, 2 blue.
class C_VXLColorConverter {
public:
    // Takes wavelengths (nm) and lumens; valid only when every wavelength lies in [360, 830].
    void Setup(const std::array<int32_t, 3>& waveLengths, const std::array<int64_t, 3>& lumens);
    bool IsValid() const { return m_valid != 0; }
    int32_t GetWaveLength(int i) const { return m_waveLength[i]; }
    int64_t GetLumen(int i) const { return m_lumen[i]; }
    const vxl::cie::S_Chromaticity& GetChromaticity(int i) const { return m_xyz[i]; }

    // The drive levels 0x00BBGGRR that reproduce a colour 0x00BBGGRR (its top byte is ignored).
    // Throws std::runtime_error with the range text when the converter is not valid.
    uint32_t Convert(uint32_t color) const;

private:
    std::array<int32_t, 3> m_waveLength{};
    std::array<int64_t, 3> m_lumen{};
    std::array<vxl::cie::S_Chromaticity, 3> m_xyz{};
    uint8_t m_valid = 0;
};

class C_VXLColorMixer {
public:
    struct S_Range {
        int32_t minimum;
        int32_t maximum;
    };
    // The chip's wavelength ranges when ChipProperty.cfg does not give them (red, green, blue).
    static constexpr std::array<S_Range, 3> kDefaultRanges{{{610, 680}, {510, 550}, {450, 480}}};

    // Reads the ranges from ChipProperty.cfg in the program's own folder.
    C_VXLColorMixer();
    // Reads the ranges from ChipProperty.cfg in the given folder.
    explicit C_VXLColorMixer(const std::string& configFolder);

    // Sets the default ranges, then takes "RedRange", "GreenRange" and "BlueRange" of the item
    // "ColorMixing" of <folder>/ChipProperty.cfg when the file exists: each list of at least two
    // numbers replaces its colour's minimum and maximum.
    void LoadColorRanges();
    void LoadColorRanges(const std::string& configFolder);

    // Reads the LED wavelengths, maximum lumens, parameter source, luminance Y and compensation.
    // 1, or 0 for a null pin map.
    int LoadFromPinMap(I_VexilonPinMapInfoMgr* pinMap);

    // Converts every colour point of every colour group (kinds 1 and 2) in place; other kinds are
    // left alone. 1, or 0 without any change when the list is null or holds a null entry. Throws
    // as Convert does when a group holds points and the compensated wavelengths are out of range.
    int ApplyToGroups(const VXLGroupVector* groups);

    // One colour through the converter; the converter is set up from the loaded settings at the
    // first conversion after a load. Throws as Convert does.
    uint32_t ConvertColor(uint32_t color);

    // Sets the converter up from the loaded settings and returns it. Lumens: parameter source 1
    // takes trunc(luminance Y); any other source trunc(V(w') x maximum lumen), V being 0 where
    // the efficiency table has no value (below 390 nm).
    const C_VXLColorConverter& PrepareConverter();

    S_Range GetRange(int i) const { return m_range[i]; }

private:
    std::array<S_Range, 3> m_range = kDefaultRanges;
    std::array<int32_t, 3> m_waveLength{610, 540, 470};
    std::array<int32_t, 3> m_maxLumen{700, 700, 700};
    int32_t m_paramSource = 0;
    std::array<double, 3> m_bigY{128.0, 128.0, 128.0};
    std::array<double, 3> m_comp{};
    C_VXLColorConverter m_converter;
    bool m_prepared = false;
};
