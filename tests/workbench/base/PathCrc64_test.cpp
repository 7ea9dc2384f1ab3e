#include "workbench/base/PathCrc64.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathCrc64, Goldens) {
    EXPECT_EQ(PathCrc64Table()[0], 0u);
    EXPECT_EQ(PathCrc64Table()[1], 0x7AD870C830358979ull);
    EXPECT_EQ(PathCrc64Table()[128], 0x95AC9329AC4BC9B5ull);
    EXPECT_EQ(ComputePathCrc64("abc", 3), 0xDB52807E6930BE84ull);
}

TEST(PathCrc64, HashesExactly1024Bytes) {
    // "abc" is hashed as "abc" + 1021 bytes 0xFF: spelling the padding out gives the same value.
    std::string padded = "abc" + std::string(kPathCrcBytes - 3, '\xFF');
    EXPECT_EQ(ComputePathCrc64(padded.data(), padded.size()), 0xDB52807E6930BE84ull);
    // Beyond 1024 bytes nothing counts.
    std::string longPath(kPathCrcBytes, 'p');
    const uint64_t first = ComputePathCrc64(longPath.data(), longPath.size());
    EXPECT_EQ(ComputePathCrc64((longPath + "/tail.wav").data(), longPath.size() + 9), first);
    EXPECT_NE(ComputePathCrc64(longPath.data(), longPath.size() - 1), first);
}
