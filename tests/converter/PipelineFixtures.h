// Small builders for the pipeline's tests: WAV resources with user events, wide PCM files, job
// documents, and the converter's output parsed back.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "audio/model/WavData.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "testkit/WavFileBuilder.h"
#include "converter/ConvertResource.h"
#include "converter/JobDocument.h"
#include "converter/MsgWnd.h"
#include "converter/PrjStatResInfo.h"
#include "test_support.h"

namespace pipeline_fixtures {

struct S_Event {
    uint32_t position;
    int mainIndex;
    int subIndex;
};

// A 16-bit mono WAV of a decaying two-tone sound, `count` samples at `rate`, with user events.
inline void WriteEventWav(const std::string& path, uint32_t rate, uint32_t count,
                          const std::vector<S_Event>& events = {}) {
    C_WavFileFormat::InstallFormatWriter();
    std::vector<uint8_t> bytes(count * 2);
    for (uint32_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = 9000.0 * std::sin(2 * M_PI * 440 * t) + 3000.0 * std::sin(2 * M_PI * 1700 * t);
        le::Put16(&bytes[2 * i], static_cast<uint16_t>(static_cast<int16_t>(v * std::exp(-t))));
    }
    auto* sound = new C_WavData;
    sound->SetFormat(rate, 0, 1, 16, 16, 1);
    sound->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (const S_Event& e : events)
        sound->GetActionEventMgr()->AddEventBySamplePos(e.mainIndex, e.position, "", e.subIndex);
    sound->SaveAs(RT_WAV, path.c_str());
    sound->Release();
}

// A PCM WAV of `bits` (17 to 32) per sample, mono, silence with one click.
inline void WriteWidePcmWav(const std::string& path, uint32_t rate, uint16_t bits, uint32_t count) {
    const uint32_t bytesPerSample = (bits + 7u) / 8u;
    riff_test::Bytes data(size_t{count} * bytesPerSample, 0);
    data[(count / 2) * bytesPerSample + bytesPerSample - 1] = 0x40;
    testing_support::WriteFileBytes(path, riff_test::RiffBuilder()
                                              .Chunk("fmt ", wav_test::FmtRecord(1, 1, rate, bits))
                                              .Chunk("data", data, false)
                                              .Build());
}

struct S_Job {
    std::string resFile;
    int format = 5;
    double bitRate = 0.0;
    double bstVol = 0.0;
    int reSmp = 0;
    bool loop = false;
    bool eq = false;
};

inline Json::Value JobDocument(const std::string& project, const std::vector<S_Job>& jobs) {
    Json::Value root(Json::objectValue);
    root["TwpProj"] = project;
    root["ResInfo"] = Json::Value(Json::arrayValue);
    unsigned index = 0;
    for (const S_Job& j : jobs) {
        Json::Value e(Json::objectValue);
        e["ResFile"] = j.resFile;
        e["Fmt"] = j.format;
        e["BitRate"] = j.bitRate;
        e["BstVol"] = j.bstVol;
        e["ReSmp"] = j.reSmp;
        e["Loop"] = j.loop;
        e["Eq"] = j.eq;
        e["LocIdx"] = 0u;
        e["ResIdx"] = index++;
        root["ResInfo"].append(e);
    }
    return root;
}

// The JSON values of every "Result:" line of converter output, in order.
inline std::vector<Json::Value> ResultDocuments(const std::string& output) {
    std::vector<Json::Value> results;
    for (size_t at = output.find("Result:"); at != std::string::npos; at = output.find("Result:", at + 1)) {
        const size_t end = output.find("\n}", at);
        if (end == std::string::npos) break;
        Json::Value value;
        if (ParseJobDocument(output.substr(at + 7, end + 2 - at - 7), value)) results.push_back(value);
    }
    return results;
}

// The lines of the output that start with a label.
inline std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& label) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.rfind(label, 0) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// One job through the pipeline in this process, with its own message window: what it answered and
// what it printed on standard output (the window's lines) and standard error (failure boxes).
struct S_DirectConversion {
    int result = 0;
    std::string path;
    uint16_t code = 0;
    std::string output;
    std::string errors;
};

inline S_DirectConversion ConvertDirectly(C_PrjStatResInfo& record, const std::string& outputFolder,
                                          C_MergeROMLocator* context,
                                          const std::string& components = testing_support::BinDir() + "/") {
    C_MsgWnd window;
    window.Create(0, 0);
    S_DirectConversion out;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    out.result = ConvertResourceWith(components, &window, outputFolder, context, &record, out.path, out.code);
    out.errors = ::testing::internal::GetCapturedStderr();
    out.output = ::testing::internal::GetCapturedStdout();
    return out;
}

}  // namespace pipeline_fixtures
