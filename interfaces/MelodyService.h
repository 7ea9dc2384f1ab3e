// The melody file service (melodyio.so) as its hosts see it: a format object that recognises and
// opens Standard MIDI Files, file objects with path, time, size and an editable melody model
// (global properties and tracks of MIDI events, each track with its own action-event manager).
// Virtual slot orders are part of these interfaces: keep them.
//
//   auto create = reinterpret_cast<MelodyCreateServiceInstanceFn>(dlsym(lib, "CreateServiceInstance"));
//   void* p = nullptr;
//   create(kMelodyServiceFormat, &p);
//   auto* format = static_cast<I_MelodyFileFormat*>(p);
//   if (I_MelodyFile* file = format->Open("/data/tune.mid", 1)) {
//       I_MelodyData* model = file->GetData();
//       unsigned ms = model->GetDuration();
//       model->WriteSmf(kMelodyKindSmf, "/data/copy.mid", 0, 0);
//       file->Release();
//   }
//   format->Release();
#pragma once

#include "common/CUList.h"
#include "common/CUTime.h"
#include "interfaces/ActionEvents.h"

#include <cstdint>

// CreateServiceInstance types.
inline constexpr int kMelodyServiceFormat = 1;  // I_MelodyFileFormat
inline constexpr int kMelodyServiceFile = 2;    // I_MelodyFile, empty and not loaded

// The one file kind the service knows: Standard MIDI File (IsFormat, Save, WriteSmf).
inline constexpr int kMelodyKindSmf = 1;

// The record by which events enter the model: filled by the file reader and passed by hosts.
// time is absolute (ticks from the start of the track); delta is the distance to the next
// event of the track. length is 2 or 3 for a channel message (status included) and the payload
// length for SysEx (0xF0, 0xF7) and meta (0xFF, type in data1) events. The payload is borrowed
// for the call only.
#pragma pack(push, 1)
struct MidiEventRecord {
    uint32_t time;
    uint32_t delta;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t spare;
    uint32_t length;
    const uint8_t* payload;
};
#pragma pack(pop)
// Packed: four 32-bit fields, four bytes and the payload pointer.
static_assert(sizeof(MidiEventRecord) == 16 + sizeof(void*));

class I_MelodyEvent {
public:
    virtual ~I_MelodyEvent() = default;
    virtual int GetID() = 0;
    // Neither setter moves the event in its list.
    virtual void SetTime(uint32_t time) = 0;
    virtual void SetDelta(uint32_t delta) = 0;
    virtual uint8_t GetStatus() = 0;
    // status & 0x0F
    virtual uint8_t GetChannelNumber() = 0;
    virtual uint32_t GetTime() = 0;
    virtual uint32_t GetDelta() = 0;
    virtual uint32_t GetLength() = 0;
    // The four bytes status, data1, data2, spare.
    virtual uint8_t* GetBytes() = 0;
    // SysEx or meta payload (length bytes), null when the event has none.
    virtual const uint8_t* GetPayload() = 0;
    // A SysEx or meta payload grows (with zero bytes) or shrinks to the new length.
    virtual void SetLength(uint32_t length) = 0;
};

// One track of the model. Event operations answer the new event's id, or -1 when the event is
// refused (a SysEx or meta record with a length but no payload, an index outside the list).
class I_MelodyTrack {
public:
    virtual ~I_MelodyTrack() = default;
    virtual int GetID() = 0;
    // The track's events in list order; borrowed.
    virtual I_CUList<I_MelodyEvent>* GetEventList() = 0;
    // Starts empty; the service neither fills nor reads it. Borrowed.
    virtual I_ActionEventMgr* GetActionEventMgr() = 0;
    // Placed after every event whose time is <= the record's time.
    virtual int AddEvent(const MidiEventRecord* record) = 0;
    // Placed at the index of the event with that id (at the end when there is none).
    virtual int AddEventBefore(const MidiEventRecord* record, int id) = 0;
    // Placed right after the event with that id (at the end when there is none).
    virtual int AddEventAfter(const MidiEventRecord* record, int id) = 0;
    // data2 = value >> 7, spare = value mod 128. 1, or 0 when no event has that id.
    virtual int SetEventValue(int id, int value) = 0;
    // An empty list accepts index 0 only; otherwise 0 .. count - 1.
    virtual int InsertEventAt(int index, const MidiEventRecord* record) = 0;
    virtual int InsertEventBefore(int id, const MidiEventRecord* record) = 0;
    // The event is deleted. 1, or 0 when there is none.
    virtual int RemoveEventAt(int index) = 0;
    virtual int RemoveEvent(int id) = 0;
    // Takes the event at fromIndex out and puts it at toIndex; 0 (nothing moved) when either
    // index is outside the list. The list's cursor keeps its index.
    virtual int MoveEvent(int fromIndex, int toIndex) = 0;
    // The same operation as MoveEvent, in a slot of its own.
    virtual int MoveEventAt(int fromIndex, int toIndex) = 0;
    virtual void RemoveAllEvents() = 0;
};

// The model's global properties.
class I_MelodyInfo {
public:
    virtual ~I_MelodyInfo() = default;
    // Milliseconds from the tempo map and the latest track end.
    virtual uint32_t GetDuration() = 0;
    // Bytes of the file read.
    virtual uint32_t GetFileLength() = 0;
    virtual int GetTrackCount() = 0;
    // Ticks per quarter note.
    virtual uint32_t GetDivision() = 0;
    virtual void SetDivision(uint32_t division) = 0;
    // SMF format of the file read.
    virtual uint32_t GetFormat() = 0;
    // The texts, each zero-terminated, or null when empty.
    virtual const char* GetCopyright() = 0;
    virtual const char* GetTextA() = 0;
    virtual const char* GetTextB() = 0;
    virtual const char* GetSequenceName() = 0;
    // Copies length bytes and adds a zero byte; a null text or a length of 0 empties the field,
    // a negative length takes the text up to its zero byte.
    virtual void SetCopyright(const char* bytes, int length) = 0;
    virtual void SetTextA(const char* bytes, int length) = 0;
    virtual void SetTextB(const char* bytes, int length) = 0;
    virtual void SetSequenceName(const char* bytes, int length) = 0;
    virtual void GetTimeSignature(uint16_t* numerator, uint16_t* denominator) = 0;
    // The sharps/flats byte as stored (0..255) and the minor flag.
    virtual void GetKeySignature(uint16_t* sharpsFlats, uint16_t* minor) = 0;
};

// The whole model: properties, tracks, and writing it as a file. Track operations answer null or
// 0 on failure; removed tracks are deleted.
class I_MelodyData : public I_MelodyInfo {
public:
    // Borrowed.
    virtual I_CUList<I_MelodyTrack>* GetTrackList() = 0;
    virtual I_MelodyTrack* GetTrack(int index) = 0;
    virtual I_MelodyTrack* FindTrack(int id) = 0;
    // A new empty track at the end.
    virtual I_MelodyTrack* AddTrack() = 0;
    // An empty list accepts index 0 only; otherwise 0 .. count - 1.
    virtual I_MelodyTrack* InsertTrackAt(int index) = 0;
    virtual I_MelodyTrack* InsertTrackBefore(int id) = 0;
    virtual int RemoveTrackAt(int index) = 0;
    virtual int RemoveTrack(int id) = 0;
    virtual void RemoveAllTracks() = 0;
    virtual int MoveTrack(int fromIndex, int toIndex) = 0;
    // The track with id moves to the index of the track with targetId.
    virtual int MoveTrackById(int id, int targetId) = 0;
    // Kind 1 writes a Standard MIDI File (format 1 for several tracks, else 0); the last two
    // arguments are unused. 1 on success; a failed write leaves an existing file untouched. A
    // model that no file can hold as it is (an event status that is not a channel message, SysEx
    // or meta; a value too large for its field) is refused rather than written differently.
    // When the file cannot be written, errno holds the system's reason on return.
    virtual int WriteSmf(int kind, const char* path, int, int) = 0;
    // Slots after the others: hosts that know only those are not touched by them.
    // The division as the file's header states it (GetDivision reports 0 as 100), for whoever
    // times the events; once a division is set, that one.
    virtual uint32_t GetFileDivision() = 0;
    // What the read left out of the file (bytes after a track's End of Track), one line a track
    // joined by line feeds; null when it left out nothing.
    virtual const char* GetReadWarning() = 0;
};

// Path, time and size of a melody file.
class I_MelodyFileInfo {
public:
    // Deletes the object whatever its count.
    virtual ~I_MelodyFileInfo() = default;
    // Count + 1; returns the new count.
    virtual int AddRef() = 0;
    // Count - 1; the object is deleted when the count reaches 0. Returns the new count.
    virtual int Release() = 0;
    // A null path stores "".
    virtual void SetPath(const char* path) = 0;
    virtual const char* GetPath() = 0;
    // Last-write time (UTC) of the file opened; owned by the file object.
    virtual I_CUTime* GetTime() = 0;
    virtual int GetSize() = 0;
    virtual int IsLoaded() = 0;
};

class I_MelodyFile : public I_MelodyFileInfo {
public:
    // The embedded model, valid while the file object lives.
    virtual I_MelodyData* GetData() = 0;
    // WriteSmf of the model with the stored path.
    virtual int Save(int kind, int, int) = 0;
};

class I_MelodyFileFormat {
public:
    virtual ~I_MelodyFileFormat() = default;
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // IsFormat(1, path).
    virtual int IsValid(const char* path) = 0;
    // 1 when kind is 1 and the file's header and track chunks read as a Standard MIDI File.
    virtual int IsFormat(int kind, const char* path) = 0;
    // A new file object read from the path (tracks and events only with keepEvents), or null.
    // A null or empty path with keepEvents gives an empty file object for a new melody.
    virtual I_MelodyFile* Open(const char* path, int keepEvents) = 0;
    virtual I_MelodyFile* Open(const char* path) = 0;
    // Why the last IsValid, IsFormat or Open refused its file ("" after a success): the reader's
    // reason, one line. Valid until the object's next call. A slot after the others: hosts that
    // know only those are not touched by it.
    virtual const char* GetFailReason() = 0;
};

// Type 1 or 2: a new object in *out (null when memory runs out) and 1; other types (or a null out)
// answer 0 and leave *out alone.
using MelodyCreateServiceInstanceFn = int (*)(int type, void** out);
