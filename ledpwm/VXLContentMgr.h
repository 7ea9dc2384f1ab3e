// C_VXLContentMgr (the `.WIO` content manager).
//
// The content manager of one `.WIO` light-curve resource: a PCM WAV file that carries up to four
// extra RIFF chunks describing light output.
//
//   "WIOD"  PC1-enciphered curve data of the 32 output pins ("WIO" 1.00 header)
//   "VXLW"  PC1-enciphered wizard pin settings ("VXL" 1.00 header), into the pin map
//   "MIOW"  PC1-enciphered multipin masks, one signed 64-bit mask per pin, into the pin map
//   "VXLI"  plain wizard information (palette, LED modes, LED orders, colour groups)
//
// The converter holds one manager per `.WIO` road of a job: it loads the file (the sound is kept
// as 16-bit mono), optionally builds colour-event curves, converts the curves into the event wave
// (and a `.sld` file for serial LEDs), and then discards the manager.
//
//   auto content = CreateVXLContentMgr();
//   if (content->LoadWioFile(path, 0, 0, 0, moduleInfo) == 0)
//       content->ConvertToEventWave(2, out, pinMap->PrepareCurveRecords(), 0, 0, pinMap);
//
// Results are the engine's shared codes: 0 success, 1 memory or a curve that cannot be made,
// 2/7 the curves cannot attach to the sound (7: no samples), 4 not a sound, 6 a "WIOD" or "VXLW"
// header that is not version 1.00, 13 a "VXLI" header that is not wizard information.
#pragma once

#include <cstdint>

#include "audio/model/WavData.h"
#include "audio/model/WavFile.h"
#include "common/CUList.h"
#include "interfaces/VexilonServices.h"
#include "ledpwm/CurveAgent.h"
#include "ledpwm/WaveformPresentation.h"
#include "ledpwm/WizardInfo.h"

// One step of the editing history. The converter never edits, so an item carries nothing yet.
class C_VXLUndoRedoItem : public C_CUItem {
public:
    virtual ~C_VXLUndoRedoItem() = default;
};

// The name under which curve data goes on the clipboard.
inline constexpr const char* kVXLClipboardFormatName = "VEXILONTOOL@PALETTE@CLIPBOARD_CURVEDATA";

// The process-wide id of a named clipboard format: the same name always gets the same id, ids
// start at 0xC000. 0 for a null or empty name.
unsigned int RegisterVXLClipboardFormat(const char* name);

class C_VXLContentMgr : public I_VXLContentMgr, private I_VXLSoundSource {
public:
    C_VXLContentMgr();
    ~C_VXLContentMgr() override;
    C_VXLContentMgr(const C_VXLContentMgr&) = delete;
    C_VXLContentMgr& operator=(const C_VXLContentMgr&) = delete;

    // Opens the sound (forced to 16-bit mono), optionally crops it to [firstSample, lastSample],
    // and reads the chunks; with a manager, "VXLW" and "MIOW" go into its pin map (sub-interface
    // 8). A failed load keeps the sound it opened; the caller discards the manager then.
    int LoadWioFile(const char* path, int crop, int firstSample, int lastSample,
                    I_ModuleStatInfoMgr* moduleInfo) override;
    const char* GetFailedChunk() override { return m_failedChunk; }
    const char* GetRefusedRecord() override;
    // Builds colour-event curves from the loaded sound's user events. 0.
    int ApplyColorEvents(I_VexilonPinMapInfoMgr* pinMap) override;
    // 7 without a sound; else the file converter's result.
    int ConvertToEventWave(int formatId, const char* outputPath, S_PinCurveRecord* records, int silencePcmRange,
                           int silenceLimitLength, I_VexilonPinMapInfoMgr* pinMap) override;

    // The loaded sound's rate; 8000 without a sound or for a rate that is not positive.
    int GetSampleRate() override;
    // The loaded sound's number of 16-bit samples; 0 without a sound.
    uint32_t GetSampleCount() override;
    void ClearUndoRedoList();

    I_WavData* GetWavData() const { return m_data; }
    C_VXLCtrlCurveAgent& GetCurveAgent() { return m_agent; }
    C_VXLWizardInfo& GetWizardInfo() { return m_wizardInfo; }
    C_VXLWaveformPresentationData& GetPresentation() { return m_presentation; }
    unsigned int GetClipboardFormat() const { return m_clipboardFormat; }

private:
    // The chunk steps of LoadWioFile.
    int LoadCurveChunk(I_WavData* data, int flag, double scale);
    int LoadWizardChunk(I_WavData* data, I_ModuleStatInfoMgr* moduleInfo);
    int LoadMultiPinChunk(I_WavData* data, I_ModuleStatInfoMgr* moduleInfo);
    int LoadWizardInfoChunk(I_WavData* data);
    // Remembers the chunk whose step ended the load; answers result.
    int Failed(const char* chunk, int result);

    C_VXLWaveformPresentationData m_presentation;
    C_VXLCtrlCurveAgent m_agent{m_presentation};
    C_VXLWizardInfo m_wizardInfo;
    I_WavFile* m_file = nullptr;
    I_WavData* m_data = nullptr;
    C_CUList<C_VXLUndoRedoItem, C_VXLUndoRedoItem, 1> m_undoRedo;
    [[maybe_unused]] int m_clipboardState = 0;
    unsigned int m_clipboardFormat = 0;
    const char* m_failedChunk = "";
};
