// C_MelodyData: the melody model of one file: global properties (duration, format, division,
// texts, time and key signature) and the owned track list. The file reader fills it through the
// setters below; hosts edit it through I_MelodyData and write it back with WriteSmf.
#pragma once

#include "MelodyLists.h"
#include "MelodyTrack.h"
#include "MidiBytes.h"
#include "interfaces/MelodyService.h"

#include <cstdint>
#include <optional>
#include <string>

class C_MelodyData : public I_MelodyData {
public:
    C_MelodyData();
    ~C_MelodyData() override;
    C_MelodyData(const C_MelodyData&) = delete;
    C_MelodyData& operator=(const C_MelodyData&) = delete;

    uint32_t GetDuration() override { return duration_; }
    uint32_t GetFileLength() override { return fileLength_; }
    int GetTrackCount() override { return tracks_->GetCount(); }
    uint32_t GetDivision() override { return division_; }
    void SetDivision(uint32_t division) override { division_ = fileDivision_ = division; }
    uint32_t GetFormat() override { return format_; }
    const char* GetCopyright() override { return TextOf(copyright_); }
    const char* GetTextA() override { return TextOf(textA_); }
    const char* GetTextB() override { return TextOf(textB_); }
    const char* GetSequenceName() override { return TextOf(sequenceName_); }
    void SetCopyright(const char* bytes, int length) override { StoreText(copyright_, bytes, length); }
    void SetTextA(const char* bytes, int length) override { StoreText(textA_, bytes, length); }
    void SetTextB(const char* bytes, int length) override { StoreText(textB_, bytes, length); }
    void SetSequenceName(const char* bytes, int length) override { StoreText(sequenceName_, bytes, length); }
    void GetTimeSignature(uint16_t* numerator, uint16_t* denominator) override;
    void GetKeySignature(uint16_t* sharpsFlats, uint16_t* minor) override;

    I_CUList<I_MelodyTrack>* GetTrackList() override { return tracks_; }
    I_MelodyTrack* GetTrack(int index) override { return tracks_->GetAt(index); }
    I_MelodyTrack* FindTrack(int id) override { return tracks_->FindByID(id); }
    I_MelodyTrack* AddTrack() override;
    I_MelodyTrack* InsertTrackAt(int index) override;
    I_MelodyTrack* InsertTrackBefore(int id) override;
    int RemoveTrackAt(int index) override;
    int RemoveTrack(int id) override;
    void RemoveAllTracks() override;
    int MoveTrack(int fromIndex, int toIndex) override;
    int MoveTrackById(int id, int targetId) override;
    int WriteSmf(int kind, const char* path, int, int) override;
    uint32_t GetFileDivision() override { return fileDivision_; }
    const char* GetReadWarning() override { return TextOf(readWarning_); }

    // What the file reader sets besides texts and tracks.
    void SetDuration(uint32_t duration) { duration_ = duration; }
    void SetFileLength(uint32_t length) { fileLength_ = length; }
    void SetFormat(uint32_t format) { format_ = format; }
    void SetTimeSignature(uint16_t numerator, uint16_t denominator);
    void SetKeySignature(uint16_t sharpsFlats, uint16_t minor);
    // The division as the file's header states it (GetDivision reports 0 as 100); after
    // SetDivision.
    void SetFileDivision(uint32_t division) { fileDivision_ = division; }
    // What the read left out of the file ("" for nothing).
    void SetReadWarning(const std::string& text) { readWarning_ = text.empty() ? Text() : Text(text); }

    C_MelodyTrackList& Tracks() { return *tracks_; }
    // Why the last WriteSmf failed (empty after a success).
    const std::string& WriteFailReason() const { return writeReason_.Text(); }

private:
    using Text = std::optional<std::string>;
    static const char* TextOf(const Text& text) { return text ? text->c_str() : nullptr; }
    static void StoreText(Text& text, const char* bytes, int length);
    // Makes a track and places it at index (index == count appends); null when refused.
    I_MelodyTrack* PlaceTrack(int index);

    C_MelodyTrackList* tracks_;
    midi::C_FailReason writeReason_;
    uint32_t duration_ = 0;
    uint32_t fileLength_ = 0;
    uint32_t division_ = 0;
    uint32_t fileDivision_ = 0;
    uint32_t format_ = 0;
    Text copyright_, textA_, textB_, sequenceName_, readWarning_;
    uint16_t timeSigNumerator_ = 0, timeSigDenominator_ = 0;
    uint16_t keySharpsFlats_ = 0, keyMinor_ = 0;
};
