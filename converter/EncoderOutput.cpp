#include "EncoderOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "buildoutput/OutputNames.h"
#include "common/CUDllFile.h"
#include "common/LeBytes.h"
#include "converter/PrjStatResInfo.h"
#include "platform/SafeReplace.h"

namespace {

constexpr size_t kEncoderHeader = 10;
constexpr size_t kFinalHeader = 12;
constexpr size_t kScntTrailer = 8;

struct S_TagRule {
    const char* tag;
    // The code for the tag: fixed, or chosen from the alternate-code switches.
    uint16_t (*code)(uint16_t code, const S_EncoderParams& p);
    // Bytes the encoder appends after the payload when an alternate-code switch is on; the data
    // size leaves them out.
    uint8_t alternateTrailer = 0;
    // With an alternate-code switch on, an "SCNT" block {content, "SCNT", u32 N} may end the file.
    bool scnt = false;
};

bool Alternate(const S_EncoderParams& p) { return p.alternateCodes28 == 1 || p.alternateCodes32 == 1; }

uint16_t Stays(uint16_t c, const S_EncoderParams&) { return c; }

constexpr S_TagRule kTagRules[] = {
    {"EQXO",
     [](uint16_t, const S_EncoderParams& p) -> uint16_t {
         if (p.alternateCodes32 == 1) return 162;
         return p.alternateCodes28 == 1 ? 161 : 65;
     },
     6, true},
    {"WQXO", Stays, 6, true},
    {"EAPM", [](uint16_t c, const S_EncoderParams& p) -> uint16_t { return Alternate(p) ? 34 : c; }, 6},
    {"WAPM", Stays, 6},
    {"EMDM", [](uint16_t c, const S_EncoderParams& p) -> uint16_t { return Alternate(p) ? 6 : c; }, 6},
    {"EQXL", [](uint16_t, const S_EncoderParams&) -> uint16_t { return 81; }},
    {"EQOS", [](uint16_t, const S_EncoderParams&) -> uint16_t { return 146; }},
    {"EIMA", [](uint16_t, const S_EncoderParams&) -> uint16_t { return 130; }},
    {"WEVS", [](uint16_t, const S_EncoderParams&) -> uint16_t { return 9; }},
    {"WSTO", [](uint16_t, const S_EncoderParams&) -> uint16_t { return 0; }},
};

// What a final code means for the file: the trailing bytes the data size leaves out, the code
// stored in the header (without and with loop) and the companion files appended for it. A code
// without a row has no trailer, is stored as it is and takes no companions.
struct S_CodeRow {
    uint16_t code;
    uint8_t trailer;
    uint16_t stored;
    uint16_t storedLooped;
    bool evo;
    bool seg;
};

constexpr S_CodeRow kCodeRows[] = {
    {6, 0, 6, 6, true, true},         {9, 0, 9, 9, false, true},        {32, 0, 32, 192, false, false},
    {34, 0, 34, 194, true, true},     {128, 2, 128, 128, false, false}, {130, 2, 130, 130, true, false},
    {144, 6, 176, 176, false, false}, {146, 6, 178, 178, true, true},   {160, 0, 64, 160, false, false},
    {162, 0, 66, 162, true, true},
};

const S_CodeRow* CodeRow(uint16_t code) {
    for (const S_CodeRow& row : kCodeRows)
        if (row.code == code) return &row;
    return nullptr;
}

bool TagIs(const char tag[4], const char* name) { return std::memcmp(tag, name, 4) == 0; }

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

const S_TagRule* TagRule(const char tag[4]) {
    for (const S_TagRule& rule : kTagRules)
        if (TagIs(tag, rule.tag)) return &rule;
    return nullptr;
}

// Appends the companion beside path (path without extension + extension) through `append` and
// deletes it; 1 when appended. An empty companion stays on disk when keepEmpty.
int AppendCompanion(const std::string& path, const char* extension, bool keepEmpty,
                    const std::function<bool(const std::vector<uint8_t>&)>& append) {
    const std::string companion = PathWithoutExtension(path) + extension;
    if (!FileExists(path) || !FileExists(companion)) return 0;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(companion, bytes)) return 0;
    if (bytes.empty() && keepEmpty) return 0;
    if (!append(bytes)) return 0;
    std::remove(companion.c_str());
    return 1;
}

// Writes `head`, then the `size` bytes of `in` from `offset` on, into out.
bool CopyWithHead(platform::SafeReplace& out, const std::vector<uint8_t>& head, std::ifstream& in, uint64_t offset,
                  uint64_t size) {
    constexpr size_t kPiece = 1 << 20;
    if (!out.Write(head)) return false;
    std::vector<char> piece(static_cast<size_t>(std::min<uint64_t>(kPiece, size)));
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    for (uint64_t left = size; left > 0;) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(piece.size(), left));
        if (!in.read(piece.data(), static_cast<std::streamsize>(n)) || !out.Write(piece.data(), n)) return false;
        left -= n;
    }
    return true;
}

// Where the fixed-up file goes: given its header and the part of the encoder's file that follows
// it, true when written.
using FixedWriter =
    std::function<bool(const std::vector<uint8_t>& head, std::ifstream& in, uint64_t offset, uint64_t size)>;

E_FixResult FixHeader(const std::string& path, uint16_t* code, int mode, const S_EncoderParams* params,
                      std::string* error, const FixedWriter& write) {
    // The file is read as it is copied behind its new header: a sound-long stream is never held.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return E_FixResult::NotOpened;
    const std::streamoff end = in.tellg();
    if (end < 0) return E_FixResult::NotOpened;
    const auto fileSize = static_cast<uint64_t>(end);
    const auto bogus = [&](const std::string& why) {
        if (error) *error = why;
        return E_FixResult::Bogus;
    };

    std::vector<uint8_t> out;
    if (mode == kFixMelodyMode) {
        out.resize(2);
        le::Put16(out.data(), *code);
        return write(out, in, 0, fileSize) ? E_FixResult::Fixed : bogus("cannot rewrite " + path);
    }

    if (fileSize < kEncoderHeader) return bogus("encoder output " + path + " is shorter than its 10-byte header");
    if (fileSize - kEncoderHeader > 0xFFFFFFFFu) return bogus("encoder output " + path + " is too large");
    uint8_t lead[kEncoderHeader];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(lead), kEncoderHeader)) return E_FixResult::NotOpened;
    char tag[4];
    std::memcpy(tag, lead, 4);
    const uint16_t w = le::Get16(lead + 4);
    const uint32_t x = le::Get32(lead + 6);

    const S_EncoderParams& p = *params;
    const uint16_t newCode = CodeForTag(tag, *code, p);
    uint64_t payloadSize = fileSize - kEncoderHeader;
    int64_t size = static_cast<int64_t>(payloadSize);

    const S_TagRule* rule = TagRule(tag);
    if (rule && Alternate(p)) {
        size -= rule->alternateTrailer;
        uint8_t trailer[kScntTrailer];
        if (rule->scnt && payloadSize >= kScntTrailer) {
            in.seekg(static_cast<std::streamoff>(fileSize - kScntTrailer));
            if (!in.read(reinterpret_cast<char*>(trailer), kScntTrailer)) return E_FixResult::NotOpened;
            if (std::memcmp(trailer, "SCNT", 4) == 0) {
                const uint32_t n = le::Get32(trailer + 4);
                size -= static_cast<int64_t>(n) + static_cast<int64_t>(kScntTrailer);
                payloadSize -= kScntTrailer;
            }
        }
    }
    if (const S_CodeRow* row = CodeRow(newCode)) size -= row->trailer;
    if (size < 0) return bogus("encoder output " + path + " is too short for the trailing blocks its header announces");

    out.resize(kFinalHeader);
    le::Put16(out.data(), StoredCodeFor(newCode, p));
    le::Put16(out.data() + 2, w);
    le::Put32(out.data() + 4, static_cast<uint32_t>(size));
    le::Put32(out.data() + 8, x);
    if (!write(out, in, kEncoderHeader, payloadSize)) return bogus("cannot rewrite " + path);
    *code = newCode;
    return E_FixResult::Fixed;
}

}  // namespace

uint16_t CodeForTag(const char tag[4], uint16_t code, const S_EncoderParams& params) {
    const S_TagRule* rule = TagRule(tag);
    return rule ? rule->code(code, params) : code;
}

uint16_t StoredCodeFor(uint16_t code, const S_EncoderParams& params) {
    const S_CodeRow* row = CodeRow(code);
    if (!row) return code;
    return params.loop == 1 ? row->storedLooped : row->stored;
}

E_FixResult PublishEncoderOutput(const std::string& path, const std::string& target, uint16_t* code, int mode,
                                 const S_EncoderParams* params, std::string* error, platform::CommitGroup* group) {
    // Made when the encoder's file has been read and found sound, so a bogus file leaves no trace
    // beside the target.
    std::unique_ptr<platform::SafeReplace> out;
    const auto open = [&] {
        // A link planted at the output's name is replaced, never written through.
        out = std::make_unique<platform::SafeReplace>(target, platform::E_AtLink::ReplaceLink);
        return out->Ok();
    };
    const auto copy = [&](const std::vector<uint8_t>& head, std::ifstream& in, uint64_t offset, uint64_t size) {
        return open() && CopyWithHead(*out, head, in, offset, size);
    };
    E_FixResult result = E_FixResult::Fixed;
    if (mode == kPublishAsIs) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamoff end = in ? static_cast<std::streamoff>(in.tellg()) : std::streamoff(-1);
        // An empty file is no resource: it is what the thread's last job left, not an encoding.
        if (end <= 0) return E_FixResult::NotOpened;
        if (!copy({}, in, 0, static_cast<uint64_t>(end))) result = E_FixResult::Bogus;
    } else {
        result = FixHeader(path, code, mode, params, error, copy);
        if (result != E_FixResult::Fixed && !out) return result;
    }
    const auto append = [&](const std::vector<uint8_t>& bytes) { return out->Write(bytes); };
    if (result == E_FixResult::Fixed) {
        const S_CodeRow* row = CodeRow(*code);
        if (row && row->evo) AppendCompanion(path, buildoutput::kEventsCompanion, false, append);
        if (row && row->seg) AppendCompanion(path, buildoutput::kSegmentsCompanion, true, append);
    }
    if (result == E_FixResult::Fixed && group && out->Ok()) {
        if (group->Add(std::move(out), error)) return E_FixResult::Fixed;
        return E_FixResult::NotWritten;
    }
    if (result == E_FixResult::Fixed && out->Commit()) return E_FixResult::Fixed;
    if (error) *error = out->Error().empty() ? "cannot read " + path : out->Error();
    out->Discard();
    return E_FixResult::NotWritten;
}

std::string PathWithoutExtension(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
    return path.substr(0, dot);
}

int FindSldFile(const std::string& path, C_PrjStatResInfo* record) {
    const std::string candidate = PathWithoutExtension(path) + ".sld";
    if (!FileExists(candidate)) return 0;
    record->SetSerialLedPath(candidate.c_str());
    return 1;
}

int MoveSldFile(const std::string& path, C_PrjStatResInfo* record) {
    const std::string source = record->GetSerialLedPath();
    const std::string target = PathWithoutExtension(path) + ".sld";
    if (source.empty() || source == target) return source.empty() ? 0 : 1;
    // The rename replaces a file of that name in one step; removing it first would lose it when
    // the rename then fails.
    if (std::rename(source.c_str(), target.c_str()) != 0) return 0;
    record->SetSerialLedPath(target.c_str());
    return 1;
}

std::string OutputWriteFailure(const std::string& output, const std::string& error) {
    const std::string named = output + ": ";
    const size_t at = error.find(named);
    return "Cannot write " + named + (at == std::string::npos ? error : error.substr(at + named.size()));
}
