// Arbitrary bytes, with the first four replaced by one of the container tags (the first input
// byte picks it), loaded by that container class with and without its format and then as
// decoded-back and as source words. The report names what each load answered: "loaded", or the
// container reader's reason ("refused: ..." at the header and blocks, "data refused: ..." when
// the words or the coded stream cannot be read).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/formats/CodecKitFiles.h"
#include "audio/formats/E2aFile.h"
#include "audio/formats/EamFile.h"
#include "audio/formats/EmmFile.h"
#include "audio/formats/MD4SFile.h"
#include "audio/formats/MdpcmContainerFiles.h"
#include "audio/formats/MpmFile.h"
#include "audio/formats/N434Md4File.h"
#include "audio/formats/PamFile.h"
#include "audio/formats/PcmContainerFiles.h"
#include "audio/formats/SamFile.h"
#include "audio/formats/SmmFile.h"
#include "audio/formats/W374MpmFile.h"
#include "tests/fuzz/FuzzReport.h"
#include "tests/fuzz/FuzzScratchFile.h"

namespace {

// Pairs a container tag with a factory for the class that reads it, handed back as its C_MpmFile
// base; the caller owns the new object.
struct Row {
    // Exactly four characters of it are copied over the body's start; its terminator is never
    // copied.
    const char* tag;
    // The capture-less lambdas below convert to this plain function pointer; each call allocates a
    // fresh object.
    C_MpmFile* (*make)();
};
const Row kClasses[] = {
    {"WMPM", [] { return new C_MpmFile; }},
    {"WPC8", [] { return static_cast<C_MpmFile*>(new C_Pc8File); }},
    {"WS08", [] { return static_cast<C_MpmFile*>(new C_S08File); }},
    {"WP16", [] { return static_cast<C_MpmFile*>(new C_P16File); }},
    {"WS16", [] { return static_cast<C_MpmFile*>(new C_S16File); }},
    {"WLP8", [] { return static_cast<C_MpmFile*>(new C_Lp8File); }},
    {"WP10", [] { return static_cast<C_MpmFile*>(new C_P10File); }},
    {"WCP1", [] { return static_cast<C_MpmFile*>(new C_Clp1File); }},
    {"WCP2", [] { return static_cast<C_MpmFile*>(new C_Clp2File); }},
    {"WCP3", [] { return static_cast<C_MpmFile*>(new C_Clp3File); }},
    {"WMCP", [] { return static_cast<C_MpmFile*>(new C_MclpFile); }},
    {"WMVP", [] { return static_cast<C_MpmFile*>(new C_MvclpFile); }},
    {"WLPC", [] { return static_cast<C_MpmFile*>(new C_WlpcFile); }},
    {"WSBD", [] { return static_cast<C_MpmFile*>(new C_SbdFile); }},
    {"WESB", [] { return static_cast<C_MpmFile*>(new C_EsbFile); }},
    {"WMDM", [] { return static_cast<C_MpmFile*>(new C_MdmFile); }},
    {"WMD4", [] { return static_cast<C_MpmFile*>(new C_Md4File); }},
    {"WNM4", [] { return static_cast<C_MpmFile*>(new C_NM4File); }},
    {"NMDR", [] { return static_cast<C_MpmFile*>(new C_MdrFile); }},
    {"WMD6", [] { return static_cast<C_MpmFile*>(new C_Mdm6BitFile); }},
    {"WEMM", [] { return static_cast<C_MpmFile*>(new C_EmmFile); }},
    {"WEAM", [] { return static_cast<C_MpmFile*>(new C_EamFile); }},
    {"WE2A", [] { return static_cast<C_MpmFile*>(new C_E2aFile); }},
    {"WSAM", [] { return static_cast<C_MpmFile*>(new C_SamFile); }},
    {"WPAM", [] { return static_cast<C_MpmFile*>(new C_PamFile); }},
    {"WSMM", [] { return static_cast<C_MpmFile*>(new C_SmmFile); }},
    {"MD4S", [] { return static_cast<C_MpmFile*>(new C_MD4SFile); }},
    {"NM4S", [] { return static_cast<C_MpmFile*>(new C_NM4SFile); }},
    {"W74D", [] { return static_cast<C_MpmFile*>(new C_N434Md4File); }},
    {"W74N", [] { return static_cast<C_MpmFile*>(new C_N434NM4File); }},
    {"W74M", [] { return static_cast<C_MpmFile*>(new C_W374MpmFile); }},
    {"W74P", [] { return static_cast<C_MpmFile*>(new C_W374PcmFile); }},
    {"W74R", [] { return static_cast<C_MpmFile*>(new C_W374PcrFile); }},
    {"N34P", [] { return static_cast<C_MpmFile*>(new C_N434HPcmFile); }},
    {"N34R", [] { return static_cast<C_MpmFile*>(new C_N434HPcrFile); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte, so nothing is loaded.
    if (size < 1) return 0;
    // sizeof ratio is the row count (35), so every selector byte lands in the table: byte 37 picks
    // 37 % 35 = 2, the "WS08" row.
    const Row& row = kClasses[data[0] % (sizeof kClasses / sizeof kClasses[0])];
    // The selector byte is dropped; the remaining bytes become the file body.
    std::vector<uint8_t> bytes(data + 1, data + size);
    // Bodies shorter than four bytes keep their own bytes, so the readers also meet short files
    // that carry no tag.
    if (bytes.size() >= 4) std::memcpy(bytes.data(), row.tag, 4);
    // Static, so one scratch file serves the whole process and is rewritten for each input.
    static const FuzzScratchFile scratch("mpm_fuzz");
    if (!scratch.Write(bytes.data(), bytes.size())) return 0;
    // The pointer stays valid because the scratch object is static and never rewritten during the
    // loop.
    const char* path = scratch.path().c_str();
    // sourceFlag goes to LoadData: 0 in the first round, 1 in the second.
    for (int sourceFlag = 0; sourceFlag < 2; ++sourceFlag) {
        // A new object each round, so nothing left by the previous round's load affects this one.
        std::unique_ptr<C_MpmFile> file(row.make());
        // Load with 1 and no callback reads the header and blocks; only when it succeeds is
        // LoadData tried, and either refusal is reported with the reader's reason.
        if (!file->Load(path, 1, nullptr)) fuzz_report::Report("refused: " + file->GetLastError());
        else fuzz_report::Report(file->LoadData(sourceFlag) ? "loaded" : "data refused: " + file->GetLastError());
        // A separate object for the header-only path; its result is ignored, only that it returns
        // matters.
        std::unique_ptr<C_MpmFile> probe(row.make());
        probe->LoadHeader(path, nullptr);
    }
    return 0;
}
