/*
 * Folds UTF-8 names to one letter case and tells whether a folder compares names that way.
 * FoldedName walks the name with Decode, lowers ASCII letters itself and sends other code points
 * through the C library's upper-then-lower mapping under one fixed locale, writing them back with
 * Encode. FoldsCase asks the function a test put in g_calls when there is one; otherwise
 * SystemFoldsCase checks the file system type and then the folder's casefold flag.
 */
#include "NameFolding.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <iterator>
#include <locale.h>
#include <utility>
#include <wctype.h>

namespace buildoutput {

namespace {

// foldsCase starts null, so FoldsCase asks the system until SetNameCalls puts a function here.
S_NameCalls g_calls;

// The file systems that take names without regard to letter case (statfs's f_type).
constexpr uint32_t kFoldingFileSystems[] = {
    0x4d44,      // FAT (msdos, vfat)
    0x2011bab0,  // exFAT
    0x65735546,  // FUSE (exFAT and NTFS drivers, ...)
    0x517b,      // SMB
    0xff534d42,  // CIFS
    0xfe534d42,  // SMB2
    0x482b,      // HFS+
};

// Unicode's case tables of the C library, whatever locale the program runs in.
locale_t CaseTables() {
    // Made once, on the first call, and never freed, so the program's own locale settings never
    // change how names fold.
    static const locale_t tables = [] {
        locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        // Falls back to the "C" locale where "C.UTF-8" cannot be made.
        return made ? made : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return tables;
}

// The code point at `at` and its length; length 0 when no UTF-8 character starts there.
std::pair<char32_t, size_t> Decode(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    const size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return {0, 0};
    // Keeps the lead byte's payload bits. For "é" (C3 A9): 0xC3 & 0x1F = 0x03, then (0x03 << 6) |
    // 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Two-byte overlong forms never get here, because lead bytes 0xC0 and 0xC1 give length 0.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF));
    if (overlong || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
    return {code, length};
}

void Encode(char32_t code, std::string* out) {
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (code >> 18));
        *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// When statfs fails, the casefold flag is still tried.
bool SystemFoldsCase(const std::string& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) == 0 &&
        std::find(std::begin(kFoldingFileSystems), std::end(kFoldingFileSystems), static_cast<uint32_t>(info.f_type)) !=
            std::end(kFoldingFileSystems))
        return true;
    // An ext4 or f2fs folder made to fold case (chattr +F).
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    // A file system that does not answer FS_IOC_GETFLAGS counts as not folding.
    const bool folds = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
    ::close(fd);
    return folds;
}

}  // namespace

// Gives back the calls in place before, so a test can put them back when it is done.
S_NameCalls SetNameCalls(S_NameCalls calls) { return std::exchange(g_calls, calls); }

std::string FoldedName(std::string_view name) {
    const locale_t tables = CaseTables();
    std::string folded;
    // Only a hint: a mapped letter may take a different number of bytes than the original.
    folded.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const auto [code, length] = Decode(name, at);
        // A byte that starts no character is copied alone and the walk moves one byte on, so one
        // bad byte never swallows the valid characters after it.
        if (length == 0) {
            folded += name[at++];
            continue;
        }
        at += length;
        if (code < 0x80) {
            // ASCII is mapped here, so pure-ASCII names fold alike whatever the locale's tables
            // hold.
            folded += static_cast<char>(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code);
            continue;
        }
        const auto wide = static_cast<wint_t>(code);
        // Upper-casing first makes lower-case forms that share an upper-case form fold to the same
        // result.
        Encode(static_cast<char32_t>(::towlower_l(::towupper_l(wide, tables), tables)), &folded);
    }
    return folded;
}

bool FoldsCase(const std::string& folder) {
    return g_calls.foldsCase ? g_calls.foldsCase(folder) : SystemFoldsCase(folder);
}

}  // namespace buildoutput
