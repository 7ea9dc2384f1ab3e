/*
 * Implements a chained hash table of opaque entry pointers and the case-insensitive name tables
 * built on it. Insert, Find and the destructor work through the virtual Hash and IsEqual, which
 * C_SymbolTab answers by reading a name pointer from the start of each entry and hashing or
 * comparing it with ASCII letters folded to upper case, so both agree on what counts as equal.
 * Growth doubles the bucket array and splits each chain in place. First and Next share one cursor
 * held in the table, so a second First restarts any walk in progress.
 */
#include "SymbolTab.h"

#include <cstring>
#include <new>

namespace {

// Caps the bucket count the constructor rounds up to, which keeps the doubling loop from shifting
// past 2^31 to 0 when initialSize is above 2^31.
constexpr uint32_t kMaxInitialBuckets = 1u << 30;
// A table with more buckets than this does not grow any further.
constexpr uint32_t kMaxGrowableBuckets = 1u << 24;

// Multiplies in 64 bits and saturates, so 2^30 buckets times fill factor 8 (2^33) becomes
// UINT32_MAX rather than wrapping to 0.
uint32_t ClampedProduct(uint32_t a, uint32_t b) {
    uint64_t product = static_cast<uint64_t>(a) * b;
    return product > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(product);
}

// Heap copy including the terminator, released with delete[]; a null text gives null, which is how
// an entry holds no value.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// Folds only ASCII a-z; other bytes, UTF-8 included, pass unchanged, so hashing and comparing fold
// alike.
unsigned char FoldUpper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// One byte's share of a mixing word: the byte as a signed 8-bit value, sign-extended to 32
// bits, shifted into its place.
uint32_t ByteAt(const unsigned char* k, size_t i, unsigned shift) {
    // Folding comes before sign extension: a byte 0xC3 becomes 0xFFFFFFC3 and with shift 8 adds
    // 0xFFFFC300, so high bytes also reach the bits above their slot.
    uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(FoldUpper(k[i]))));
    return v << shift;
}

// Scrambles the three words in place by rounds of subtracting the other two and xoring in a
// shifted copy of one; all arithmetic wraps modulo 2^32.
void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b;
    a -= c;
    a ^= (c >> 13);
    b -= c;
    b -= a;
    b ^= (a << 8);
    c -= a;
    c -= b;
    c ^= (b >> 13);
    a -= b;
    a -= c;
    a ^= (c >> 12);
    b -= c;
    b -= a;
    b ^= (a << 16);
    c -= a;
    c -= b;
    c ^= (b >> 5);
    a -= b;
    a -= c;
    a ^= (c >> 3);
    b -= c;
    b -= a;
    b ^= (a << 10);
    c -= a;
    c -= b;
    c ^= (b >> 15);
}

}  // namespace

// --- C_StLHashT -------------------------------------------------------------------------

C_StLHashT::C_StLHashT(uint32_t initialSize, uint16_t fillFactor, FreeEntryFunc freeEntry)
    : m_fillFactor(fillFactor), m_freeEntry(freeEntry) {
    // Example: initialSize 1000 with fillFactor 2 gives 1024 buckets, mask 1023 and threshold
    // 2048; 0 or 1 still give 2 buckets.
    uint32_t want = initialSize == 0 ? 1 : initialSize;
    uint32_t buckets = 2;
    while (buckets < want && buckets < kMaxInitialBuckets) buckets <<= 1;
    try {
        m_buckets.assign(buckets, nullptr);
    } catch (const std::bad_alloc&) {
        // Without a bucket array every Insert fails.
        return;
    }
    // Mask and threshold are set only once the array exists, so a failed allocation leaves both 0
    // with an empty array that Insert and Find refuse.
    m_mask = buckets - 1;
    m_threshold = ClampedProduct(buckets, fillFactor);
}

// Every node is freed; entries go to the callback only when one was given, otherwise they stay the
// caller's.
C_StLHashT::~C_StLHashT() {
    for (Node* head : m_buckets) {
        while (head) {
            Node* next = head->next;
            if (m_freeEntry) m_freeEntry(head->entry);
            delete head;
            head = next;
        }
    }
}

// Returns false, leaving the chains as they were, when the array already has more than 2^24
// buckets or cannot be doubled; Insert then refuses.
bool C_StLHashT::Grow() {
    size_t oldCount = m_buckets.size();
    if (oldCount > kMaxGrowableBuckets) return false;
    try {
        m_buckets.resize(oldCount * 2, nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t newMask = m_mask * 2 + 1;
    // Split: every node of bucket i whose hash no longer lands in i moves to the end of
    // bucket i + oldCount; both chains keep their relative order.
    for (size_t i = 0; i < oldCount; ++i) {
        Node** keep = &m_buckets[i];
        Node** moveTail = &m_buckets[i + oldCount];
        for (Node* node = m_buckets[i]; node;) {
            Node* next = node->next;
            node->next = nullptr;
            // Example: growing from 4 to 8 buckets, an entry hashing to 13 sat in 13 & 3 = 1 and
            // now lands in 13 & 7 = 5, that is 1 + 4; one hashing to 9 gives 9 & 7 = 1 and stays.
            if ((Hash(node->entry) & newMask) != i) {
                *moveTail = node;
                moveTail = &node->next;
            } else {
                *keep = node;
                keep = &node->next;
            }
            node = next;
        }
        *keep = nullptr;
    }
    m_mask = newMask;
    m_threshold = m_threshold > 0xFFFFFFu ? 0x10000000u : m_threshold * 2;
    // Nodes were only relinked, so a walk in progress stays on a live node and still ends.
    return true;
}

int C_StLHashT::Insert(void* entry) {
    if (m_buckets.empty() || !entry) return 0;
    // Growth is checked before the search, so even a call that meets a duplicate may double the
    // table; with threshold 2048 the call made while 2049 entries are stored grows first.
    if (m_count > m_threshold && !Grow()) return 0;
    // The loop leaves link on the last node's next field, so new entries join at the chain end and
    // a walk sees each chain in insertion order.
    Node** link = &m_buckets[Hash(entry) & m_mask];
    for (; *link; link = &(*link)->next)
        if (IsEqual((*link)->entry, entry)) return 1;
    Node* node = new (std::nothrow) Node{entry, nullptr};
    if (!node) return 0;
    *link = node;
    ++m_count;
    return -1;
}

// Hashes and compares the search record with the same virtual functions as Insert, so a record
// carrying only a name is enough.
void* C_StLHashT::Find(const void* search) const {
    if (m_buckets.empty() || !search) return nullptr;
    for (Node* node = m_buckets[Hash(search) & m_mask]; node; node = node->next)
        if (IsEqual(node->entry, search)) return node->entry;
    return nullptr;
}

void* C_StLHashT::First() {
    m_iterBucket = 0;
    m_iterNode = nullptr;
    return Next();
}

// m_iterBucket is the next bucket to enter; when a chain runs out the loop passes over empty
// buckets until it finds a head or runs past the last bucket.
void* C_StLHashT::Next() {
    if (m_iterNode) m_iterNode = m_iterNode->next;
    while (!m_iterNode) {
        if (m_iterBucket >= m_buckets.size()) return nullptr;
        m_iterNode = m_buckets[m_iterBucket++];
    }
    return m_iterNode->entry;
}

// --- HashString and the symbol tables ------------------------------------------------------

uint32_t HashString(const char* name) {
    // Null reads as the empty text, which hashes from the length 0 and the three starting words
    // alone.
    const unsigned char* k = reinterpret_cast<const unsigned char*>(name ? name : "");
    const size_t length = std::strlen(reinterpret_cast<const char*>(k));
    uint32_t a = 0x9e3779b9u, b = 0x9e3779b9u, c = 0x12345678u;
    size_t len = length;
    // Each full 12-byte block gives four bytes to each word, lowest address in the lowest bits.
    for (; len >= 12; k += 12, len -= 12) {
        a += ByteAt(k, 0, 0) + ByteAt(k, 1, 8) + ByteAt(k, 2, 16) + ByteAt(k, 3, 24);
        b += ByteAt(k, 4, 0) + ByteAt(k, 5, 8) + ByteAt(k, 6, 16) + ByteAt(k, 7, 24);
        c += ByteAt(k, 8, 0) + ByteAt(k, 9, 8) + ByteAt(k, 10, 16) + ByteAt(k, 11, 24);
        Mix(a, b, c);
    }
    // Example: "Path" (length 4) skips the loop; c gains 4 and case 4 adds 'H'<<24, 'T'<<16,
    // 'A'<<8 and 'P' to a, so "path" hashes the same.
    c += static_cast<uint32_t>(length);
    // The lowest byte of c carries the length: the last block's bytes 8-10 go above it.
    switch (len) {
    case 11: c += ByteAt(k, 10, 24); [[fallthrough]];
    case 10: c += ByteAt(k, 9, 16); [[fallthrough]];
    case 9: c += ByteAt(k, 8, 8); [[fallthrough]];
    case 8: b += ByteAt(k, 7, 24); [[fallthrough]];
    case 7: b += ByteAt(k, 6, 16); [[fallthrough]];
    case 6: b += ByteAt(k, 5, 8); [[fallthrough]];
    case 5: b += ByteAt(k, 4, 0); [[fallthrough]];
    case 4: a += ByteAt(k, 3, 24); [[fallthrough]];
    case 3: a += ByteAt(k, 2, 16); [[fallthrough]];
    case 2: a += ByteAt(k, 1, 8); [[fallthrough]];
    case 1: a += ByteAt(k, 0, 0); break;
    default: break;
    }
    Mix(a, b, c);
    return c;
}

// Reads the entry's first pointer with memcpy, which needs neither alignment nor the record's
// type; a null entry or null name gives "".
const char* C_SymbolTab::NameOf(const void* entry) {
    const char* name = nullptr;
    if (entry) std::memcpy(&name, entry, sizeof name);
    return name ? name : "";
}

uint32_t C_SymbolTab::Hash(const void* entry) const { return HashString(NameOf(entry)); }

// A text that ends earlier meets 0 against a nonzero byte and compares unequal, so "ab" differs
// from "abc".
bool NamesEqualIgnoringCase(const char* nameA, const char* nameB) {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(nameA ? nameA : "");
    const unsigned char* b = reinterpret_cast<const unsigned char*>(nameB ? nameB : "");
    for (;; ++a, ++b) {
        unsigned char ca = FoldUpper(*a), cb = FoldUpper(*b);
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

bool C_SymbolTab::IsEqual(const void* entryA, const void* entryB) const {
    return NamesEqualIgnoringCase(NameOf(entryA), NameOf(entryB));
}

// Same hash as C_SymbolTab::Hash, so it stays consistent with the inherited IsEqual.
uint32_t C_IniSymbolTab::Hash(const void* entry) const { return HashString(NameOf(entry)); }

S_SymbolEntry* C_IniSymbolTab::FindByName(const char* name) const {
    // The search record lives on the stack and Hash and IsEqual read only its name; nothing is
    // written through the const_cast pointer.
    S_SymbolEntry search{const_cast<char*>(name ? name : ""), nullptr, 0, 0};
    return static_cast<S_SymbolEntry*>(Find(&search));
}

S_SymbolEntry* S_SymbolEntry::Create(const char* name, const char* value) {
    // Plain new throws on failure rather than returning null; the two integers start at 0.
    S_SymbolEntry* entry = new S_SymbolEntry{CopyText(name ? name : ""), nullptr, 0, 0};
    entry->value = CopyText(value);
    return entry;
}

void S_SymbolEntry::SetValue(const char* newValue) {
    // Copying before deleting keeps SetValue(e->value) working, since the old text is still
    // readable while it is copied.
    char* copy = CopyText(newValue);
    delete[] value;
    value = copy;
}

void S_SymbolEntry::Free(void* entry) {
    S_SymbolEntry* e = static_cast<S_SymbolEntry*>(entry);
    // A null entry is ignored; name and value use delete[] to match the new[] of CopyText.
    if (!e) return;
    delete[] e->name;
    delete[] e->value;
    delete e;
}
