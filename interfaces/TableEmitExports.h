// The export of tableemit.so, the init-table generator, as a build host looks it up with dlsym.
//
// One call writes the firmware's initialisation tables of one chip and one project into a folder:
// the parameter file, the LED/PWM curve table and the two colour-fly tables, in the assembler form
// (mode 0: "SynthesizerParam_6502.ini", "VXLCurveTable.ini", "ColorFlyIndexTable.ini",
// "ColorFlyDeltaTable.ini") or as C headers (mode 1: the same names ending in ".h"). The project is
// only borrowed for the call; the generator reads its sub-interfaces 7 (synthesizer library) and
// 8 (pin map). ChipProperty.cfg (and the chip-information component Chipdex.so) are read from the
// folder of tableemit.so.
//
//   auto generate = reinterpret_cast<GenerateInitTableFilesFn>(dlsym(lib, "GenerateInitTableFiles"));
//   int ok = generate("KX2300", project, "/work/out/", 1);
#pragma once

class I_ModuleStatInfoMgr;

// How GetInitTableFilesError opens an error said during a generation that answered 1.
inline constexpr const char* kInitTableSaidErrorMark = "Error: ";

extern "C" {

// 1 when all four files were written. 0 when nothing could start (null project or folder, a mode
// other than 0 and 1, a project without sub-interface 7 or 8, an output folder that does not
// exist or is no folder), at the first file that cannot be written (the earlier files stay
// written, the later ones untouched), and when the colour-fly tables could not be built (the
// reason goes to the log). The files go into the output folder, named with or without its
// trailing "/".
using GenerateInitTableFilesFn = int (*)(const char* chipName, I_ModuleStatInfoMgr* project, const char* outputFolder,
                                         int mode);

int GenerateInitTableFiles(const char* chipName, I_ModuleStatInfoMgr* project, const char* outputFolder, int mode);

// Why the calling thread's last GenerateInitTableFiles answered 0, in one line, and what it wrote
// although it does not hold, after a 1 as well: first an error it said while it still wrote the
// files, after kInitTableSaidErrorMark (a chip whose item ChipProperty.cfg does not hold: the
// files hold the defaults), then fixed MIDI channels that keep more voices than the polyphony
// ("Fixed Polyphony overflow!..."). "" when neither; valid until that thread's next call.
using GetInitTableFilesErrorFn = const char* (*)();
const char* GetInitTableFilesError();
}
