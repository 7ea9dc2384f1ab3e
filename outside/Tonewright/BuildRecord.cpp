#include "BuildRecord.h"

#include "common/JsonText.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRecordVersion = 1;

Json::Value StampJson(const S_FileStamp& file) {
    Json::Value value(Json::objectValue);
    value["Path"] = file.path;
    value["Size"] = Json::UInt64(file.size);
    value["Time"] = Json::Int64(file.time);
    return value;
}

bool StampFromJson(const Json::Value& value, S_FileStamp* file) {
    if (!value.isObject() || !value["Path"].isString() || !value["Size"].isUInt64() || !value["Time"].isInt64())
        return false;
    *file = {value["Path"].asString(), value["Size"].asUInt64(), value["Time"].asInt64()};
    return true;
}

}  // namespace

bool StampFile(const std::string& path, S_FileStamp* stamp) {
    struct stat info {};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *stamp = {path, static_cast<uint64_t>(info.st_size),
              static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    return true;
}

std::string ConverterVersion(const std::string& deliveryFolder) {
    std::vector<std::string> parts;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(deliveryFolder, ec)) {
        S_FileStamp file;
        if (!StampFile(entry.path().string(), &file)) continue;
        parts.push_back(entry.path().filename().string() + ":" + std::to_string(file.size) + ":" +
                        std::to_string(file.time));
    }
    std::sort(parts.begin(), parts.end());
    std::string version;
    for (const std::string& part : parts) version += part + ";";
    return version;
}

std::string RecordPath(const std::string& twp) {
    fs::path path(twp);
    path.replace_extension(".build.record");
    return path.string();
}

C_BuildRecord::C_BuildRecord(std::string path, std::string outputFolder)
    : m_path(std::move(path)), m_outputFolder(std::move(outputFolder)) {
    if (!m_outputFolder.empty() && m_outputFolder.back() != '/') m_outputFolder += '/';
}

bool C_BuildRecord::Load(std::string* warning) {
    m_entries.clear();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(m_path, ec))) return true;
    std::string text, error;
    Json::Value root;
    std::string reason;
    if (!platform::ReadRegularFile(m_path, &text, &error)) {
        *warning = "cannot read " + m_path + ": " + error;
        return false;
    }
    if (ParseJsonText(text, &root, &reason, {.collectComments = false, .stackLimit = 20}) != E_JsonParse::Parsed ||
        !root.isObject() || root["Version"] != kRecordVersion || !root["Outputs"].isArray()) {
        reason = reason.substr(0, reason.find('\n'));
        *warning = m_path + " is not a build record" + (reason.empty() ? "" : " (" + reason + ")");
        return false;
    }
    for (const Json::Value& item : root["Outputs"]) {
        S_Entry entry;
        S_FileStamp source;
        if (!item.isObject() || !item["Output"].isString() || !StampFromJson(item["Source"], &source) ||
            !item["Settings"].isString() || !item["Converter"].isString() || !item["Current"].isBool() ||
            !item["Made"].isArray()) {
            m_entries.clear();
            *warning = m_path + " is not a build record: a damaged entry";
            return false;
        }
        entry.stamp = {source, item["Settings"].asString(), item["Converter"].asString()};
        entry.current = item["Current"].asBool();
        for (const Json::Value& made : item["Made"]) {
            S_FileStamp file;
            if (!StampFromJson(made, &file)) {
                m_entries.clear();
                *warning = m_path + " is not a build record: a damaged entry";
                return false;
            }
            entry.made.push_back(file);
        }
        m_entries[item["Output"].asString()] = std::move(entry);
    }
    return true;
}

bool C_BuildRecord::Save(std::string* error) const {
    const std::unique_ptr<platform::SafeReplace> out = Written(error);
    if (!out) return false;
    if (out->Commit()) return true;
    if (error) *error = out->Error();
    return false;
}

std::unique_ptr<platform::SafeReplace> C_BuildRecord::Written(std::string* error) const {
    Json::Value root(Json::objectValue);
    root["Version"] = kRecordVersion;
    root["Outputs"] = Json::Value(Json::arrayValue);
    for (const auto& [output, entry] : m_entries) {
        Json::Value item(Json::objectValue);
        item["Output"] = output;
        item["Source"] = StampJson(entry.stamp.source);
        item["Settings"] = entry.stamp.settings;
        item["Converter"] = entry.stamp.converter;
        item["Current"] = entry.current;
        item["Made"] = Json::Value(Json::arrayValue);
        for (const S_FileStamp& file : entry.made) item["Made"].append(StampJson(file));
        root["Outputs"].append(item);
    }
    const std::string text = WriteJsonText(root, true, " ") + "\n";
    // A link planted at the record's name is replaced, never written through.
    auto out = std::make_unique<platform::SafeReplace>(m_path, platform::E_AtLink::ReplaceLink);
    if (out->Write(text.data(), text.size())) return out;
    if (error) *error = out->Error();
    return nullptr;
}

std::string C_BuildRecord::WhyNotCurrent(const std::string& output, const S_ConversionStamp& stamp) const {
    const auto found = m_entries.find(output);
    if (found == m_entries.end() || found->second.made.empty() || found->second.made.front().path != output)
        return "no earlier build made it";
    const S_Entry& entry = found->second;
    if (!entry.current) return "its last conversion failed";
    if (!(entry.stamp.source == stamp.source)) return "the source changed";
    if (entry.stamp.settings != stamp.settings) return "its settings changed";
    if (entry.stamp.converter != stamp.converter) return "the converter changed";
    for (const S_FileStamp& file : entry.made) {
        S_FileStamp now;
        if (!StampFile(file.path, &now)) return file.path + " is gone";
        if (!(now == file)) return file.path + " changed since";
    }
    return "";
}

void C_BuildRecord::Remember(const std::string& output, const S_ConversionStamp& stamp,
                             const std::vector<S_FileStamp>& made) {
    S_Entry& entry = m_entries[output];
    entry.stamp = stamp;
    entry.current = true;
    // Files an earlier conversion of this output wrote and this one did not stay known.
    std::vector<S_FileStamp> all = made;
    for (const S_FileStamp& old : entry.made) {
        const bool again =
            std::any_of(made.begin(), made.end(), [&](const S_FileStamp& f) { return f.path == old.path; });
        if (!again) all.push_back(old);
    }
    entry.made = std::move(all);
}

void C_BuildRecord::Forget(const std::string& output) {
    const auto found = m_entries.find(output);
    if (found != m_entries.end()) found->second.current = false;
}

bool C_BuildRecord::IsOurs(const S_FileStamp& file) const {
    const fs::path path(file.path);
    if (m_outputFolder.empty() || path.parent_path().string() + "/" != m_outputFolder ||
        path.filename().string().rfind("Audio_", 0) != 0)
        return false;
    S_FileStamp now;
    return StampFile(file.path, &now) && now == file;
}

void C_BuildRecord::RemoveMadeFiles(std::vector<std::string>* removed, std::vector<std::string>* kept) {
    for (const auto& [output, entry] : m_entries) {
        for (const S_FileStamp& file : entry.made) {
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(file.path, ec))) continue;
            if (IsOurs(file) && fs::remove(file.path, ec)) removed->push_back(file.path);
            else kept->push_back(file.path);
        }
    }
    m_entries.clear();
}
