// C_InitTableInfoMgr and the parameter list (init-table generation): the four files the firmware
// build takes from one project and one chip. The parameter file holds buffer sizes, melody
// options, event and feature flags and the fixed MIDI-channel polyphony, one line per entry,
// in the assembler form (mode 0, "NAME\tEQU\t24H") or as C defines (mode 1, "#define NAME\t0x24");
// the curve table and the two colour-fly tables are C tables in both modes. Lines end in CR LF.
//
//   C_InitTableInfoMgr tables("KX2300", project, "/tmp/out/", kInitTableModeC);
//   if (!tables.Generate()) ...       // the files before the failing one stay written
//
// Files, in the order written: SynthesizerParam_6502.ini | SynthesizerParam_C.h,
// VXLCurveTable.ini | .h, ColorFlyIndexTable.ini | .h, ColorFlyDeltaTable.ini | .h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/ModuleStatInfo.h"

inline constexpr int kInitTableModeAsm = 0;
inline constexpr int kInitTableModeC = 1;

enum E_InitTableFile : int { kParamFile, kCurveTableFile, kIndexTableFile, kDeltaTableFile, kInitTableFiles };

// One line of the parameter file; the size (1, 2 or 4 bytes) is the firmware's, not printed.
struct S_ParamEntry {
    std::string name;
    uint32_t value;
    uint8_t size;
};

// The maximum event count: 4, plus n + 1 for n > 0 pins whose record's convert byte is 1, plus 1
// when the serial LEDs' enable is 1; at most 34.
uint32_t MaxEventCount(I_VexilonPinMapInfoMgr* pinMap);

// The settings that lie outside what the files can carry, each as "KEY = value is outside least to
// most (why)", joined by "; "; "" when all fit. The colour-fly settings count only while the
// dynamic curve is on.
std::string RefusedSettings(I_SynthLibConfigInfoMgr* synth, I_VexilonPinMapInfoMgr* pinMap);

// The parameter list in file order. The fixed channels read ChipProperty.cfg in configFolder
// (empty: this module's folder); with overflow, the message of fixed channels that keep more
// voices than the polyphony ("" when they fit); with chipFailure, the error the chip properties
// gave when the chip's item could not be read (its defaults were used; "" when it was read).
std::vector<S_ParamEntry> BuildParameterList(const char* chipName, I_SynthLibConfigInfoMgr* synth,
                                             I_VexilonPinMapInfoMgr* pinMap, const std::string& configFolder = {},
                                             std::string* overflow = nullptr, std::string* chipFailure = nullptr);

class C_InitTableInfoMgr {
public:
    // The files go into the folder the text names, with or without its trailing "/"; Generate
    // refuses a text that names no folder. configFolder holds ChipProperty.cfg (empty: this
    // module's folder).
    C_InitTableInfoMgr(const char* chipName, I_ModuleStatInfoMgr* project, const char* outputFolder, int mode,
                       const std::string& configFolder = {});
    virtual ~C_InitTableInfoMgr() = default;

    // Writes the four files in order. 1 when all were written; 0, with nothing written, for a null
    // project or folder, a mode other than 0 and 1, a project without sub-interface 7 or 8, an
    // output folder that does not exist or is no folder, or settings the files cannot carry
    // (RefusedSettings, logged); 0 at the first file that cannot be written (the later ones
    // untouched); 0 when the colour-fly groups do not check out (both colour-fly files empty, the
    // reason logged) or the colour mixer refuses the LEDs (the index file empty, the delta file
    // untouched, logged).
    int Generate();
    // Why the last Generate answered 0, in a line for a person ("" after a success).
    const std::string& GetError() const { return m_error; }
    // What the last Generate wrote although it does not hold, in a line for a person: fixed MIDI
    // channels that keep more voices than the polyphony (the files are written all the same,
    // the channels after the overflowing one not fixed); "" when nothing.
    const std::string& GetWarning() const { return m_warning; }
    // An error said while the last Generate still wrote its files (the chip's item that could not
    // be read, whose defaults the files hold), in a line for a person; "" when none.
    const std::string& GetSaidError() const { return m_said; }

    // The path of a file; empty when the mode has no files.
    const std::string& GetPath(E_InitTableFile file) const { return m_paths[file]; }
    int GetMode() const { return m_mode; }

private:
    // Why the output folder cannot take the files; "" when it can.
    std::string FolderRefusal() const;

    std::string m_chipName;
    std::array<std::string, kInitTableFiles> m_paths;
    int m_mode;
    I_ModuleStatInfoMgr* m_project;
    std::string m_configFolder;
    bool m_haveFolder;
    std::string m_folder;
    std::string m_error;
    std::string m_warning;
    std::string m_said;
};
