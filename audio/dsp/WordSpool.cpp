/*
 * Keeps a row of 16-bit words in m_tail and moves all but the latest kKeptWords words to a
 * temporary file once the tail reaches kSpillAt words, so size() is m_spilled plus the tail.
 * Append, push_back and Extend grow the tail and spill first when it is full. Truncate and
 * operator[] reach only the words still in memory. WriteTo copies the file's words and then the
 * tail, little-endian, to one SafeReplace. The first failure is kept in m_error and makes WriteTo
 * return false, and an adopted row is marked whole so that Spill leaves it alone.
 */
#include "audio/dsp/WordSpool.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/LeBytes.h"
#include "platform/SafeReplace.h"
#include "platform/TempFile.h"

namespace {

constexpr size_t kBlockWords = 16 * 1024;

// Writes words little-endian through `put` (as they lie on a little-endian host, else a block at
// a time); false when `put` fails.
template <class Put>
bool PutWords(const uint16_t* words, size_t n, Put put) {
    if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian host the words' memory already has the file's byte order. With n ==
        // 0, `put` is never called.
        return n == 0 || put(words, 2 * n);
    } else {
        uint8_t block[2 * kBlockWords];
        for (size_t i = 0; i < n; i += kBlockWords) {
            const size_t k = std::min(kBlockWords, n - i);
            for (size_t j = 0; j < k; ++j) le::Put16(block + 2 * j, words[i + j]);
            if (!put(block, 2 * k)) return false;
        }
        return true;
    }
}

}  // namespace

bool WriteLeWords(platform::SafeReplace& out, const uint16_t* words, size_t n) {
    return PutWords(words, n, [&out](const void* b, size_t k) { return out.Write(b, k); });
}

C_WordSpool::~C_WordSpool() {
    if (m_file) std::fclose(m_file);
}

void C_WordSpool::clear() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_tail = {};
    m_spilled = 0;
    m_whole = false;
    m_error.clear();
}

void C_WordSpool::Append(const uint16_t* words, size_t n) {
    while (n > 0) {
        if (m_tail.size() >= kSpillAt) Spill();
        // Caps each chunk so the tail never passes kSpillAt; for example, with 1,000,000 words
        // held, at most 48,576 more are taken before the next spill. A whole row takes all n at
        // once, since Spill would not move any of it.
        const size_t k = m_whole ? n : std::min(n, kSpillAt - m_tail.size());
        m_tail.insert(m_tail.end(), words, words + k);
        words += k;
        n -= k;
    }
}

uint16_t* C_WordSpool::Extend(size_t n) {
    if (n > kKeptWords) throw std::length_error("word spool: a piece longer than the words kept");
    // With n at most kKeptWords, a spill here leaves kKeptWords words, so the tail stays within
    // kSpillAt unless the row is whole.
    if (m_tail.size() + n > kSpillAt) Spill();
    const size_t at = m_tail.size();
    m_tail.resize(at + n);
    return m_tail.data() + at;
}

void C_WordSpool::Truncate(size_t n) {
    // Spilled words already sit in the file and cannot be taken back; an n at or past size()
    // changes nothing.
    if (n < m_spilled) throw std::out_of_range("word spool: cutting into spilled words");
    if (n < size()) m_tail.resize(n - m_spilled);
}

size_t C_WordSpool::InMemory(size_t index) const {
    if (index < m_spilled || index >= size()) throw std::out_of_range("word spool: a word not in memory");
    return index - m_spilled;
}

void C_WordSpool::Adopt(std::vector<uint16_t>&& words) {
    clear();
    m_tail = std::move(words);
    m_whole = true;
}

void C_WordSpool::Fail(const std::string& what) {
    if (m_error.empty()) m_error = what;
}

void C_WordSpool::Spill() {
    // A tail of at most kKeptWords words has nothing to move.
    if (m_whole || m_tail.size() <= kKeptWords) return;
    if (!m_file && m_error.empty()) {
        // An unlinked file: it goes with the process, also when the save is abandoned.
        std::string error;
        if (auto tmp = platform::TempFile::Create("Words", ".tmp", &error)) {
            m_file = std::fopen(tmp->path().c_str(), "w+b");
            if (!m_file) error = std::string("cannot open a temporary file: ") + std::strerror(errno);
        }
        if (!m_file) Fail(error);
    }
    // The oldest words go; a full tail of 1,048,576 words moves 786,432 and keeps 262,144.
    const size_t n = m_tail.size() - kKeptWords;
    // After a failure the words are dropped (counted, so positions hold): the save fails anyway.
    if (m_file &&
        !PutWords(m_tail.data(), n, [this](const void* b, size_t k) { return std::fwrite(b, 1, k, m_file) == k; }))
        Fail(std::string("cannot write a temporary file: ") + std::strerror(errno));
    // Runs even when the write failed, so m_spilled still counts every word and indexes stay
    // right.
    m_tail.erase(m_tail.begin(), m_tail.begin() + static_cast<std::ptrdiff_t>(n));
    m_spilled += n;
}

bool C_WordSpool::WriteTo(platform::SafeReplace& out) {
    if (!m_error.empty()) return false;
    if (m_spilled > 0) {
        // The stream was last written, so it is flushed and rewound before it is read from the
        // start.
        if (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0) {
            Fail(std::string("cannot read a temporary file: ") + std::strerror(errno));
            return false;
        }
        // The file holds the words little-endian already.
        std::vector<uint8_t> block(16 * 2 * kBlockWords);
        for (size_t left = 2 * m_spilled; left > 0;) {
            const size_t k = std::min(block.size(), left);
            if (std::fread(block.data(), 1, k, m_file) != k) {
                Fail("cannot read a temporary file back");
                return false;
            }
            if (!out.Write(block.data(), k)) return false;
            left -= k;
        }
    }
    // The in-memory words follow the spilled ones in the output.
    return WriteLeWords(out, m_tail.data(), m_tail.size());
}
