// The journal of the build under way (BuildRecord.h): what each conversion made, a line as it is
// done, so a build stopped before its end leaves its work known, and the next build applies it.
#include "BuildRecord.h"
#include "StampJson.h"

#include "common/JsonText.h"
#include "platform/RegularFile.h"

#include <json/json.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

bool C_BuildRecord::ApplyJournal(const std::string& path, bool* rebuild, std::string* damage) {
    *rebuild = false;
    damage->clear();
    std::string text, error;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return false;
    if (!platform::ReadRegularFile(path, &text, &error)) {
        *damage = "it cannot be read: " + error;
        return false;
    }
    // One JSON object a line.
    const auto parse = [](const std::string& line, Json::Value* value) {
        return ParseJsonText(line, value, nullptr, {.collectComments = false, .stackLimit = 20}) ==
                   E_JsonParse::Parsed &&
               value->isObject();
    };
    size_t end = text.find('\n');
    Json::Value header;
    if (end == std::string::npos || !parse(text.substr(0, end), &header) || header["Journal"] != 1 ||
        !header["Folder"].isString() || !header["Converter"].isString() || !header["Cleared"].isBool()) {
        // An empty journal is one whose build was stopped before its first line went out.
        if (!text.empty()) *damage = "its first line is no journal header";
        return false;
    }
    if (header["Folder"] != m_outputFolder) {
        *damage = "it is the journal of builds in " + header["Folder"].asString();
        return false;
    }
    const std::string converter = header["Converter"].asString();
    *rebuild = header["Cleared"].asBool();
    bool applied = header["Cleared"].asBool() && !m_entries.empty();
    if (header["Cleared"].asBool()) m_entries.clear();
    m_changed = m_changed || applied;
    // Line by line until one is cut short (the stop came while it was written: no line end) or
    // damaged (said).
    size_t number = 1;
    const auto damaged = [&] { *damage = "its line " + std::to_string(number) + " is damaged"; };
    for (size_t start = end + 1; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        ++number;
        Json::Value line;
        // Every field is looked at by its kind before it is read: a line the reader cannot take
        // is a damaged one, never the end of the build.
        if (!parse(text.substr(start, end - start), &line) || !line["Output"].isString() ||
            !(line["Failed"].isNull() || line["Failed"].isBool())) {
            damaged();
            break;
        }
        const std::string output = line["Output"].asString();
        if (line["Failed"].isBool() && line["Failed"].asBool()) {
            Forget(output);
            applied = true;
            continue;
        }
        S_ConversionStamp stamp;
        std::vector<S_FileStamp> made;
        bool whole = StampFromJson(line["Source"], &stamp.source) && line["Settings"].isString() &&
                     line["Made"].isArray() && line["Made"].size() > 0;
        for (const Json::Value& file : line["Made"]) {
            made.emplace_back();
            whole = whole && StampFromJson(file, &made.back());
        }
        if (!whole) {
            damaged();
            break;
        }
        stamp.sourceDigest = line["Digest"].isString() ? line["Digest"].asString() : "";
        stamp.settings = line["Settings"].asString();
        stamp.converter = converter;
        Remember(output, stamp, made);
        applied = true;
    }
    return applied;
}

bool C_BuildRecord::StartJournal(const std::string& path, std::string_view converter, bool cleared, bool carry,
                                 std::string* error) {
    if (m_journal >= 0) ::close(m_journal);
    m_journal = -1;
    m_journalPath = path;
    // A new file in place of what is there: a link at the name is replaced, never written through.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        *error = "cannot replace " + path + ": " + std::strerror(errno);
        return false;
    }
    m_journal = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_journal < 0) {
        *error = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    Json::Value header(Json::objectValue);
    header["Journal"] = 1;
    header["Folder"] = m_outputFolder;
    header["Converter"] = std::string(converter);
    header["Cleared"] = cleared;
    Journal(header);
    for (const auto& [output, entry] : m_entries) {
        if (carry && entry.current && m_converters[entry.converter] == converter)
            JournalMade(output, entry.source, entry.sourceDigest, entry.settings, entry.made);
    }
    return m_journal >= 0;
}

void C_BuildRecord::RemoveJournal() {
    if (m_journal >= 0) ::close(m_journal);
    m_journal = -1;
    if (!m_journalPath.empty()) ::unlink(m_journalPath.c_str());
}

void C_BuildRecord::Journal(const Json::Value& line) {
    if (m_journal < 0) return;
    const std::string text = WriteJsonText(line, false) + "\n";
    for (size_t at = 0; at < text.size();) {
        const ssize_t wrote = ::write(m_journal, text.data() + at, text.size() - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            ::close(m_journal);
            m_journal = -1;
            return;
        }
        at += static_cast<size_t>(wrote);
    }
}

void C_BuildRecord::JournalMade(const std::string& output, const S_FileStamp& source, const std::string& sourceDigest,
                                const std::string& settings, const std::vector<S_FileStamp>& made) {
    if (m_journal < 0) return;
    Json::Value line(Json::objectValue);
    line["Output"] = output;
    line["Source"] = StampJson(source);
    if (!sourceDigest.empty()) line["Digest"] = sourceDigest;
    line["Settings"] = settings;
    line["Made"] = Json::Value(Json::arrayValue);
    for (const S_FileStamp& file : made) line["Made"].append(StampJson(file));
    Journal(line);
}
