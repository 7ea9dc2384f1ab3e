// A file stretched by whole pitch periods (audio/dsp/PitchShift.h), by its path: the sound opened
// through the format registry and saved as the format asked for.
//
//   C_PCMSimpleAlgorithm shifter;
//   shifter.SetParameters(2.0, 40, 150, 1, 5, 10, 50.0);   // twice as long
//   if (!PitchShiftFile(shifter, "in.wav", "out.wav", RT_WAV, nullptr)) ...;
#pragma once

#include "audio/model/ResType.h"

class I_PCMPitchShift;
class I_ProgressCallback;

// Opens the source through the format registry, processes it with `shifter` and saves it as `id`:
// 1 when saved, 0 when the source cannot be opened, processed or saved.
int PitchShiftFile(I_PCMPitchShift& shifter, const char* sourcePath, const char* outputPath, E_ResType id,
                   I_ProgressCallback* progress);
