// The job document of the converter's queue: a UTF-8 JSON text in the shared-memory block.
//
//   {"TwpProj": "/p/game.twp", "SynLib": {"SilConEn": true, "SilLen": 20, "PcmRng": 3},
//    "Vexilon": {...}, "ResInfo": [{"ResFile": "/p/a.wav", "Fmt": 5, "LocIdx": 1}, ...]}
//
// The settings are read on a run's first pass only; "ResInfo" is the queue, one entry taken per
// pass. Members are read as the JSON library's member access reads them: a member that is looked
// up but absent is added to the document with a null value (so an absent "SynLib" becomes an
// object with three null members), and the written-back document carries those nulls.
// A member of a type that cannot be read as its kind is an error, found before anything is
// written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <json/json.h>

// The run settings of the document's root.
struct S_RunSettings {
    Json::Value* vexilon = nullptr;  // the root's "Vexilon" member (null value when absent)
    bool silenceCondition = false;   // "SynLib"."SilConEn"
    int silenceLimitLength = 0;      // "SynLib"."SilLen"
    int silencePcmRange = 0;         // "SynLib"."PcmRng"
    std::string projectPath;         // "TwpProj"
};

// One queue entry; absent members read as 0, false or "".
struct S_JobEntry {
    std::string resFile;
    int format = 0;
    bool loop = false;
    bool eq = false;
    float bitRate = 0.0f;
    float bstVol = 0.0f;
    int reSmp = 0;
    uint32_t locIdx = 0;
    uint32_t resIdx = 0;
};

// Parses the document text with the JSON library's default reader. False on a parse error, and
// `why` (when given) gets one line saying what is wrong.
bool ParseJobDocument(const std::string& text, Json::Value& root, std::string* why = nullptr);

// Reads the settings from the root, adding absent members as nulls. False, with a message, when
// a member has a type that cannot be read.
bool ReadRunSettings(Json::Value& root, S_RunSettings& settings, std::string& error);

// The queue of the root: false with a message when "ResInfo" is neither absent, null nor an array.
bool GetQueue(Json::Value& root, Json::Value*& queue, std::string& error);

// Reads one queue entry. False, with a message, when the entry or a member has the wrong type.
bool ReadJobEntry(const Json::Value& entry, S_JobEntry& job, std::string& error);

// Where the first entry of the root's "ResInfo" array lies in a document text: the entry's own
// text, and the text a pop removes (the entry with the separator after it; for the last entry
// everything between the brackets).
struct S_QueueHead {
    size_t entryBegin = 0;
    size_t entryEnd = 0;
    size_t cutBegin = 0;
    size_t cutEnd = 0;
};

enum class E_QueueHead {
    Found,   // head set
    Empty,   // "ResInfo" is an empty array
    Unsure,  // anything else: no "ResInfo" array found before the text turned unusual (comments,
             // escaped or duplicate-looking keys, a byte-order mark, a root that is no object)
};

// Scans the text only as far as the end of the queue's first entry. Meant for documents this
// program wrote back itself (no comments, no duplicate members): what lies after the first entry
// is not looked at. Unsure means the whole document has to be read the ordinary way.
E_QueueHead FindQueueHead(std::string_view text, S_QueueHead& head);

enum class E_TextPop {
    Taken,    // job read, the entry removed from the text
    Empty,    // the queue is empty; text unchanged
    Refused,  // the entry cannot be read (error set); text unchanged
    Unsure,   // FindQueueHead was unsure; text unchanged, take the job the ordinary way
};

// Takes the queue's first entry out of a document text this program wrote back before, in place:
// only the entry is parsed, and the rest of the text moves up over it. `length` is the text's
// length before and after (the caller ends the text there).
E_TextPop PopQueueEntryInPlace(char* text, size_t& length, S_JobEntry& job, std::string& error);

// The document as it is written back: the JSON library's default styled text.
std::string StyledDocumentText(const Json::Value& root);
// The same document without any whitespace or comments, for a block the styled text does not fit.
std::string CompactDocumentText(const Json::Value& root);

// Texts of the document become the program's text encoding (UTF-8 here, as stored); a text
// holding a zero character ends there, as a C string would.
std::string DocumentTextToNative(const std::string& text);
