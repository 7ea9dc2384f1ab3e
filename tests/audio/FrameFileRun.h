// Runs a step that reads a frame file and writes a stream (the frame converters, the codec-kit
// files' frame copies) over bytes held in memory, through temporary stdio files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

// step(in, out) -> int; answers its result and the bytes it wrote.
template <class Step>
std::pair<int, std::vector<uint8_t>> RunOverFrames(const std::vector<uint8_t>& frames, Step step) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    if (!frames.empty()) std::fwrite(frames.data(), 1, frames.size(), in);
    std::rewind(in);
    const int result = step(in, out);
    std::vector<uint8_t> written(static_cast<size_t>(std::ftell(out)));
    std::rewind(out);
    if (!written.empty()) {
        EXPECT_EQ(std::fread(written.data(), 1, written.size(), out), written.size());
    }
    std::fclose(in);
    std::fclose(out);
    return {result, written};
}
