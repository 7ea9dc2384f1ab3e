// C_WavFileFormat: the format registry, the one place that knows every audio file format by
// its number (E_ResType).
//
// It answers which format a file has (DetectFormat: the probes in a fixed order, first
// acceptance wins), whether a file has a given format (IsFormat), and which file object reads a
// file (Open: the open steps in their own fixed order). SaveAsFormat builds the saving class of
// an id for C_WavData::SaveAs. The three tables are data: a format class joins the registry by
// filling its factory in the class table below; rows whose class is not built yet are present
// and answer "not supported" (the probe says no, the open step fails, SaveAs answers 0).
//
//   C_WavFileFormat registry;
//   E_ResType id = registry.DetectFormat(path);
//   I_WavFile* file = registry.Open(path, 1, 0);      // samples read; null when nothing reads it
//   if (file) { ...; file->Release(); }
//   sound->SaveAs(RT_SRC, outPath);                   // through SaveAsFormat
//
// A file class that rejects a file's contents with an error text (an unsupported WAV format)
// counts as not accepting it; the registry keeps the text for GetLastError.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "audio/model/ResType.h"
#include "audio/model/WavFile.h"
#include "platform/MessageTarget.h"

class I_WavFileFormat {
public:
    virtual void Release() = 0;
    // The id of the first probe row that accepts the file, else 0.
    virtual E_ResType DetectFormat(const char* path) = 0;
    // The answer of the probe of the first row with this id; 0 when no row has it.
    virtual int IsFormat(E_ResType id, const char* path) = 0;
    // A new file object (one implicit reference; release with Release) from the first open step
    // that accepts the file, or null. With withSamples the samples are read too.
    virtual I_WavFile* Open(const char* path, int withSamples, int loadArgument) = 0;
    // Open(path, 0, 1).
    virtual I_WavFile* OpenHeader(const char* path) = 0;
    virtual ~I_WavFileFormat() = default;
};

class C_WavFileFormat : public I_WavFileFormat {
public:
    // Builds a file object of one class, constructed as SaveAs constructs it.
    using FileFactory = C_WavFile* (*)();
    // Answers 1 when a file is of a row's format.
    using ProbeFunction = int (*)(const char* path);

    struct S_ProbeRow {
        E_ResType id;
        const char* className;
        ProbeFunction probe;  // null: not supported yet
    };
    struct S_OpenStep {
        const char* className;
        FileFactory create;  // null: not supported yet
    };
    struct S_SaveRow {
        E_ResType id;
        const char* className;
        FileFactory create;  // null: not supported yet
    };

    // Also installs SaveAsFormat as the writer of C_WavData::SaveAs.
    C_WavFileFormat();
    ~C_WavFileFormat() override = default;

    void Release() override { delete this; }
    E_ResType DetectFormat(const char* path) override;
    int IsFormat(E_ResType id, const char* path) override;
    I_WavFile* Open(const char* path, int withSamples, int loadArgument) override;
    I_WavFile* OpenHeader(const char* path) override { return Open(path, 0, 1); }

    // Runs one open step: a new object of the step's class with the registry's owner window,
    // opened with or without samples; null when the class has not been built or refuses the
    // file.
    C_WavFile* RunOpenStep(const S_OpenStep& step, const char* path, int withSamples, int loadArgument);

    // Writes a sound in the format of an id through that id's saving class; 0 for an empty
    // sound or an id without a class.
    static int SaveAsFormat(C_WavData& sound, E_ResType id, const char* path);
    // Makes C_WavData::SaveAs write through SaveAsFormat. Programs call it once at start-up;
    // constructing a registry does it as well.
    static void InstallFormatWriter();

    // The tables, in their fixed orders.
    static std::span<const S_ProbeRow> ProbeTable();
    static std::span<const S_OpenStep> OpenSteps();
    static std::span<const S_SaveRow> SaveTable();
    // True when the id has a saving class that exists.
    static bool CanSave(E_ResType id);
    // Why no file of the id can be written of the sound ("" when nothing is known against it): a
    // sound without samples, a sample rate of 0, or one above 65535 Hz for any format but the WAV
    // (their headers keep the rate in 16 bits).
    static std::string SaveRefusal(I_WavData* sound, E_ResType id);

    // The plain and enhanced source-file probes share this header check; `enhanced` (may be
    // null) receives the header's enhanced flag.
    static int LoadSrcFileHeader(const char* path, int* enhanced);

    platform::WindowHandle GetOwnerWindow() const { return m_ownerWindow; }
    void SetOwnerWindow(platform::WindowHandle owner) { m_ownerWindow = owner; }
    // The error text of the last file that a class refused with one (empty when none).
    const std::string& GetLastError() const { return m_lastError; }

private:
    platform::WindowHandle m_ownerWindow = nullptr;
    std::string m_lastError;
    E_ResType m_detected = static_cast<E_ResType>(0);  // the format the file being opened looks like
};
