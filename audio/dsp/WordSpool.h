// C_WordSpool: a long row of 16-bit words written front to back and copied out once at the end
// (the decoded-back words of a container being written). The older words go to an unlinked
// temporary file as the row grows, so a row as long as the sound costs little memory; the latest
// kKeptWords words stay in memory and may still be read and changed.
//
//   C_WordSpool words;
//   words.push_back(w);                        // or Append, or Extend and fill in place
//   words[words.size() - 1] = v;               // a recent word
//   if (!words.WriteTo(out)) Fail(words.Error());  // little-endian, in order
//
// A writer that reads the whole row at random gives it whole (Adopt): it is then never spilled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {
class SafeReplace;
}

// Writes n words to `out` little-endian, as the container files hold them; false when a write
// fails.
bool WriteLeWords(platform::SafeReplace& out, const uint16_t* words, size_t n);

class C_WordSpool {
public:
    // Words that always stay in memory behind the end of the row, and the words in memory at
    // which the older ones go to the file.
    static constexpr size_t kKeptWords = 256 * 1024;
    static constexpr size_t kSpillAt = 4 * kKeptWords;

    C_WordSpool() = default;
    ~C_WordSpool();
    C_WordSpool(const C_WordSpool&) = delete;
    C_WordSpool& operator=(const C_WordSpool&) = delete;

    // Empties the row (a spill file is dropped) and clears a failure.
    void clear();
    size_t size() const { return m_spilled + m_tail.size(); }
    bool empty() const { return size() == 0; }

    void push_back(uint16_t word) {
        if (m_tail.size() >= kSpillAt) Spill();
        m_tail.push_back(word);
    }
    void Append(const uint16_t* words, size_t n);
    // Room for n (at most kKeptWords) more words, zeroed, at the end of the row; the pointer holds
    // until the row next grows.
    uint16_t* Extend(size_t n);
    // Cuts the row to `n` words (n at least the first word still in memory).
    void Truncate(size_t n);

    // A word in memory: one of the latest kKeptWords (or any word of an adopted row).
    uint16_t& operator[](size_t index) { return m_tail[InMemory(index)]; }
    uint16_t operator[](size_t index) const { return m_tail[InMemory(index)]; }

    // Takes `words` as the whole row, held in memory for reading at random.
    void Adopt(std::vector<uint16_t>&& words);

    // Writes the row little-endian to `out`; false when the spill file or `out` failed (Error()).
    bool WriteTo(platform::SafeReplace& out);
    const std::string& Error() const { return m_error; }

private:
    // Moves all but the latest kKeptWords words to the spill file.
    void Spill();
    size_t InMemory(size_t index) const;
    void Fail(const std::string& what);

    std::vector<uint16_t> m_tail;  // the words from m_spilled on
    size_t m_spilled = 0;
    std::FILE* m_file = nullptr;
    bool m_whole = false;
    std::string m_error;
};
