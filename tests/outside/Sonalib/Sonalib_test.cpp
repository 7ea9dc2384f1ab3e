// The audio services of Sonalib.so through its export: reading, resampling with events, sounds
// wider than 16 bits, and the resampler's block-by-block road against one call over the whole sound.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <soxr.h>

#include "audio/model/ResType.h"
#include "audio/model/WavData.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "testkit/WavFileBuilder.h"
#include "interfaces/SonalibServices.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

class SonalibServices : public ::testing::Test {
protected:
    void SetUp() override {
        C_WavFileFormat::InstallFormatWriter();
        lib_ = dlopen((testing_support::BinDir() + "/" + kSonalibFileName).c_str(), RTLD_NOW);
        ASSERT_NE(lib_, nullptr) << dlerror();
        create_ = reinterpret_cast<CreateAudioServiceFn>(dlsym(lib_, kSonalibCreateProcedure));
        ASSERT_NE(create_, nullptr);
        ASSERT_EQ(create_(nullptr, kAudioServiceSound, kSoundVariantReader, reinterpret_cast<void**>(&reader_)), 1);
        ASSERT_EQ(create_(nullptr, kAudioServiceResampler, kResamplerVariant, reinterpret_cast<void**>(&resampler_)),
                  1);
    }
    void TearDown() override {
        if (reader_) reader_->Release();
        if (resampler_) resampler_->Release();
        if (lib_) dlclose(lib_);
    }
    I_WavFile* NewSound() {
        void* sound = nullptr;
        EXPECT_EQ(create_(nullptr, kAudioServiceSound, kSoundVariantObject, &sound), 1);
        return static_cast<I_WavFile*>(sound);
    }
    // A 16-bit mono sine with one user event.
    std::string SineWav(uint32_t rate, double hz, uint32_t count) {
        const std::string path = dir_.file("sine.wav");
        std::vector<uint8_t> bytes(count * 2);
        for (uint32_t i = 0; i < count; ++i)
            le::Put16(&bytes[2 * i],
                      static_cast<uint16_t>(static_cast<int16_t>(16000 * std::sin(2 * M_PI * hz * i / rate))));
        auto* sound = new C_WavData;
        sound->SetFormat(rate, 0, 1, 16, 16, 1);
        sound->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        sound->GetActionEventMgr()->AddEventBySamplePos(4, 1000, "", 9);
        sound->GetActionEventMgr()->AddSilenceRegion(2000, 400);
        sound->SaveAs(RT_WAV, path.c_str());
        sound->Release();
        return path;
    }

    TempDir dir_;
    void* lib_ = nullptr;
    CreateAudioServiceFn create_ = nullptr;
    I_SoundReader* reader_ = nullptr;
    I_SoundResampler* resampler_ = nullptr;
};

TEST_F(SonalibServices, UnknownKindsAndMissingFilesAreRefused) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(create_(nullptr, 3, 1, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(reader_->OpenSound(dir_.file("none.wav").c_str(), 1, 1), nullptr);
    testing_support::WriteFileText(dir_.file("text.wav"), "not a wave");
    EXPECT_EQ(reader_->OpenSound(dir_.file("text.wav").c_str(), 1, 1), nullptr);
}

TEST_F(SonalibServices, ResamplesForRealAndMovesTheEvents) {
    I_WavFile* source = reader_->OpenSound(SineWav(16000, 1000.0, 16000).c_str(), 1, 1);
    ASSERT_NE(source, nullptr);
    I_WavFile* target = NewSound();
    ASSERT_EQ(resampler_->Resample(2, source, target, 8000, 100.0, 0), 1);
    I_WavInfo* info = target->GetWavInfo();
    EXPECT_EQ(info->GetSampleRate(), 8000u);
    EXPECT_EQ(info->GetSampleCount(), 8000u);
    EXPECT_EQ(info->GetBitsPerSample(), 16);

    // The 1 kHz tone keeps its frequency and level: correlate with a 1 kHz phasor at 8 kHz.
    I_WavDataBuffer* buffer = target->GetWavData()->GetBuffer();
    std::complex<double> at1k = 0.0, at2k = 0.0;
    double energy = 0.0;
    for (uint32_t i = 1000; i < 7000; ++i) {
        const double v = buffer->GetSample(i, 0);
        at1k += v * std::polar(1.0, -2 * M_PI * 1000.0 * i / 8000);
        at2k += v * std::polar(1.0, -2 * M_PI * 2000.0 * i / 8000);
        energy += v * v;
    }
    EXPECT_NEAR(2.0 * std::abs(at1k) / 6000, 16000.0, 200.0);
    EXPECT_LT(std::abs(at2k), std::abs(at1k) / 100);
    EXPECT_NEAR(energy / 6000, 16000.0 * 16000.0 / 2, 16000.0 * 16000.0 / 50);

    I_ActionEventMgr* events = target->GetWavData()->GetActionEventMgr();
    ASSERT_EQ(events->GetEventList()->GetCount(), 1);
    EXPECT_EQ(events->GetEventList()->GetAt(0)->GetSamplePos(), 500u);
    EXPECT_EQ(events->GetEventList()->GetAt(0)->GetMainIndex(), 4);
    EXPECT_EQ(events->GetEventList()->GetAt(0)->GetSubIndex(), 9);
    ASSERT_EQ(events->GetSilenceRegionList()->GetCount(), 1);
    EXPECT_EQ(events->GetSilenceRegionList()->GetAt(0)->GetStart(), 1000u);
    EXPECT_EQ(events->GetSilenceRegionList()->GetAt(0)->GetLength(), 200u);

    // Saved and read back, the events are still there.
    const std::string out = dir_.file("out.wav");
    ASSERT_EQ(target->SaveAs(RT_WAV, out.c_str()), 1);
    I_WavFile* back = reader_->OpenSound(out.c_str(), 1, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWavData()->GetActionEventMgr()->GetEventList()->GetCount(), 1);
    back->Release();
    target->Release();
    source->Release();
}

// A target rate whose result could not be held in a WAV (more than 4 GB of data) is refused
// before anything is allocated, and the target stays empty.
TEST_F(SonalibServices, ResultTooLargeForAWavIsRefused) {
    I_WavFile* source = reader_->OpenSound(SineWav(8000, 440.0, 16000).c_str(), 1, 1);
    ASSERT_NE(source, nullptr);
    I_WavFile* target = NewSound();
    EXPECT_EQ(resampler_->Resample(2, source, target, 2147483647, 100.0, 0), 0);
    I_WavInfo* info = target->GetWavInfo();
    EXPECT_TRUE(info == nullptr || info->GetSampleCount() == 0);
    target->Release();
    source->Release();
}

TEST_F(SonalibServices, WideSamplesAreReadResampledAndSavedAtTheirWidth) {
    const std::string path = dir_.file("deep.wav");
    const int32_t values[4] = {0x123456, -0x123456, 0x7FFFFF, -0x800000};
    riff_test::Bytes data;
    for (int32_t v : values)
        for (int k = 0; k < 3; ++k) data.push_back(static_cast<uint8_t>(v >> (8 * k)));
    const riff_test::Bytes b =
        riff_test::RiffBuilder().Chunk("fmt ", wav_test::FmtRecord(1, 1, 16000, 24)).Chunk("data", data).Build();
    testing_support::WriteFileBytes(path, b);

    I_WavFile* sound = reader_->OpenSound(path.c_str(), 1, 1);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetWavInfo()->GetBitsPerSample(), 24);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sound->GetWavData()->GetBuffer()->GetSample(i, 0), values[i]) << i;
    const std::string copy = dir_.file("copy.wav");
    ASSERT_EQ(sound->SaveAs(RT_WAV, copy.c_str()), 1);
    EXPECT_EQ(testing_support::ReadFileBytes(copy), b);  // byte for byte the same file
    sound->Release();
}

// What the resampler gave before it worked a block at a time, the reference for the road it takes
// now: the whole sound as floats scaled by the full scale, one soxr call at high quality, the
// result rounded half away from zero and held in range.
std::vector<int32_t> WholeSoundResampled(const std::vector<int32_t>& samples, uint16_t channels, uint16_t bits,
                                         uint32_t fromRate, uint32_t toRate, uint16_t resultBits) {
    const double scale = std::ldexp(1.0, bits - 1), resultScale = std::ldexp(1.0, resultBits - 1);
    const size_t frames = samples.size() / channels;
    std::vector<float> input(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) input[i] = static_cast<float>(samples[i] / scale);
    const size_t outFrames = static_cast<size_t>(std::llround(frames * (static_cast<double>(toRate) / fromRate)));
    std::vector<float> output(std::max<size_t>(outFrames, 1) * channels);
    size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    EXPECT_EQ(soxr_oneshot(fromRate, toRate, channels, input.data(), frames, nullptr, output.data(), outFrames, &done,
                           &io, &quality, nullptr),
              nullptr);
    std::vector<int32_t> result(done * channels);
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<int32_t>(
            std::clamp(std::round(static_cast<double>(output[i]) * resultScale), -resultScale, resultScale - 1));
    return result;
}

// A PCM WAV of speech-like tones and noise, loud enough to clip after resampling here and there;
// its samples as the sound's buffer gives them (signed values).
std::string TonesWav(const std::string& path, uint32_t rate, uint16_t channels, uint16_t bits, uint32_t frames,
                     std::vector<int32_t>* values) {
    const uint32_t bytesPerSample = (bits + 7u) / 8u;
    const double full = std::ldexp(1.0, bits - 1);
    riff_test::Bytes data(size_t{frames} * channels * bytesPerSample);
    uint32_t noise = 12345;
    values->clear();
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint16_t c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double t = static_cast<double>(f) / rate;
            const double v = 0.6 * std::sin(2 * M_PI * (300.0 + 97 * c) * t) + 0.3 * std::sin(2 * M_PI * 3100.0 * t) +
                             0.15 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5);
            const int32_t value =
                static_cast<int32_t>(std::clamp(std::lround(v * full), -std::lround(full), std::lround(full) - 1));
            values->push_back(value);
            // 8-bit WAV samples are unsigned, the wider ones two's complement.
            const uint32_t stored = bits == 8 ? static_cast<uint32_t>(value + 128) : static_cast<uint32_t>(value);
            for (uint32_t b = 0; b < bytesPerSample; ++b)
                data[(size_t{f} * channels + c) * bytesPerSample + b] = static_cast<uint8_t>(stored >> (8 * b));
        }
    }
    testing_support::WriteFileBytes(path, riff_test::RiffBuilder()
                                              .Chunk("fmt ", wav_test::FmtRecord(1, channels, rate, bits))
                                              .Chunk("data", data)
                                              .Build());
    return path;
}

// Sounds several blocks long, down and up, mono and wider, of every sample width the reader
// takes: each sample of the result is the one the whole-sound conversion gives, in 16 bits for
// the narrower sources and at their own width for the wider ones.
TEST_F(SonalibServices, BlockByBlockResamplingEqualsTheWholeSoundConversion) {
    struct Case {
        uint32_t from, to;
        uint16_t channels, bits;
        uint32_t frames;
    };
    const Case cases[] = {
        {16000, 8000, 1, 16, 150001}, {44100, 16000, 2, 16, 70000}, {8000, 22050, 1, 16, 40000},
        {22050, 11025, 1, 8, 50000},  {48000, 32000, 1, 24, 40000}, {11025, 65535, 3, 16, 9000},
        {16000, 8000, 1, 16, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.from << " -> " << k.to << ", " << k.channels << " x " << k.bits);
        std::vector<int32_t> values;
        I_WavFile* source = reader_->OpenSound(
            TonesWav(dir_.file("tones.wav"), k.from, k.channels, k.bits, k.frames, &values).c_str(), 1, 1);
        ASSERT_NE(source, nullptr);
        I_WavFile* target = NewSound();
        ASSERT_EQ(resampler_->Resample(2, source, target, static_cast<int>(k.to), 100.0, 0), 1);
        const uint16_t resultBits = std::max<uint16_t>(k.bits, 16);
        const std::vector<int32_t> expected = WholeSoundResampled(values, k.channels, k.bits, k.from, k.to, resultBits);
        I_WavInfo* info = target->GetWavInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetSampleRate(), k.to);
        EXPECT_EQ(info->GetBitsPerSample(), resultBits);
        ASSERT_EQ(size_t{info->GetSampleCount()} * k.channels, expected.size());
        I_WavDataBuffer* buffer = target->GetWavData()->GetBuffer();
        size_t differing = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            differing += buffer->GetSample(static_cast<uint32_t>(i / k.channels),
                                           static_cast<uint16_t>(i % k.channels)) != expected[i];
        EXPECT_EQ(differing, 0u);
        target->Release();
        source->Release();
    }
}

// The samples of a sound as 16-bit values (narrower ones scaled up), all channels interleaved.
std::vector<double> Samples16(I_WavFile* sound) {
    I_WavInfo* info = sound->GetWavInfo();
    I_WavDataBuffer* buffer = sound->GetWavData()->GetBuffer();
    const double scale = std::ldexp(1.0, 16 - info->GetBitsPerSample());
    std::vector<double> out;
    for (uint32_t i = 0; i < info->GetSampleCount(); ++i)
        for (uint16_t c = 0; c < info->GetChannels(); ++c) out.push_back(buffer->GetSample(i, c) * scale);
    return out;
}

// The signal-to-noise ratio of `ours` against `reference` in dB, over their common length less
// the edges, where the two filters' start and end differ most.
double SnrDb(const std::vector<double>& ours, const std::vector<double>& reference) {
    const size_t edge = 64, n = std::min(ours.size(), reference.size());
    double signal = 0.0, noise = 0.0;
    for (size_t i = edge; i + edge < n; ++i) {
        signal += reference[i] * reference[i];
        noise += (ours[i] - reference[i]) * (ours[i] - reference[i]);
    }
    return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

// An 8-bit source is resampled into 16-bit samples, as the steps after the resampler take them:
// against sox's resampling of the same file into 16 bits it reaches the quality a 16-bit source
// of the same sound does (an 8-bit result, every sample a multiple of 256 once widened, stayed
// near 33 dB where 16-bit sources reach 57).
TEST_F(SonalibServices, EightBitSourcesAreResampledInto16BitsAsWellAs16BitSources) {
    if (!testing_support::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    struct Case {
        uint32_t from, to;
    };
    for (const Case k : {Case{22050, 8000}, Case{11025, 16000}}) {
        SCOPED_TRACE(::testing::Message() << k.from << " -> " << k.to);
        double snr[2] = {};
        for (const uint16_t bits : {uint16_t{16}, uint16_t{8}}) {
            std::vector<int32_t> values;
            const std::string source =
                TonesWav(dir_.file("tones" + std::to_string(bits) + ".wav"), k.from, 1, bits, 40000, &values);
            const std::string soxOut = dir_.file("sox" + std::to_string(bits) + ".wav");
            const testing_support::RunResult sox =
                testing_support::RunProgram("sox", {"-D", source, "-b", "16", soxOut, "rate", std::to_string(k.to)});
            ASSERT_EQ(sox.exitCode, 0) << sox.output;
            I_WavFile* reference = reader_->OpenSound(soxOut.c_str(), 1, 1);
            I_WavFile* sound = reader_->OpenSound(source.c_str(), 1, 1);
            ASSERT_NE(reference, nullptr);
            ASSERT_NE(sound, nullptr);
            I_WavFile* target = NewSound();
            ASSERT_EQ(resampler_->Resample(2, sound, target, static_cast<int>(k.to), 100.0, 0), 1);
            EXPECT_EQ(target->GetWavInfo()->GetBitsPerSample(), 16) << bits;
            snr[bits == 8] = SnrDb(Samples16(target), Samples16(reference));
            target->Release();
            sound->Release();
            reference->Release();
        }
        EXPECT_GT(snr[0], 50.0);
        EXPECT_GT(snr[1], snr[0] - 3.0) << "16-bit source: " << snr[0] << " dB";
    }
}

// Neither the source nor the result is held whole by the resampling road: the source's samples
// stay in its file, the result's in a file of the resampler's, and saving the result copies them
// over in pieces, into the very bytes a save of the result held in memory writes.
TEST_F(SonalibServices, ResamplingAndSavingLeaveTheSamplesOnFile) {
    const auto onFile = [](I_WavFile* sound) {
        auto* data = dynamic_cast<C_WavData*>(sound->GetWavData());
        return data && data->SamplesOnFile() != nullptr;
    };
    I_WavFile* source = reader_->OpenSound(SineWav(16000, 1000.0, 48000).c_str(), 1, 1);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(onFile(source));
    I_WavFile* target = NewSound();
    ASSERT_EQ(resampler_->Resample(2, source, target, 11025, 100.0, 0), 1);
    EXPECT_TRUE(onFile(source));
    EXPECT_TRUE(onFile(target));
    const std::string streamed = dir_.file("streamed.wav");
    ASSERT_EQ(target->SaveAs(RT_WAV, streamed.c_str()), 1);
    EXPECT_TRUE(onFile(target));
    // The source itself, saved unchanged (the road of a job at its own rate), copies over too.
    const std::string copied = dir_.file("copied.wav");
    ASSERT_EQ(source->SaveAs(RT_WAV, copied.c_str()), 1);
    EXPECT_TRUE(onFile(source));

    ASSERT_NE(target->GetSampleData(), nullptr);  // now held
    EXPECT_FALSE(onFile(target));
    const std::string held = dir_.file("held.wav");
    ASSERT_EQ(target->SaveAs(RT_WAV, held.c_str()), 1);
    EXPECT_EQ(testing_support::ReadFileBytes(streamed), testing_support::ReadFileBytes(held));
    ASSERT_NE(source->GetSampleData(), nullptr);
    const std::string heldSource = dir_.file("held-source.wav");
    ASSERT_EQ(source->SaveAs(RT_WAV, heldSource.c_str()), 1);
    EXPECT_EQ(testing_support::ReadFileBytes(copied), testing_support::ReadFileBytes(heldSource));
    target->Release();
    source->Release();
}

}  // namespace
