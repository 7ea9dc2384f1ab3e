/*
 * Opens a sound file with its samples through the format registry, runs the pitch shifter over it,
 * and saves the result under the requested format id.
 */
#include "audio/registry/PitchShiftFile.h"

#include "audio/dsp/PitchShift.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"

int PitchShiftFile(I_PCMPitchShift& shifter, const char* sourcePath, const char* outputPath, E_ResType id,
                   I_ProgressCallback* progress) {
    if (!sourcePath || !outputPath) return 0;
    C_WavFileFormat registry;
    // Samples are loaded as well (withSamples 1), because the shifter processes them.
    I_WavFile* file = registry.Open(sourcePath, 1, 0);
    if (!file) return 0;
    int result = shifter.ProcessWavFile(file, progress);
    // Saving is attempted only when processing succeeded.
    if (result) result = file->SaveAs(id, outputPath);
    // Released on both outcomes once the file has been opened.
    file->Release();
    return result;
}
