#include "CUPath.h"

#include <cstdarg>
#include <vector>

namespace {

bool HasDriveLetter(const std::string& s) {
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

struct Parts {
    std::string drive, dir, name, ext;
};

// The run-time library's splitter: a drive letter and colon, the folder up to the last separator,
// then the name and the extension from the last dot of the file name.
Parts SplitPlain(const std::string& path) {
    Parts p;
    size_t pos = 0;
    if (HasDriveLetter(path)) {
        p.drive = path.substr(0, 2);
        pos = 2;
    }
    size_t lastSep = path.find_last_of("\\/");
    if (lastSep != std::string::npos && lastSep >= pos) {
        p.dir = path.substr(pos, lastSep + 1 - pos);
        pos = lastSep + 1;
    }
    std::string file = path.substr(pos);
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        p.name = file;
    } else {
        p.name = file.substr(0, dot);
        p.ext = file.substr(dot);
    }
    return p;
}

std::string ToForwardSlashes(std::string s) {
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

// Folds "." and ".." steps. Steps above the root of an absolute path (or a drive) are dropped;
// a relative path keeps its leading "..".
std::string Canonicalize(const std::string& path) {
    std::string prefix;
    std::string rest = path;
    if (HasDriveLetter(rest)) {
        prefix = rest.substr(0, 2);
        rest = rest.substr(2);
    }
    bool absolute = !rest.empty() && rest[0] == '/';
    bool trailing = rest.size() > 1 && rest.back() == '/';
    std::vector<std::string> steps;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        std::string step = rest.substr(i, j - i);
        if (step.empty() || step == ".") {
            // nothing
        } else if (step == "..") {
            if (!steps.empty() && steps.back() != "..") steps.pop_back();
            else if (!absolute && prefix.empty()) steps.push_back(step);
        } else {
            steps.push_back(step);
        }
        i = j + 1;
    }
    std::string out = prefix;
    if (absolute) out += '/';
    for (size_t k = 0; k < steps.size(); ++k) {
        if (k) out += '/';
        out += steps[k];
    }
    if (trailing && !steps.empty()) out += '/';
    if (out.empty() && !rest.empty() && !absolute) out = ".";
    return out;
}

// The path-append rule: one separator between path and part, a part with a drive replaces the path.
bool AppendPart(std::string& path, const char* rawPart) {
    std::string part = ToForwardSlashes(rawPart);
    std::string joined;
    if (HasDriveLetter(part)) {
        joined = part;
    } else {
        size_t skip = part.find_first_not_of('/');
        part = skip == std::string::npos ? std::string() : part.substr(skip);
        joined = path;
        if (!part.empty()) {
            if (!joined.empty() && joined.back() != '/') joined += '/';
            joined += part;
        }
    }
    joined = Canonicalize(joined);
    if (joined.size() > kMaxPathLength) return false;
    path = joined;
    return true;
}

}  // namespace

void C_CUPath::SetPath(const char* text) {
    drive_.clear();
    dir_.clear();
    name_.clear();
    ext_.clear();
    if (!text || !*text) {
        clear();
        return;
    }
    std::string::assign(text);
    Parts p = SplitPlain(*this);
    if (p.drive.empty()) {
        // A longer drive prefix such as "ROM:" counts only when it holds no separator, so a folder
        // name with a colon in it ("/a/b:c/x.dat") stays a folder.
        size_t colon = find(':');
        if (colon != npos && find_first_of("\\/") > colon) {
            p = SplitPlain(substr(colon + 1));
            p.drive = substr(0, colon + 1);
        }
    }
    drive_ = std::move(p.drive);
    dir_ = std::move(p.dir);
    name_ = std::move(p.name);
    ext_ = std::move(p.ext);
}

C_CUString JoinPath(const char* first, ...) {
    std::string path = Canonicalize(ToForwardSlashes(first ? first : ""));
    if (path.size() > kMaxPathLength) path.clear();
    va_list args;
    va_start(args, first);
    while (const char* part = va_arg(args, const char*)) {
        AppendPart(path, part);
    }
    va_end(args);
    return C_CUString(path);
}

C_CUString CombineFolderPath(const std::string& base, const std::string& part) {
    std::string b = ToForwardSlashes(base);
    std::string p = ToForwardSlashes(part);
    while (!b.empty() && b.back() == '/') b.pop_back();
    for (;;) {
        if (p.starts_with('/')) {
            p.erase(0, 1);
        } else if (p.starts_with("./")) {
            p.erase(0, 2);
        } else if (p.starts_with("../")) {
            p.erase(0, 3);
            size_t cut = b.rfind('/');
            if (cut != std::string::npos) b.erase(cut);
        } else {
            break;
        }
    }
    return C_CUString(b + "/" + p);
}

int SplitPathParts(const std::string& path, std::string& extension, std::string& folder, std::string& name) {
    Parts p = SplitPlain(path);
    if (p.drive.size() > 9 || p.ext.size() > 9 || p.dir.size() > kMaxPathLength || p.name.size() > kMaxPathLength) {
        return 0;
    }
    extension = p.ext;
    folder = CombineFolderPath(p.drive, p.dir);
    name = p.name;
    return 1;
}
