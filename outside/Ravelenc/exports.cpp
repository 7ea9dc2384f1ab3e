// Ravelenc.so: the converter's outside encoder. It writes the encoder file for the codecs of the
// table in RavelencStreams.h, at the bit rates of the parameter block the converter hands over;
// any other codec, or a source it cannot read, is reported as an "Error:" record to the caller's
// message window and answered with 0.
#include <cstring>
#include <string>

#include "RavelencStreams.h"
#include "common/CUMessage.h"
#include "platform/Export.h"

PLATFORM_EXPORT int GenerateSpeechTempFile(const char* source, const char* output, int silencePcmRange,
                                           int silenceLimitLength, int codec, void* encoderParams,
                                           platform::WindowHandle window) {
    S_EncoderJob job;
    if (encoderParams) std::memcpy(&job.params, encoderParams, sizeof job.params);
    job.silencePcmRange = silencePcmRange;
    job.silenceLimitLength = silenceLimitLength;
    std::string error;
    try {
        if (source && output && EncodeSpeechFile(source, output, codec, &error, &job)) return 1;
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty()) error = "Encoder called without a source or an output path";
    OutputCUMessage(window, 3, error.c_str(), nullptr, 0);
    return 0;
}
