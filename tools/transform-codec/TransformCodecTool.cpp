/*
 * Implements the transform-codec command. Run parses the arguments, rejects frame sizes other than
 * 320 and 160, and refuses an output path before any input is read. Encode reads a mono 16-bit
 * WAV, pads it to whole frames and scales it by 3/4 when the geometry asks. It encodes each frame
 * and writes the words little-endian through a replace-file call. Decode splits the raw bytes into
 * BITS/8-byte frames and decodes them with the library decoder (320) or C_FloatDecoder (160). It
 * counts the frames whose parse reported an error and saves a 16-bit mono WAV at 16 or 8 kHz.
 */
#include "TransformCodecTool.h"

#include "FloatDecoder.h"

#include "codecs/transform/TransformDecoder.h"
#include "codecs/transform/TransformEncoder.h"
#include "audio/model/WavData.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <charconv>

namespace transform_tool {
namespace {

constexpr const char* kUsage =
    "usage: transform-codec enc [--size 320|160] [--standard] IN.wav BITS OUT.frames\n"
    "       transform-codec dec [--size 320|160] [--standard] IN.frames BITS OUT.wav\n";

// The two builds: 320-sample frames at 16 kHz (input scaled by 3/4, as quorixenc.so does) and
// 160-sample frames at 8 kHz (input as it is, as lumbraenc.so does).
const transform::S_FrameGeometry& GeometryOf(int size) {
    // Every size except 160 maps to the 320 geometry; Run has already rejected the other sizes
    // before this is reached.
    return size == 160 ? transform::Geometry160() : transform::Geometry320();
}
uint32_t RateOf(int size) { return size == 160 ? 8000 : 16000; }

struct S_Command {
    std::string verb;
    int size = 320;
    bool standard = false;
    std::string in;
    int bits = 0;
    std::string outPath;
};

// Succeeds only when the whole text is a number: "640" parses, but "640x" and "" fail, and so does
// a leading '+'.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end;
}

// Options may appear anywhere among the three positional arguments. A lone "-" counts as
// positional, "--size" with no value fails, and a repeated option keeps its last value.
bool Parse(const std::vector<std::string>& args, S_Command& c) {
    if (args.empty() || (args[0] != "enc" && args[0] != "dec")) return false;
    c.verb = args[0];
    std::vector<std::string> rest;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--standard") {
            c.standard = true;
        } else if (args[i] == "--size") {
            if (++i == args.size() || !ParseInt(args[i], c.size)) return false;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return false;
        } else {
            rest.push_back(args[i]);
        }
    }
    // Exactly input, bits and output in that order; a fourth positional argument or a non-numeric
    // BITS gives the usage text.
    if (rest.size() != 3 || !ParseInt(rest[1], c.bits)) return false;
    c.in = rest[0];
    c.outPath = rest[2];
    return true;
}

int Encode(const S_Command& c, std::ostream& out, std::ostream& err) {
    C_WavFileFormat registry;
    I_WavFile* file = registry.Open(c.in.c_str(), 1, 0);
    if (!file) {
        err << "transform-codec: cannot read " << c.in << "\n";
        return 1;
    }
    I_WavData* sound = file->GetWavData();
    const I_WavInfo* info = sound->GetWavInfo();
    if (info->GetChannels() != 1 || info->GetBitsPerSample() != 16) {
        err << "transform-codec: " << c.in << " is not mono 16-bit\n";
        file->Release();
        return 1;
    }
    const uint32_t count = info->GetSampleCount();
    std::vector<int16_t> pcm(count);
    for (uint32_t i = 0; i < count; ++i) pcm[i] = static_cast<int16_t>(sound->GetBuffer()->GetSample(i, 0));
    // The samples are already copied into pcm, so the file can be released before encoding.
    file->Release();

    const transform::S_FrameGeometry& g = GeometryOf(c.size);
    transform::C_TransformEncoder encoder(g, {c.standard});
    if (!encoder.Init(c.bits)) {
        err << "transform-codec: " << c.bits << " bits per frame is not a budget of this build\n";
        return 1;
    }
    // Rounds up to a whole frame with zeros: 1000 samples at 320 become (1000 + 319) / 320 = 4
    // frames, 1280 samples.
    pcm.resize((pcm.size() + g.frameSize - 1) / g.frameSize * g.frameSize, 0);
    if (g.scaleInput) transform::ScaleThreeQuarters(pcm.data(), static_cast<int>(pcm.size()));
    std::vector<char> bytes;
    uint16_t words[transform::kMaxFrameSize];
    for (size_t at = 0; at < pcm.size(); at += g.frameSize) {
        encoder.EncodeFrame(pcm.data() + at, words);
        // BITS / 16 words per frame, each written low byte first; 640 bits give 40 words, 80
        // bytes.
        for (int i = 0; i < c.bits / 16; ++i) {
            bytes.push_back(static_cast<char>(words[i] & 0xFF));
            bytes.push_back(static_cast<char>(words[i] >> 8));
        }
    }
    std::string why;
    // The whole stream is built in memory first, so a failed write leaves no partial output file.
    if (!platform::ReplaceFile(c.outPath, bytes.data(), bytes.size(), &why)) {
        err << "transform-codec: " << why << "\n";
        return 1;
    }
    out << "wrote " << c.outPath << " (" << pcm.size() / g.frameSize << " frames of " << c.bits << " bits)\n";
    return 0;
}

int Decode(const S_Command& c, std::ostream& out, std::ostream& err) {
    std::string why;
    platform::FilePtr f(platform::OpenRegularFile(c.in, &why));
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    // Reads in 64 KiB blocks until fread returns 0; when the open failed, f is null and the loop
    // does not run.
    for (size_t got; f && (got = std::fread(block, 1, sizeof block, f.get())) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    // ferror tells a read failure from a normal end of file; when the open itself failed, the
    // message from the open is shown.
    if (!f || std::ferror(f.get())) {
        err << "transform-codec: cannot read " << c.in << ": " << (f ? "read error" : why) << "\n";
        return 1;
    }
    // Both decoders are built, but only the one matching the frame size is initialized and used.
    transform::C_TransformDecoder decoder(c.standard ? transform::FillCheck::kAllOnes : transform::FillCheck::kIgnore);
    C_FloatDecoder decoder160;
    if (!(c.size == 160 ? decoder160.Init(c.bits) : decoder.Init(c.bits))) {
        err << "transform-codec: " << c.bits << " bits per frame is not a budget of this build\n";
        return 1;
    }
    const size_t frameBytes = static_cast<size_t>(c.bits / 8);
    // An empty file passes this test and yields zero frames and a WAV with no samples.
    if (bytes.size() % frameBytes != 0) {
        err << "transform-codec: " << c.in << " is not a whole number of " << frameBytes << "-byte frames\n";
        return 1;
    }
    std::vector<int16_t> pcm;
    int errors = 0;
    uint16_t words[transform::kMaxFrameSize];
    int16_t samples[transform::kMaxFrameSize];
    for (size_t at = 0; at < bytes.size(); at += frameBytes) {
        for (size_t i = 0; i < frameBytes / 2; ++i)
            words[i] = static_cast<uint16_t>(bytes[at + 2 * i] | (bytes[at + 2 * i + 1] << 8));
        if (c.size == 160) {
            decoder160.DecodeFrame(words, samples);
            // The return value is not used; a frame that failed its checks still yields samples,
            // and LastFrame says whether it did.
            errors += decoder160.LastFrame().error ? 1 : 0;
        } else {
            decoder.DecodeFrame(words, samples);
            errors += decoder.LastFrame().error ? 1 : 0;
        }
        // Each frame adds exactly c.size samples, so the output is always frames times frame size
        // long.
        pcm.insert(pcm.end(), samples, samples + c.size);
    }
    auto* sound = new C_WavData;
    sound->SetFormat(RateOf(c.size), 0, 1, 16, 16, 1);
    std::vector<uint8_t> raw;
    for (int16_t v : pcm) {
        raw.push_back(static_cast<uint8_t>(v & 0xFF));
        raw.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    // With no samples, SetData is skipped and an empty WAV is still saved.
    const bool saved = (raw.empty() || sound->SetData(raw.data(), static_cast<uint32_t>(raw.size()))) &&
                       sound->SaveAs(RT_WAV, c.outPath.c_str());
    sound->Release();
    if (!saved) {
        err << "transform-codec: cannot write " << c.outPath << "\n";
        return 1;
    }
    out << "wrote " << c.outPath << " (" << pcm.size() << " samples, " << errors << " frame errors)\n";
    return 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Installed before parsing so that Decode's SaveAs can write the WAV format.
    C_WavFileFormat::InstallFormatWriter();
    S_Command c;
    if (!Parse(args, c)) {
        err << kUsage;
        return 2;
    }
    // The size is checked here because Parse accepts any integer after --size.
    if (c.size != 320 && c.size != 160) {
        err << "transform-codec: frame size " << c.size << " is not supported\n";
        return 2;
    }
    // Refused before the input is read: an output that cannot be replaced, or the input itself.
    if (const std::string why = platform::OutputRefusal(c.outPath, {c.in}); !why.empty()) {
        err << "transform-codec: " << why << "\n";
        return 1;
    }
    return c.verb == "enc" ? Encode(c, out, err) : Decode(c, out, err);
}

}  // namespace transform_tool
