#include "audio/registry/WavFileFormat.h"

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

// Every file class the registry knows, by the name the tables use. A class that is not built
// yet has no factory: its probe says no, its open step fails and SaveAs has nothing to build.
enum E_FileClass {
    FC_Src, FC_EnSrc, FC_Wav, FC_Wam, FC_Wmd, FC_W326Wmd, FC_NewApm, FC_Apm, FC_Mpm, FC_Pc8, FC_Lp8,
    FC_P10, FC_Apm6Bit, FC_Mdm, FC_Md4, FC_Mdm6Bit, FC_Clp1, FC_Clp2, FC_Clp3, FC_Eam, FC_Emm, FC_E2a,
    FC_Pam, FC_Mclp, FC_Sbd, FC_Wlpc, FC_P16, FC_Esb, FC_S08, FC_S16, FC_Sam, FC_Smm, FC_W374Mpm,
    FC_W374Pcm, FC_Mvclp, FC_Mdr, FC_W374Pcr, FC_NM4, FC_MD4S, FC_NM4S, FC_N434Md4, FC_N434NM4,
    FC_N434HPcm, FC_N434HPcr, FC_RBF,
    FC_Count
};

constexpr C_WavFileFormat::S_FileClass kFileClasses[FC_Count] = {
    {"C_SrcFile", &Make<C_SrcFile>},
    {"C_EnSrcFile", &Make<C_EnSrcFile>},
    {"C_WavFile", &Make<C_WavFile>},
    {"C_WamFile", &Make<C_WamFile>},
    {"C_WmdFile", &Make<C_WmdFile>},
    {"C_W326WmdFile", &Make<C_W326WmdFile>},
    {"C_NewApmFile", &Make<C_NewApmFile>},
    {"C_ApmFile", &Make<C_ApmFile>},
    {"C_MpmFile", &Make<C_MpmFile>},  // built with "WMPM", "WMDM" and codec value 1
    {"C_Pc8File", &Make<C_Pc8File>},  // built with 8 and "WPC8"
    {"C_Lp8File", &Make<C_Lp8File>},
    {"C_P10File", &Make<C_P10File>},
    {"C_Apm6BitFile", &Make<C_Apm6BitFile>},
    {"C_MdmFile", &Make<C_MdmFile>},
    {"C_Md4File", &Make<C_Md4File>},
    {"C_Mdm6BitFile", &Make<C_Mdm6BitFile>},
    {"C_Clp1File", &Make<C_Clp1File>},
    {"C_Clp2File", &Make<C_Clp2File>},
    {"C_Clp3File", &Make<C_Clp3File>},
    {"C_EamFile", &Make<C_EamFile>},
    {"C_EmmFile", &Make<C_EmmFile>},
    {"C_E2aFile", &Make<C_E2aFile>},
    {"C_PamFile", &Make<C_PamFile>},
    {"C_MclpFile", &Make<C_MclpFile>},
    {"C_SbdFile", &Make<C_SbdFile>},
    {"C_WlpcFile", &Make<C_WlpcFile>},
    {"C_P16File", &Make<C_P16File>},  // built with 30 and "WP16"
    {"C_EsbFile", &Make<C_EsbFile>},
    {"C_S08File", &Make<C_S08File>},
    {"C_S16File", &Make<C_S16File>},
    {"C_SamFile", &Make<C_SamFile>},
    {"C_SmmFile", &Make<C_SmmFile>},
    {"C_W374MpmFile", &Make<C_W374MpmFile>},  // the W374 and N434 classes are built with their tag twice
    {"C_W374PcmFile", &Make<C_W374PcmFile>},
    {"C_MvclpFile", &Make<C_MvclpFile>},
    {"C_MdrFile", &Make<C_MdrFile>},
    {"C_W374PcrFile", &Make<C_W374PcrFile>},
    {"C_NM4File", &Make<C_NM4File>},
    {"C_MD4SFile", &Make<C_MD4SFile>},
    {"C_NM4SFile", &Make<C_NM4SFile>},
    {"C_N434Md4File", &Make<C_N434Md4File>},
    {"C_N434NM4File", &Make<C_N434NM4File>},
    {"C_N434HPcmFile", &Make<C_N434HPcmFile>},
    {"C_N434HPcrFile", &Make<C_N434HPcrFile>},
    {"C_RBFFile", &Make<C_RBFFile>},
};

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

template <E_FileClass C>
int ProbeClass(const char* path) {
    return ProbeWith(kFileClasses[C].create, path);
}

int ProbeSrcFile(const char* path) {
    int enhanced = 0;
    return C_WavFileFormat::LoadSrcFileHeader(path, &enhanced) && !enhanced ? 1 : 0;
}

int ProbeEnSrcFile(const char* path) {
    int enhanced = 0;
    return C_WavFileFormat::LoadSrcFileHeader(path, &enhanced) && enhanced ? 1 : 0;
}

template <E_FileClass C>
constexpr C_WavFileFormat::S_ProbeRow Row(E_ResType id) {
    return {id, kFileClasses[C].name, &ProbeClass<C>};
}

// Detection order: the first row that accepts a file decides its id. Id 5 has two rows; a
// "WAPM" file is found by the first of them.
constexpr C_WavFileFormat::S_ProbeRow kProbeTable[] = {
    {RT_SRC, "C_SrcFile", &ProbeSrcFile},
    {RT_ENSRC, "C_SrcFile", &ProbeEnSrcFile},
    Row<FC_Wav>(RT_WAV),
    Row<FC_Wam>(RT_WAM),
    Row<FC_Wmd>(RT_WMD),
    Row<FC_W326Wmd>(RT_W326WMD),
    Row<FC_NewApm>(RT_APM),
    Row<FC_Apm>(RT_APM),
    Row<FC_Mpm>(RT_MPM),
    Row<FC_Pc8>(RT_PC8),
    Row<FC_Lp8>(RT_LP8),
    Row<FC_P10>(RT_P10),
    Row<FC_Apm6Bit>(RT_APM6BIT),
    Row<FC_Mdm>(RT_MDM),
    Row<FC_Md4>(RT_MD4),
    Row<FC_Mdm6Bit>(RT_MDM6BIT),
    Row<FC_Clp1>(RT_CLP1),
    Row<FC_Clp2>(RT_CLP2),
    Row<FC_Clp3>(RT_CLP3),
    Row<FC_Eam>(RT_EAM),
    Row<FC_Emm>(RT_EMM),
    Row<FC_E2a>(RT_E2A),
    Row<FC_Pam>(RT_PAM),
    Row<FC_Mclp>(RT_MCLP),
    Row<FC_Sbd>(RT_SBD),
    Row<FC_Wlpc>(RT_WLPC),
    Row<FC_P16>(RT_P16),
    Row<FC_Esb>(RT_ESB),
    Row<FC_S08>(RT_S08),
    Row<FC_S16>(RT_S16),
    Row<FC_Sam>(RT_SAM),
    Row<FC_Smm>(RT_SMM),
    Row<FC_W374Mpm>(RT_W374MPM),
    Row<FC_W374Pcm>(RT_W374PCM),
    Row<FC_Mvclp>(RT_MVCLP),
    Row<FC_Mdr>(RT_MDR),
    Row<FC_W374Pcr>(RT_W374PCR),
    Row<FC_NM4>(RT_NM4),
    Row<FC_MD4S>(RT_MD4S),
    Row<FC_NM4S>(RT_NM4S),
    Row<FC_N434Md4>(RT_N434MD4),
    Row<FC_N434NM4>(RT_N434NM4),
    Row<FC_N434HPcm>(RT_N434HPCM),
    Row<FC_N434HPcr>(RT_N434HPCR),
};

template <E_FileClass C>
constexpr C_WavFileFormat::S_OpenStep Step() {
    return {kFileClasses[C].name, kFileClasses[C].create};
}

// Open order, independent of the probe order. The source-file step opens both source forms.
// The last three steps open the N434 NM4 and N434H files, which are detected and saved like the
// others and must open as well.
constexpr C_WavFileFormat::S_OpenStep kOpenSteps[] = {
    Step<FC_Src>(),      Step<FC_Wav>(),      Step<FC_Wam>(),      Step<FC_Wmd>(),       Step<FC_W326Wmd>(),
    Step<FC_NewApm>(),   Step<FC_Apm>(),      Step<FC_Mpm>(),      Step<FC_Pc8>(),       Step<FC_Lp8>(),
    Step<FC_P10>(),      Step<FC_Apm6Bit>(),  Step<FC_Mdm>(),      Step<FC_Md4>(),       Step<FC_NM4>(),
    Step<FC_MD4S>(),     Step<FC_NM4S>(),     Step<FC_Mdm6Bit>(),  Step<FC_Clp1>(),      Step<FC_Clp2>(),
    Step<FC_Clp3>(),     Step<FC_Eam>(),      Step<FC_Emm>(),      Step<FC_E2a>(),       Step<FC_Pam>(),
    Step<FC_Mclp>(),     Step<FC_Sbd>(),      Step<FC_Wlpc>(),     Step<FC_P16>(),       Step<FC_Mdr>(),
    Step<FC_W374Mpm>(),  Step<FC_W374Pcm>(),  Step<FC_W374Pcr>(),  Step<FC_N434Md4>(),   Step<FC_RBF>(),
    Step<FC_Esb>(),      Step<FC_S08>(),      Step<FC_S16>(),      Step<FC_Sam>(),       Step<FC_Smm>(),
    Step<FC_Mvclp>(),    Step<FC_N434NM4>(),  Step<FC_N434HPcm>(), Step<FC_N434HPcr>(),
};

template <E_FileClass C>
constexpr C_WavFileFormat::S_SaveRow Save(E_ResType id) {
    return {id, kFileClasses[C].name, kFileClasses[C].create};
}

// The class SaveAs builds for each id.
constexpr C_WavFileFormat::S_SaveRow kSaveTable[] = {
    Save<FC_Src>(RT_SRC),           Save<FC_Wav>(RT_WAV),           Save<FC_Wam>(RT_WAM),
    Save<FC_Wmd>(RT_WMD),           Save<FC_NewApm>(RT_APM),        Save<FC_Mpm>(RT_MPM),
    Save<FC_W326Wmd>(RT_W326WMD),   Save<FC_Pc8>(RT_PC8),           Save<FC_P10>(RT_P10),
    Save<FC_EnSrc>(RT_ENSRC),       Save<FC_Apm6Bit>(RT_APM6BIT),   Save<FC_Mdm>(RT_MDM),
    Save<FC_Clp3>(RT_CLP3),         Save<FC_Mdm6Bit>(RT_MDM6BIT),   Save<FC_Eam>(RT_EAM),
    Save<FC_Emm>(RT_EMM),           Save<FC_E2a>(RT_E2A),           Save<FC_Lp8>(RT_LP8),
    Save<FC_Clp1>(RT_CLP1),         Save<FC_Clp2>(RT_CLP2),         Save<FC_Pam>(RT_PAM),
    Save<FC_Mclp>(RT_MCLP),         Save<FC_Sbd>(RT_SBD),           Save<FC_Wlpc>(RT_WLPC),
    Save<FC_P16>(RT_P16),           Save<FC_Esb>(RT_ESB),           Save<FC_S08>(RT_S08),
    Save<FC_S16>(RT_S16),           Save<FC_Sam>(RT_SAM),           Save<FC_Smm>(RT_SMM),
    Save<FC_W374Mpm>(RT_W374MPM),   Save<FC_W374Pcm>(RT_W374PCM),   Save<FC_Mvclp>(RT_MVCLP),
    Save<FC_Md4>(RT_MD4),           Save<FC_Mdr>(RT_MDR),           Save<FC_W374Pcr>(RT_W374PCR),
    Save<FC_NM4>(RT_NM4),           Save<FC_MD4S>(RT_MD4S),         Save<FC_NM4S>(RT_NM4S),
    Save<FC_N434Md4>(RT_N434MD4),   Save<FC_N434NM4>(RT_N434NM4),   Save<FC_N434HPcm>(RT_N434HPCM),
    Save<FC_N434HPcr>(RT_N434HPCR),
};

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

C_WavFile* C_WavFileFormat::RunOpenStep(const S_OpenStep& step, const char* path, int withSamples,
                                        int loadArgument) {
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
