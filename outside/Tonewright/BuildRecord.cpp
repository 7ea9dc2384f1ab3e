/*
 * Keeps the record of what builds made: files are stamped from `stat` (path, size, modification
 * and change times, device, inode), sources also by an XXH3 digest of their content when their
 * times cannot prove them, and the whole is read from and written to JSON. Load parses and checks
 * the file, LoadEntries fills `m_entries` and the interned converter versions `m_converters`, and
 * a record whose outputs lie in another folder is dropped. WhyNotCurrent compares a fresh stamp
 * with an entry; Remember, Forget, Settled and RemoveMadeFiles change entries and set `m_changed`.
 * Written renumbers converters and hands the text to a SafeReplace that Save commits.
 */
#include "BuildRecord.h"
#include "StampJson.h"

#include "buildoutput/OutputNames.h"
#include "buildoutput/OutputRules.h"
#include "common/JsonText.h"
#include "platform/FileTimes.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <json/json.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 2: the output folder and each converter version once, entries naming theirs by its place.
// 1: no folder, every entry with the whole converter version text.
constexpr int kRecordVersion = 2;
constexpr int kRepeatedConverterVersion = 1;

// Seconds and nanoseconds folded into one count: tv_sec 2 and tv_nsec 5 give 2000000005.
int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// A source's content: XXH3 64-bit, written with its kind ("xxh3:" and 16 hex digits). A record of
// the build tool before kept a bare 64-bit FNV-1a (16 hex digits): another kind, never equal.
constexpr char kContentDigestKind[] = "xxh3:";

// The settings texts: a 64-bit FNV-1a digest, continued over more bytes (their values are in the
// records, so they stay).
constexpr uint64_t kDigestStart = 1469598103934665603ull;
// Each byte is XORed in before the multiply (FNV-1a order); calling again with the same `hash`
// continues the digest over more bytes.
void Digest(uint64_t* hash, const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        *hash ^= static_cast<unsigned char>(bytes[i]);
        *hash *= 1099511628211ull;
    }
}

// Zero-padded to 16 digits so every digest has one length: 0xab gives "00000000000000ab"; 17 bytes
// leave room for the terminator.
std::string Hex(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

// The Int64 and UInt64 wrappers keep the full 64-bit values in the JSON.
Json::Value StampJson(const S_FileStamp& file) {
    Json::Value value(Json::objectValue);
    value["Path"] = file.path;
    value["Size"] = Json::UInt64(file.size);
    value["Time"] = Json::Int64(file.time);
    value["Change"] = Json::Int64(file.change);
    value["Device"] = Json::UInt64(file.device);
    value["Inode"] = Json::UInt64(file.inode);
    return value;
}

// The device, inode and change time are absent from a record of the earlier layout.
bool StampFromJson(const Json::Value& value, S_FileStamp* file) {
    // Path, Size and Time are required; Change, Device and Inode may be absent and then read as 0,
    // which makes Full() false.
    if (!value.isObject() || !value["Path"].isString() || !value["Size"].isUInt64() || !value["Time"].isInt64())
        return false;
    const Json::Value& change = value["Change"];
    const Json::Value& device = value["Device"];
    const Json::Value& inode = value["Inode"];
    // An absent member is accepted, but a present one of the wrong type rejects the stamp.
    if ((!change.isNull() && !change.isInt64()) || (!device.isNull() && !device.isUInt64()) ||
        (!inode.isNull() && !inode.isUInt64()))
        return false;
    *file = {value["Path"].asString(),
             value["Size"].asUInt64(),
             value["Time"].asInt64(),
             change.isNull() ? 0 : change.asInt64(),
             device.isNull() ? 0 : device.asUInt64(),
             inode.isNull() ? 0 : inode.asUInt64()};
    return true;
}

// A fresh view for this one source; a build stamping many sources passes one view to the overload
// below.
bool StampConversionSource(const std::string& path, int64_t start, S_ConversionStamp* stamp) {
    C_FileSystemView view;
    return StampConversionSource(path, start, stamp, &view);
}

bool StampConversionSource(const std::string& path, int64_t start, S_ConversionStamp* stamp,
                           C_FileSystemView* fileSystems) {
    // Cleared first, so a failed or time-proved stamp never carries a digest from earlier use.
    stamp->sourceDigest.clear();
    if (!StampSource(path, &stamp->source)) return false;
    // The later of the two times must be at least kSettledNanoseconds before `start`: with `start`
    // at 10 s, times 6.5 s and 7.2 s give 7.2 > 7.0 and a digest is taken; 6.5 s and 6.9 s skip it
    // when the file system's times can prove it.
    if (std::max(stamp->source.time, stamp->source.change) <= start - kSettledNanoseconds &&
        fileSystems->TimesCanProve(stamp->source.path, stamp->source.device))
        return true;
    stamp->sourceDigest = FileDigest(stamp->source.path);
    // An empty digest means the content could not be read, and the stamp fails.
    return !stamp->sourceDigest.empty();
}

bool StampFile(const std::string& path, S_FileStamp* stamp) {
    struct stat info {};
    // An empty path, a failed lookup or anything but a regular file returns false and leaves
    // `*stamp` as it was.
    if (path.empty() || platform::LookAt(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *stamp = {path,
              static_cast<uint64_t>(info.st_size),
              Nanoseconds(info.st_mtim),
              Nanoseconds(info.st_ctim),
              static_cast<uint64_t>(info.st_dev),
              static_cast<uint64_t>(info.st_ino)};
    return true;
}

bool StampSource(const std::string& path, S_FileStamp* stamp) {
    *stamp = {};
    stamp->path = path;
    std::error_code ec;
    // `canonical` resolves every link and fails when the target does not exist, so `ec` or an
    // empty result ends here.
    const fs::path resolved = path.empty() ? fs::path() : fs::canonical(path, ec);
    if (resolved.empty() || ec) return false;
    if (StampFile(resolved.string(), stamp)) return true;
    *stamp = {};
    stamp->path = path;
    return false;
}

std::string FileDigest(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO; fstat below then rejects anything not
    // regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "";
    struct stat info {};
    // The hash state is freed on every return; a failed allocation makes `ok` false.
    const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(), XXH3_freeState);
    bool ok = state && XXH3_64bits_reset(state.get()) == XXH_OK && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::vector<char> block(1 << 18);
    // `got` starts at 1 to enter the loop; a read of 0 (end of file) ends it, and EINTR is retried
    // by resetting `got` to 1.
    for (ssize_t got = 1; ok && got > 0;) {
        got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) got = 1;
        else if (got < 0) ok = false;
        else ok = XXH3_64bits_update(state.get(), block.data(), static_cast<size_t>(got)) == XXH_OK;
    }
    ::close(fd);
    // On success 21 characters: "xxh3:" and 16 hex digits; any failure gives "".
    return ok ? kContentDigestKind + Hex(XXH3_64bits_digest(state.get())) : "";
}

// A prefix test: a bare 16-digit FNV-1a digest from an older record fails it.
bool IsCurrentDigestKind(const std::string& digest) { return digest.rfind(kContentDigestKind, 0) == 0; }

// Starts from the offset basis, so the same text always yields the same 16 digits.
std::string TextDigest(const std::string& bytes) {
    uint64_t hash = kDigestStart;
    Digest(&hash, bytes.data(), bytes.size());
    return Hex(hash);
}

// One part per regular file directly in the folder, "name:size:mtime"; subfolders and other
// entries are skipped, and a folder that cannot be read gives "".
std::string ConverterVersion(const std::string& deliveryFolder) {
    std::vector<std::string> parts;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(deliveryFolder, ec)) {
        S_FileStamp file;
        if (!StampFile(entry.path().string(), &file)) continue;
        parts.push_back(entry.path().filename().string() + ":" + std::to_string(file.size) + ":" +
                        std::to_string(file.time));
    }
    // Sorted so directory order cannot change the version: "b:4:9" and "a:2:5" give
    // "a:2:5;b:4:9;".
    std::sort(parts.begin(), parts.end());
    std::string version;
    for (const std::string& part : parts) version += part + ";";
    return version;
}

std::string RecordPath(const std::string& twp) {
    return buildoutput::ProjectFilePath(twp, buildoutput::E_ProjectFile::Record);
}

std::string JournalPath(const std::string& twp) {
    return buildoutput::ProjectFilePath(twp, buildoutput::E_ProjectFile::Journal);
}

C_BuildRecord::C_BuildRecord(std::string path, std::string outputFolder)
    : m_path(std::move(path)), m_outputFolder(std::move(outputFolder)) {
    // The trailing "/" lets Load compare it with an entry's parent folder plus "/".
    if (!m_outputFolder.empty() && m_outputFolder.back() != '/') m_outputFolder += '/';
}

C_BuildRecord::~C_BuildRecord() {
    if (m_journal >= 0) ::close(m_journal);
}

bool C_BuildRecord::Load(std::string* warning) {
    m_entries.clear();
    m_converters.clear();
    m_changed = false;
    std::error_code ec;
    // `symlink_status` does not follow links, so even a dangling link at the name counts as a
    // record to read; nothing there is an empty record, unchanged.
    if (!fs::exists(fs::symlink_status(m_path, ec))) return true;
    // A record that cannot be taken as it is gets replaced by this build's.
    m_changed = true;
    std::string text, error;
    Json::Value root;
    std::string reason;
    if (!platform::ReadRegularFile(m_path, &text, &error)) {
        *warning = "cannot read " + m_path + ": " + error;
        return false;
    }
    // Nesting deeper than 20 is refused; only layout versions 2 and 1 are taken.
    if (ParseJsonText(text, &root, &reason, {.collectComments = false, .stackLimit = 20}) != E_JsonParse::Parsed ||
        !root.isObject() || (root["Version"] != kRecordVersion && root["Version"] != kRepeatedConverterVersion) ||
        !root["Outputs"].isArray()) {
        // Only the first line of the parser's reason goes into the warning.
        reason = reason.substr(0, reason.find('\n'));
        *warning = m_path + " is not a build record" + (reason.empty() ? "" : " (" + reason + ")");
        return false;
    }
    if (!LoadEntries(root, warning)) {
        // Entries read before the damaged one are dropped, so the record stays empty.
        m_entries.clear();
        m_converters.clear();
        return false;
    }
    // A project copied with its record (cp -a) holds the record of the original's folder: its
    // outputs are not this folder's, so it is no record here. The earlier layout names no folder:
    // there, an output elsewhere tells.
    std::string folder = m_outputFolder;
    if (root["Folder"].isString()) folder = root["Folder"].asString();
    // Only for layout 1, which names no folder: each entry's parent folder is tried, stopping at
    // the first that differs. With `m_outputFolder` "/out/", entries "/out/Audio_a" and
    // "/other/Audio_b" leave "/other/" and the record is refused; no entries leave "/out/".
    for (auto it = m_entries.begin(); !root["Folder"].isString() && it != m_entries.end(); ++it) {
        folder = fs::path(it->first).parent_path().string() + "/";
        if (folder != m_outputFolder) break;
    }
    if (folder == m_outputFolder) {
        // A layout-1 record is marked changed so it is written anew in layout 2.
        m_changed = root["Version"] != kRecordVersion;  // the earlier layout is written anew
        return true;
    }
    m_entries.clear();
    m_converters.clear();
    *warning = m_path + " is the record of builds in " + fs::path(folder).parent_path().string() +
               ", not of this folder (a project copied with its record?)";
    return false;
}

bool C_BuildRecord::LoadEntries(const Json::Value& root, std::string* warning) {
    *warning = m_path + " is not a build record: a damaged entry";
    const bool repeated = root["Version"] == kRepeatedConverterVersion;
    if (!repeated) {
        // Layout 2 needs the folder and the converter list, whose texts become `m_converters` in
        // order.
        if (!root["Folder"].isString() || !root["Converters"].isArray()) return false;
        for (const Json::Value& version : root["Converters"]) {
            if (!version.isString()) return false;
            m_converters.push_back(version.asString());
        }
    }
    for (const Json::Value& item : root["Outputs"]) {
        S_Entry entry;
        const Json::Value& converter = item.isObject() ? item["Converter"] : Json::Value::nullSingleton();
        // In layout 1 the converter is its whole text, interned below; in layout 2 an index that
        // must fall within `m_converters`.
        const bool named =
            repeated ? converter.isString() : converter.isUInt64() && converter.asUInt64() < m_converters.size();
        if (!item.isObject() || !item["Output"].isString() || !StampFromJson(item["Source"], &entry.source) ||
            !item["Settings"].isString() || !named || !item["Current"].isBool() || !item["Made"].isArray())
            return false;
        // Digest is optional; a null member reads as "".
        if (!item["Digest"].isNull() && !item["Digest"].isString()) return false;
        entry.sourceDigest = item["Digest"].asString();
        entry.settings = item["Settings"].asString();
        entry.converter = repeated ? ConverterIndex(converter.asString()) : converter.asUInt64();
        entry.current = item["Current"].asBool();
        for (const Json::Value& made : item["Made"]) {
            S_FileStamp file;
            if (!StampFromJson(made, &file)) return false;
            entry.made.push_back(file);
        }
        // A repeated output path keeps only its last entry.
        m_entries[item["Output"].asString()] = std::move(entry);
    }
    warning->clear();
    return true;
}

size_t C_BuildRecord::ConverterIndex(std::string_view version) {
    // Most builds ran the one converter: the last version is the one looked for.
    for (size_t i = m_converters.size(); i-- > 0;)
        if (m_converters[i] == version) return i;
    m_converters.emplace_back(version);
    return m_converters.size() - 1;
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
    root["Folder"] = m_outputFolder;
    root["Converters"] = Json::Value(Json::arrayValue);
    root["Outputs"] = Json::Value(Json::arrayValue);
    // Only the versions an entry still names are kept, each once, renumbered in order of use.
    std::vector<Json::UInt64> place(m_converters.size(), Json::UInt64(-1));
    for (const auto& [output, entry] : m_entries) {
        if (place[entry.converter] == Json::UInt64(-1)) {
            place[entry.converter] = root["Converters"].size();
            root["Converters"].append(m_converters[entry.converter]);
        }
        Json::Value item(Json::objectValue);
        item["Output"] = output;
        item["Source"] = StampJson(entry.source);
        if (!entry.sourceDigest.empty()) item["Digest"] = entry.sourceDigest;
        item["Settings"] = entry.settings;
        item["Converter"] = place[entry.converter];
        item["Current"] = entry.current;
        item["Made"] = Json::Value(Json::arrayValue);
        for (const S_FileStamp& file : entry.made) item["Made"].append(StampJson(file));
        root["Outputs"].append(item);
    }
    // Indented text with a final newline.
    const std::string text = WriteJsonText(root, true, " ") + "\n";
    // A link planted at the record's name is replaced, never written through.
    auto out = std::make_unique<platform::SafeReplace>(m_path, platform::E_AtLink::ReplaceLink);
    // The guard is returned written but not committed; Save or a commit group puts it in place.
    if (out->Write(text.data(), text.size())) return out;
    if (error) *error = out->Error();
    return nullptr;
}

std::string C_BuildRecord::WhyNotCurrent(const std::string& output, const S_ConversionStamp& stamp) const {
    const auto found = m_entries.find(output);
    // The first made file must be the output itself, otherwise the entry cannot vouch for it.
    if (found == m_entries.end() || found->second.made.empty() || found->second.made.front().path != output)
        return "no earlier build made it";
    const S_Entry& entry = found->second;
    if (!entry.current) return "its last conversion failed";
    if (!entry.source.Full()) return "its source was stamped by an earlier build tool";
    // Full equality: resolved path, size, both times, device and inode.
    if (!(entry.source == stamp.source)) return "the source changed";
    if (entry.settings != stamp.settings) return "its settings changed";
    // The version texts are compared in full.
    if (m_converters[entry.converter] != stamp.converter) return "the converter changed";
    // Every recorded file, companions too, must still match its stamp.
    for (const S_FileStamp& file : entry.made) {
        S_FileStamp now;
        if (!StampFile(file.path, &now)) return file.path + " is gone";
        if (!file.Matches(now)) return file.path + " changed since";
    }
    // Times that cannot prove the source now and no content kept to: the conversion proves it.
    if (entry.sourceDigest.empty() && !stamp.sourceDigest.empty())
        return "its times cannot prove the source and no digest of it was kept";
    // Times too close to the conversion's to prove the source, or on a file system whose times
    // prove nothing: its content tells, by a digest of the kind this build makes.
    if (!entry.sourceDigest.empty() && !IsCurrentDigestKind(entry.sourceDigest))
        return "its digest is of an earlier kind";
    // When the stamp has no digest (its times now prove it), the source is read here to compare
    // with the kept one.
    if (!entry.sourceDigest.empty()) {
        const std::string now = stamp.sourceDigest.empty() ? FileDigest(stamp.source.path) : stamp.sourceDigest;
        if (now != entry.sourceDigest) return "the source changed within its file system's time step";
    }
    return "";
}

void C_BuildRecord::Settled(const std::string& output, const S_ConversionStamp& stamp) {
    const auto found = m_entries.find(output);
    // Only an entry that kept a digest loses it, and only when the stamp's times prove the source
    // without one.
    if (found == m_entries.end() || !stamp.sourceDigest.empty() || found->second.sourceDigest.empty()) return;
    found->second.sourceDigest.clear();
    m_changed = true;
}

void C_BuildRecord::Remember(const std::string& output, const S_ConversionStamp& stamp,
                             const std::vector<S_FileStamp>& made) {
    // Creates the entry when the output is new.
    S_Entry& entry = m_entries[output];
    m_changed = true;
    entry.source = stamp.source;
    entry.sourceDigest = stamp.sourceDigest;
    entry.settings = stamp.settings;
    entry.converter = ConverterIndex(stamp.converter);
    entry.current = true;
    // Files an earlier conversion of this output wrote and this one did not stay known.
    std::vector<S_FileStamp> all = made;
    for (const S_FileStamp& old : entry.made) {
        const bool again =
            std::any_of(made.begin(), made.end(), [&](const S_FileStamp& f) { return f.path == old.path; });
        if (!again) all.push_back(old);
    }
    entry.made = std::move(all);
    JournalMade(output, stamp.source, stamp.sourceDigest, stamp.settings, made);
}

void C_BuildRecord::Forget(const std::string& output) {
    const auto found = m_entries.find(output);
    // Only a current entry is marked, so a repeated failure leaves `m_changed` as it was.
    if (found != m_entries.end() && found->second.current) {
        found->second.current = false;
        m_changed = true;
    }
    // The failure is journaled even for an output the record does not hold, when a journal is
    // open.
    if (m_journal < 0) return;
    Json::Value line(Json::objectValue);
    line["Output"] = output;
    line["Failed"] = true;
    Journal(line);
}

bool C_BuildRecord::IsOurs(const S_FileStamp& file, const buildoutput::C_OutputRules& rules) const {
    S_FileStamp now;
    // The rules are asked first, so a file they forbid is not even looked at; the file must then
    // still match its recorded stamp.
    return rules.MayRemove(file.path, m_outputFolder) && StampFile(file.path, &now) && file.Matches(now);
}

std::vector<std::string> C_BuildRecord::MadeFiles() const {
    std::vector<std::string> files;
    for (const auto& [output, entry] : m_entries)
        for (const S_FileStamp& file : entry.made) files.push_back(file.path);
    return files;
}

void C_BuildRecord::RemoveMadeFiles(const buildoutput::C_OutputRules& rules, std::vector<std::string>* removed,
                                    std::vector<std::string>* kept) {
    for (const auto& [output, entry] : m_entries) {
        for (const S_FileStamp& file : entry.made) {
            std::error_code ec;
            // Companions (any file other than the output) are skipped and appear in neither list,
            // as is a path where nothing exists.
            if (file.path != output || !fs::exists(fs::symlink_status(file.path, ec))) continue;
            if (IsOurs(file, rules) && fs::remove(file.path, ec)) removed->push_back(file.path);
            else kept->push_back(file.path);
        }
    }
    // Every entry is forgotten, kept files too; the record counts as changed only if it held any.
    m_changed = m_changed || !m_entries.empty();
    m_entries.clear();
}
