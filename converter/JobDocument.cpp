/*
 * Reads the converter's job document and takes jobs off its queue. ParseJobDocument turns text
 * into a root. ReadRunSettings, GetQueue and ReadJobEntry then check each member's JSON type with
 * Check before converting it, so a wrong type stops the read before anything is written back. A
 * second path avoids parsing the whole document: FindQueueHead walks the raw text with
 * C_HeadScanner up to the end of the first "ResInfo" entry. PopQueueEntryInPlace then parses only
 * that slice and moves the rest of the text over it; it answers Unsure whenever the text is not as
 * expected, so the caller falls back to the full parse. Document texts leave through
 * DocumentTextToNative.
 */
#include "JobDocument.h"

#include "common/JsonText.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace {

// Readable name of a JSON type for messages.
const char* KindName(Json::ValueType kind) {
    switch (kind) {
    case Json::intValue: return "an integer";
    case Json::uintValue: return "an unsigned integer";
    case Json::realValue: return "a number";
    case Json::stringValue: return "a string";
    case Json::booleanValue: return "a boolean";
    case Json::arrayValue: return "an array";
    case Json::objectValue: return "an object";
    default: return "null";
    }
}

// True when the value can be read as the kind: null always (it reads as 0, false or ""), strings
// only as strings, objects only as objects, numbers in range as numbers or booleans.
bool Readable(const Json::Value& value, Json::ValueType kind) {
    // Null passes for every kind, because the as-readers give 0, false or "" for it.
    if (value.isNull()) return true;
    switch (kind) {
    case Json::stringValue: return value.isString();
    case Json::objectValue: return value.isObject();
    case Json::arrayValue: return value.isArray();
    // The numeric kinds and boolean land here, and the library's range check decides. For example,
    // -1 is not convertible to uintValue, while a number reads as a boolean and a boolean reads as
    // a number.
    default: return !value.isString() && value.isConvertibleTo(kind);
    }
}

bool Check(const Json::Value& value, Json::ValueType kind, const char* where, std::string& error) {
    if (Readable(value, kind)) return true;
    error = std::string("Job document: \"") + where + "\" must be " + KindName(kind) + ".";
    return false;
}

}  // namespace

bool ParseJobDocument(const std::string& text, Json::Value& root, std::string* why) {
    std::string errors;
    // The root starts null, so a failed parse leaves nothing of an earlier document in it.
    root = Json::Value();
    if (ParseJsonText(text, &root, &errors) == E_JsonParse::Parsed) return true;
    if (why) {
        // The reader's report spans lines ("* Line 1, Column 2\n  Syntax error..."): one line of it.
        std::string reason;
        std::istringstream lines(errors);
        for (std::string line; std::getline(lines, line);) {
            // Leading spaces and asterisks are stripped, and a line holding only those is dropped.
            const size_t start = line.find_first_not_of(" *");
            if (start == std::string::npos) continue;
            if (!reason.empty()) reason += ' ';
            reason += line.substr(start);
            // The cap is checked after appending, so the reason can run somewhat past 300
            // characters.
            if (reason.size() > 300) break;
        }
        *why = "The job queue was not read: its document is not valid JSON (" +
               (reason.empty() ? std::string("no text") : reason) + ").";
    }
    return false;
}

bool ReadRunSettings(Json::Value& root, S_RunSettings& settings, std::string& error) {
    // A null root is accepted, because the non-const lookups below turn it into an object.
    if (!root.isObject() && !root.isNull()) {
        error = "Job document: the root must be an object.";
        return false;
    }
    // The non-const lookup adds an absent member as null. settings.vexilon points into root, so
    // root must outlive the settings.
    Json::Value& vexilon = root["Vexilon"];
    if (!Check(vexilon, Json::objectValue, "Vexilon", error)) return false;
    settings.vexilon = &vexilon;

    Json::Value& synLib = root["SynLib"];
    // An absent "SynLib" becomes null here, and the three lookups below make it an object with
    // three null members.
    if (!Check(synLib, Json::objectValue, "SynLib", error)) return false;
    const Json::Value& silConEn = synLib["SilConEn"];
    const Json::Value& silLen = synLib["SilLen"];
    const Json::Value& pcmRng = synLib["PcmRng"];
    if (!Check(silConEn, Json::booleanValue, "SynLib.SilConEn", error) ||
        !Check(silLen, Json::intValue, "SynLib.SilLen", error) ||
        !Check(pcmRng, Json::intValue, "SynLib.PcmRng", error))
        return false;
    settings.silenceCondition = silConEn.asBool();
    settings.silenceLimitLength = silLen.asInt();
    settings.silencePcmRange = pcmRng.asInt();

    const Json::Value& project = root["TwpProj"];
    if (!Check(project, Json::stringValue, "TwpProj", error)) return false;
    settings.projectPath = DocumentTextToNative(project.asString());
    return true;
}

// Like ReadRunSettings, this adds an absent "ResInfo" to the root as null, which passes the array
// check and yields a null queue.
bool GetQueue(Json::Value& root, Json::Value*& queue, std::string& error) {
    queue = nullptr;
    if (!root.isObject() && !root.isNull()) {
        error = "Job document: the root must be an object.";
        return false;
    }
    Json::Value& resInfo = root["ResInfo"];
    if (!Check(resInfo, Json::arrayValue, "ResInfo", error)) return false;
    queue = &resInfo;
    return true;
}

bool ReadJobEntry(const Json::Value& entry, S_JobEntry& job, std::string& error) {
    job = S_JobEntry();
    // The entry is named "ResInfo[0]" in messages because only the queue's head is ever read.
    if (!Check(entry, Json::objectValue, "ResInfo[0]", error)) return false;

    struct S_Member {
        const char* name;
        Json::ValueType kind;
    };
    // Each member's kind is checked before any conversion. realValue also admits integers, since
    // they convert to real.
    static constexpr S_Member kMembers[] = {
        {"ResFile", Json::stringValue}, {"Fmt", Json::intValue},      {"Loop", Json::booleanValue},
        {"Eq", Json::booleanValue},     {"BitRate", Json::realValue}, {"BstVol", Json::realValue},
        {"ReSmp", Json::intValue},      {"LocIdx", Json::uintValue},  {"ResIdx", Json::uintValue},
    };
    for (const S_Member& member : kMembers) {
        const std::string where = std::string("ResInfo[0].") + member.name;
        // The entry is const, so lookups of absent members return null without adding them to the
        // document.
        if (!Check(entry[member.name], member.kind, where.c_str(), error)) return false;
    }
    // A path ends at its first NUL for every file function: the name would be another file's.
    const std::string resFile = entry["ResFile"].asString();
    if (resFile.find('\0') != std::string::npos) {
        error = "Job document: \"ResInfo[0].ResFile\" holds a NUL character, which no file name can hold.";
        return false;
    }
    job.resFile = DocumentTextToNative(resFile);
    job.format = entry["Fmt"].asInt();
    job.loop = entry["Loop"].asBool();
    job.eq = entry["Eq"].asBool();
    // asFloat narrows the stored double.
    job.bitRate = entry["BitRate"].asFloat();
    job.bstVol = entry["BstVol"].asFloat();
    job.reSmp = entry["ReSmp"].asInt();
    job.locIdx = entry["LocIdx"].asUInt();
    job.resIdx = entry["ResIdx"].asUInt();
    return true;
}

namespace {

// A forward reader over a document text for FindQueueHead. Values before the queue are skipped
// by their brackets and strings only; each step answers false where the text is not what a
// written-back document holds there.
class C_HeadScanner {
public:
    // Only a view is kept, so the text must outlive the scanner.
    explicit C_HeadScanner(std::string_view text) : m_text(text) {}

    size_t At() const { return m_at; }
    bool AtEnd() const { return m_at >= m_text.size(); }
    bool Peek(char c) const { return !AtEnd() && m_text[m_at] == c; }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++m_at;
        return true;
    }
    // Only the four JSON whitespace characters are skipped.
    void SkipSpace() {
        while (!AtEnd() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    // A string from its opening quote; `plain` is false when it holds an escape.
    bool SkipString(bool& plain) {
        // Returns false when no quote opens the string or when it never closes. Skipping the byte
        // after a backslash keeps an escaped quote from ending the string.
        plain = true;
        if (!Take('"')) return false;
        while (!AtEnd()) {
            const char c = m_text[m_at++];
            if (c == '"') return true;
            if (c == '\\') {
                plain = false;
                if (AtEnd()) return false;
                ++m_at;
            }
        }
        return false;
    }

    // Whitespace before the value is skipped, but not whitespace after it.
    bool SkipValue() {
        SkipSpace();
        if (AtEnd()) return false;
        const char c = m_text[m_at];
        bool plain = true;
        if (c == '"') return SkipString(plain);
        if (c == '{' || c == '[') return SkipContainer();
        // A number or a literal: up to the next delimiter.
        const size_t start = m_at;
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '-' ||
                            m_text[m_at] == '+' || m_text[m_at] == '.'))
            ++m_at;
        // A delimiter found first, as in ",", gives an empty run and so false.
        return m_at > start;
    }

private:
    bool SkipContainer() {
        // The first character is the opening bracket, so depth reaches 1 before any closer is
        // seen.
        size_t depth = 0;
        while (!AtEnd()) {
            const char c = m_text[m_at];
            bool plain = true;
            if (c == '"') {
                if (!SkipString(plain)) return false;
                continue;
            }
            // A slash outside a string can only start a comment.
            if (c == '/') return false;  // a comment: not a text this program wrote
            ++m_at;
            if (c == '{' || c == '[') ++depth;
            else if ((c == '}' || c == ']') && --depth == 0) return true;
        }
        return false;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

}  // namespace

E_QueueHead FindQueueHead(std::string_view text, S_QueueHead& head) {
    C_HeadScanner scan(text);
    scan.SkipSpace();
    // A byte-order mark, or any root that is not an object, fails here.
    if (!scan.Take('{')) return E_QueueHead::Unsure;
    for (;;) {
        // An empty object fails at the key read below, so it also gives Unsure.
        scan.SkipSpace();
        const size_t keyStart = scan.At();
        bool plain = true;
        // A key with an escape might spell "ResInfo" another way.
        if (!scan.SkipString(plain) || !plain) return E_QueueHead::Unsure;
        // keyStart is the opening quote and At() is just past the closing one. For example,
        // "\"ResInfo\"" spans 0..9 and gives substr(1, 7).
        const std::string_view key = text.substr(keyStart + 1, scan.At() - keyStart - 2);
        scan.SkipSpace();
        if (!scan.Take(':')) return E_QueueHead::Unsure;
        // The scan stops at the first key spelled "ResInfo"; later members are never looked at.
        if (key == "ResInfo") break;
        if (!scan.SkipValue()) return E_QueueHead::Unsure;
        scan.SkipSpace();
        if (!scan.Take(',')) return E_QueueHead::Unsure;
    }
    scan.SkipSpace();
    if (!scan.Take('[')) return E_QueueHead::Unsure;
    // Marks the position just after '[', the start of the cut when the entry is the last one.
    const size_t inside = scan.At();
    scan.SkipSpace();
    if (scan.Peek(']')) return E_QueueHead::Empty;
    head.entryBegin = scan.At();
    if (!scan.SkipValue()) return E_QueueHead::Unsure;
    head.entryEnd = scan.At();
    scan.SkipSpace();
    // Another entry follows, so the cut runs from this entry to the next one. For example, "[ {a},
    // {b}]" becomes "[ {b}]".
    if (scan.Take(',')) {
        scan.SkipSpace();
        // Text that ends after the comma is not a document this program wrote back.
        if (scan.AtEnd()) return E_QueueHead::Unsure;
        head.cutBegin = head.entryBegin;
        head.cutEnd = scan.At();
    } else if (scan.Peek(']')) {
        head.cutBegin = inside;
        head.cutEnd = scan.At();
    } else {
        return E_QueueHead::Unsure;
    }
    return E_QueueHead::Found;
}

E_TextPop PopQueueEntryInPlace(char* text, size_t& length, S_JobEntry& job, std::string& error) {
    S_QueueHead head;
    switch (FindQueueHead(std::string_view(text, length), head)) {
    case E_QueueHead::Found: break;
    case E_QueueHead::Empty: return E_TextPop::Empty;
    case E_QueueHead::Unsure: return E_TextPop::Unsure;
    }
    Json::Value entry;
    // A slice that fails to parse gives Unsure rather than Refused, so the caller reads the whole
    // document.
    if (!ParseJobDocument(std::string(text + head.entryBegin, head.entryEnd - head.entryBegin), entry))
        return E_TextPop::Unsure;
    // Refused returns before the move, so the text stays unchanged.
    if (!ReadJobEntry(entry, job, error)) return E_TextPop::Refused;
    // memmove is used because source and target overlap. No terminator is moved; the caller ends
    // the text at the new length.
    std::memmove(text + head.cutBegin, text + head.cutEnd, length - head.cutEnd);
    length -= head.cutEnd - head.cutBegin;
    return E_TextPop::Taken;
}

std::string StyledDocumentText(const Json::Value& root) { return WriteJsonText(root, true); }

std::string CompactDocumentText(const Json::Value& root) { return WriteJsonText(root, false); }

std::string DocumentTextToNative(const std::string& text) {
    // Everything from the first zero character on is dropped.
    const size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
}
