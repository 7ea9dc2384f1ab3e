#include "audio/registry/WavFileFormat.h"

#include <array>
#include <iterator>
#include <memory>

#include "audio/formats/ApmFile.h"
#include "audio/formats/ClpFile.h"
#include "audio/formats/CodecKitFiles.h"
#include "audio/formats/E2aFile.h"
#include "audio/formats/EamFile.h"
#include "audio/formats/EmmFile.h"
#include "audio/formats/MD4SFile.h"
#include "audio/formats/MdpcmContainerFiles.h"
#include "audio/formats/MpmFile.h"
#include "audio/formats/PamFile.h"
#include "audio/formats/N434Md4File.h"
#include "audio/formats/PcmContainerFiles.h"
#include "audio/formats/RBFFile.h"
#include "audio/formats/SamFile.h"
#include "audio/formats/SmmFile.h"
#include "audio/formats/SrcFile.h"
#include "audio/formats/W374MpmFile.h"
#include "audio/formats/WamFile.h"
#include "audio/formats/WmdFile.h"

namespace {

template <class T>
C_WavFile* Make() {
    return new T;
}

// The header check of a class: a temporary object's Load without format setting. A class that
// refuses the contents with an error text simply does not accept the file here.
int ProbeWith(C_WavFileFormat::FileFactory create, const char* path) {
    if (!create || !path) return 0;
    std::unique_ptr<C_WavFile> file(create());
    try {
        return file->LoadHeader(path, nullptr) ? 1 : 0;
    } catch (const C_WavFormatError&) {
        return 0;
    }
}

template <class T>
int ProbeClass(const char* path) {
    return ProbeWith(&Make<T>, path);
}

int ProbeSrcFile(const char* path) {
    int enhanced = 0;
    return C_WavFileFormat::LoadSrcFileHeader(path, &enhanced) && !enhanced ? 1 : 0;
}

int ProbeEnSrcFile(const char* path) {
    int enhanced = 0;
    return C_WavFileFormat::LoadSrcFileHeader(path, &enhanced) && enhanced ? 1 : 0;
}

constexpr int kNone = -1;
constexpr E_ResType kNoId = static_cast<E_ResType>(0);

// One file class the registry knows: its format id, name and factory; its place in the detection
// order (the first class whose probe accepts a file decides its id) and in the open order
// (independent of it); and whether SaveAs builds it for its id. kNone: not probed, or opened by
// another class's step.
struct S_Format {
    E_ResType id;
    const char* name;
    C_WavFileFormat::FileFactory create;
    int probeRank;
    int openRank;
    bool saves;
    C_WavFileFormat::ProbeFunction probe;  // the class's own header check unless given
    const char* probeName;                 // the class its probe row names
};

template <class T>
constexpr S_Format Format(const char* name, E_ResType id, int probeRank, int openRank, bool saves,
                          C_WavFileFormat::ProbeFunction probe = &ProbeClass<T>, const char* probeName = nullptr) {
    return {id, name, &Make<T>, probeRank, openRank, saves, probe, probeName ? probeName : name};
}

// Adding a format is one row here (and its E_ResType). Id 5 has two probe rows; a "WAPM" file is
// found by the first of them. The last three open steps open the N434 NM4 and N434H files, which
// are detected and saved like the others and must open as well.
constexpr S_Format kFormats[] = {
    Format<C_SrcFile>("C_SrcFile", RT_SRC, 0, 0, true, &ProbeSrcFile, "C_SrcFile"),  // opens both source forms
    Format<C_EnSrcFile>("C_EnSrcFile", RT_ENSRC, 1, kNone, true, &ProbeEnSrcFile, "C_SrcFile"),
    Format<C_WavFile>("C_WavFile", RT_WAV, 2, 1, true),
    Format<C_WamFile>("C_WamFile", RT_WAM, 3, 2, true),
    Format<C_WmdFile>("C_WmdFile", RT_WMD, 4, 3, true),
    Format<C_W326WmdFile>("C_W326WmdFile", RT_W326WMD, 5, 4, true),
    Format<C_NewApmFile>("C_NewApmFile", RT_APM, 6, 5, true),
    Format<C_ApmFile>("C_ApmFile", RT_APM, 7, 6, false),  // id 5 is saved as C_NewApmFile
    Format<C_MpmFile>("C_MpmFile", RT_MPM, 8, 7, true),   // built with "WMPM", "WMDM" and codec value 1
    Format<C_Pc8File>("C_Pc8File", RT_PC8, 9, 8, true),   // built with 8 and "WPC8"
    Format<C_Lp8File>("C_Lp8File", RT_LP8, 10, 9, true),
    Format<C_P10File>("C_P10File", RT_P10, 11, 10, true),
    Format<C_Apm6BitFile>("C_Apm6BitFile", RT_APM6BIT, 12, 11, true),
    Format<C_MdmFile>("C_MdmFile", RT_MDM, 13, 12, true),
    Format<C_Md4File>("C_Md4File", RT_MD4, 14, 13, true),
    Format<C_Mdm6BitFile>("C_Mdm6BitFile", RT_MDM6BIT, 15, 17, true),
    Format<C_Clp1File>("C_Clp1File", RT_CLP1, 16, 18, true),
    Format<C_Clp2File>("C_Clp2File", RT_CLP2, 17, 19, true),
    Format<C_Clp3File>("C_Clp3File", RT_CLP3, 18, 20, true),
    Format<C_EamFile>("C_EamFile", RT_EAM, 19, 21, true),
    Format<C_EmmFile>("C_EmmFile", RT_EMM, 20, 22, true),
    Format<C_E2aFile>("C_E2aFile", RT_E2A, 21, 23, true),
    Format<C_PamFile>("C_PamFile", RT_PAM, 22, 24, true),
    Format<C_MclpFile>("C_MclpFile", RT_MCLP, 23, 25, true),
    Format<C_SbdFile>("C_SbdFile", RT_SBD, 24, 26, true),
    Format<C_WlpcFile>("C_WlpcFile", RT_WLPC, 25, 27, true),
    Format<C_P16File>("C_P16File", RT_P16, 26, 28, true),  // built with 30 and "WP16"
    Format<C_EsbFile>("C_EsbFile", RT_ESB, 27, 35, true),
    Format<C_S08File>("C_S08File", RT_S08, 28, 36, true),
    Format<C_S16File>("C_S16File", RT_S16, 29, 37, true),
    Format<C_SamFile>("C_SamFile", RT_SAM, 30, 38, true),
    Format<C_SmmFile>("C_SmmFile", RT_SMM, 31, 39, true),
    // The W374 and N434 classes are built with their tag twice.
    Format<C_W374MpmFile>("C_W374MpmFile", RT_W374MPM, 32, 30, true),
    Format<C_W374PcmFile>("C_W374PcmFile", RT_W374PCM, 33, 31, true),
    Format<C_MvclpFile>("C_MvclpFile", RT_MVCLP, 34, 40, true),
    Format<C_MdrFile>("C_MdrFile", RT_MDR, 35, 29, true),
    Format<C_W374PcrFile>("C_W374PcrFile", RT_W374PCR, 36, 32, true),
    Format<C_NM4File>("C_NM4File", RT_NM4, 37, 14, true),
    Format<C_MD4SFile>("C_MD4SFile", RT_MD4S, 38, 15, true),
    Format<C_NM4SFile>("C_NM4SFile", RT_NM4S, 39, 16, true),
    Format<C_N434Md4File>("C_N434Md4File", RT_N434MD4, 40, 33, true),
    Format<C_N434NM4File>("C_N434NM4File", RT_N434NM4, 41, 41, true),
    Format<C_N434HPcmFile>("C_N434HPcmFile", RT_N434HPCM, 42, 42, true),
    Format<C_N434HPcrFile>("C_N434HPcrFile", RT_N434HPCR, 43, 43, true),
    Format<C_RBFFile>("C_RBFFile", kNoId, kNone, 34, false),
};

// How many rows have a place in the order `rank`; the places must be 0 .. count - 1, each once.
constexpr size_t RankedCount(int S_Format::*rank) {
    size_t count = 0;
    for (const S_Format& f : kFormats) count += f.*rank != kNone ? 1 : 0;
    return count;
}

constexpr bool RanksAreAnOrder(int S_Format::*rank) {
    const size_t count = RankedCount(rank);
    for (size_t place = 0; place < count; ++place) {
        int holders = 0;
        for (const S_Format& f : kFormats) holders += f.*rank == static_cast<int>(place) ? 1 : 0;
        if (holders != 1) return false;
    }
    for (const S_Format& f : kFormats)
        if (f.*rank != kNone && (f.*rank < 0 || f.*rank >= static_cast<int>(count))) return false;
    return true;
}

// Every id SaveAs knows is saved by one class, and every id detection can answer is saved.
constexpr bool SavesAreOnePerId() {
    for (const S_Format& a : kFormats) {
        int savers = 0;
        for (const S_Format& b : kFormats) savers += b.saves && b.id == a.id ? 1 : 0;
        if ((a.saves || a.probeRank != kNone) && savers != 1) return false;
    }
    return true;
}

static_assert(RanksAreAnOrder(&S_Format::probeRank), "probe ranks must be 0 .. n - 1, each once");
static_assert(RanksAreAnOrder(&S_Format::openRank), "open ranks must be 0 .. n - 1, each once");
static_assert(SavesAreOnePerId(), "each id is saved by exactly one class");

constexpr auto kProbeTable = [] {
    std::array<C_WavFileFormat::S_ProbeRow, RankedCount(&S_Format::probeRank)> table{};
    for (const S_Format& f : kFormats)
        if (f.probeRank != kNone) table[static_cast<size_t>(f.probeRank)] = {f.id, f.probeName, f.probe};
    return table;
}();

constexpr auto kOpenSteps = [] {
    std::array<C_WavFileFormat::S_OpenStep, RankedCount(&S_Format::openRank)> steps{};
    for (const S_Format& f : kFormats)
        if (f.openRank != kNone) steps[static_cast<size_t>(f.openRank)] = {f.name, f.create};
    return steps;
}();

constexpr size_t SavedCount() {
    size_t count = 0;
    for (const S_Format& f : kFormats) count += f.saves ? 1 : 0;
    return count;
}

// The class SaveAs builds for each id, in the rows' order.
constexpr auto kSaveTable = [] {
    std::array<C_WavFileFormat::S_SaveRow, SavedCount()> table{};
    size_t next = 0;
    for (const S_Format& f : kFormats)
        if (f.saves) table[next++] = {f.id, f.name, f.create};
    return table;
}();

}  // namespace

C_WavFileFormat::C_WavFileFormat() { InstallFormatWriter(); }

void C_WavFileFormat::InstallFormatWriter() { C_WavData::SetFormatWriter(&C_WavFileFormat::SaveAsFormat); }

std::span<const C_WavFileFormat::S_ProbeRow> C_WavFileFormat::ProbeTable() { return kProbeTable; }
std::span<const C_WavFileFormat::S_OpenStep> C_WavFileFormat::OpenSteps() { return kOpenSteps; }
std::span<const C_WavFileFormat::S_SaveRow> C_WavFileFormat::SaveTable() { return kSaveTable; }

int C_WavFileFormat::LoadSrcFileHeader(const char* path, int* enhanced) {
    int flag = 0;
    C_SrcFile file;
    const int result = file.LoadHeader(path, &flag);
    if (enhanced) *enhanced = flag;
    return result ? 1 : 0;
}

E_ResType C_WavFileFormat::DetectFormat(const char* path) {
    for (const S_ProbeRow& row : kProbeTable)
        if (row.probe && row.probe(path)) return row.id;
    return static_cast<E_ResType>(0);
}

int C_WavFileFormat::IsFormat(E_ResType id, const char* path) {
    for (const S_ProbeRow& row : kProbeTable)
        if (row.id == id) return row.probe ? row.probe(path) : 0;
    return 0;
}

C_WavFile* C_WavFileFormat::RunOpenStep(const S_OpenStep& step, const char* path, int withSamples, int loadArgument) {
    if (!step.create || !path) return nullptr;
    C_WavFile* file = step.create();
    file->SetOwnerWindow(m_ownerWindow);
    int ok = 0;
    try {
        if (withSamples) {
            ok = file->OpenWithData(path, loadArgument);
        } else {
            int scratch = 0;
            ok = file->Load(path, 1, &scratch);
            if (ok) file->StampFileInfo(path);
        }
    } catch (const C_WavFormatError& error) {
        m_lastError = error.what();
        ok = 0;
    }
    // The class of the detected format tells why it refused a file that looks like its own; the
    // other classes' refusals only say that it is not theirs.
    if (!ok && m_lastError.empty() && m_detected != 0 && file->GetFormatId() == m_detected)
        m_lastError = file->GetLastError();
    if (!ok) {
        delete file;
        return nullptr;
    }
    return file;
}

I_WavFile* C_WavFileFormat::Open(const char* path, int withSamples, int loadArgument) {
    m_lastError.clear();
    m_detected = path ? DetectFormat(path) : static_cast<E_ResType>(0);
    for (const S_OpenStep& step : kOpenSteps)
        if (C_WavFile* file = RunOpenStep(step, path, withSamples, loadArgument)) return file;
    return nullptr;
}

bool C_WavFileFormat::CanSave(E_ResType id) {
    for (const S_SaveRow& row : kSaveTable)
        if (row.id == id) return row.create != nullptr;
    return false;
}

std::string C_WavFileFormat::SaveRefusal(I_WavData* sound, E_ResType id) {
    if (!sound || sound->GetDataSize() == 0) return "the sound holds no samples";
    const uint32_t rate = sound->GetWavInfo()->GetSampleRate();
    if (rate == 0) return "the sound has a sample rate of 0";
    if (id != RT_WAV && rate > 0xFFFF)
        return "its sample rate of " + std::to_string(rate) + " Hz is above the 65535 Hz the format's header holds";
    return "";
}

int C_WavFileFormat::SaveAsFormat(C_WavData& sound, E_ResType id, const char* path) {
    if (sound.GetDataSize() == 0 || !path) return 0;
    FileFactory create = nullptr;
    for (const S_SaveRow& row : kSaveTable)
        if (row.id == id) create = row.create;
    if (!create) return 0;
    std::unique_ptr<C_WavFile> file(create());
    file->SetOwnerWindow(sound.GetOwnerWindow());
    file->AttachWavData(&sound);
    // An event encoder's std::runtime_error goes on to the caller; the sound is detached either way.
    struct Detach {
        C_WavFile* file;
        ~Detach() { file->DetachWavData(); }
    } detach{file.get()};
    try {
        return file->Save(path);
    } catch (const C_WavFormatError&) {
        return 0;
    }
}
