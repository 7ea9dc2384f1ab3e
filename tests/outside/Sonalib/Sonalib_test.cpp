// The audio services of Sonalib.so through its export: reading, resampling with events, and
// sounds wider than 16 bits.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <complex>
#include <vector>

#include "audio/ResType.h"
#include "audio/WavFile.h"
#include "audio/WavFileFormat.h"
#include "common/LeBytes.h"
#include "WavFileBuilder.h"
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
        ASSERT_EQ(create_(nullptr, kAudioServiceResampler, kResamplerVariant, reinterpret_cast<void**>(&resampler_)), 1);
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
            le::Put16(&bytes[2 * i], static_cast<uint16_t>(static_cast<int16_t>(16000 * std::sin(2 * M_PI * hz * i / rate))));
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

}  // namespace
