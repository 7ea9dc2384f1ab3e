// FNV-1a over bytes: golden tests pin a codec's or a writer's whole output with one number, so a
// reshaped or faster implementation must keep every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

inline uint64_t Fnv1a(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

template <class T>
uint64_t Fnv1a(const std::vector<T>& values) {
    return Fnv1a(values.data(), values.size() * sizeof(T));
}

}  // namespace testing_support
