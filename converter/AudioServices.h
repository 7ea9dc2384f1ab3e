// The resampling step of the converter over the outside audio services (Sonalib.so beside the
// program): load the services into the conversion context, resample one WAV file into another,
// release them again.
//
//   if (LoadAudioServices(context)) {
//       int sourceRate = 0;
//       ResampleWavFile(context, source, output, 8000, &sourceRate);
//   }
//   ReleaseAudioServices(context);
#pragma once

#include <string>

#include "platform/MessageTarget.h"
#include "platform/OpenedFile.h"

class C_MergeROMLocator;

// Loads the DLL from folder (the program's folder when empty) and creates the reader, the
// resampler and the second sound object; 1 when all three exist. A missing DLL or procedure is
// posted as an error naming the file to `window` (the job's window, so that it prints as an
// "Error:" line; null posts to the context's owner window).
int LoadAudioServices(C_MergeROMLocator* context, const std::string& folder = "",
                      platform::WindowHandle window = nullptr);

// Opens source, stores its sample rate in *sourceRate, resamples it to targetRate (0 or its own
// rate: no change) and saves the result as WAV at output. 1 on success; 0 writes nothing, with why
// in `why` where the step itself knows it (a source the services do not open leaves it empty: the
// reader's own refusal of the file says more). A sound too short to leave a sample at the new rate
// is refused so.
int ResampleWavFile(C_MergeROMLocator* context, const std::string& source, const std::string& output, int targetRate,
                    int* sourceRate, std::string* why = nullptr);

// True when the file is a WAVE of nothing but a "fmt " record of 16-bit PCM and its
// "data" (all inside the file), with its sample rate in *rate: what ResampleWavFile would copy
// without a change that anybody reading its samples could see.
bool IsPlainPcm16Wave(const platform::OpenedFile& file, int* rate);

// The channel count the "fmt " record of a RIFF WAVE states (the last record, as the readers take
// it), read from the header alone; 0 when the file is no WAVE with a format record.
int WaveChannelCount(const platform::OpenedFile& file);

// The sample frames of a PCM WAVE (integer, float or extensible) from its header alone: the bytes
// of its "data" chunk that the file holds, over the frame's bytes; the rate and the frame's bytes
// in *rate and *frameBytes. -1 for other codings (their count is the decoder's) or when the file
// is no such WAVE.
int64_t WavePcmFrameCount(const platform::OpenedFile& file, uint32_t* rate, uint32_t* frameBytes);

// Releases the services and frees the DLL.
void ReleaseAudioServices(C_MergeROMLocator* context);
