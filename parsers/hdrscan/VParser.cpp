#include "VParser.h"

#include "Directives.h"
#include "LongLines.h"
#include "McppRunner.h"
#include "SourceLines.h"
#include "common/CUDllFile.h"
#include "common/CUPath.h"
#include "common/CUString.h"
#include "common/TextNumbers.h"
#include "parsers/ParserRuntime.h"
#include "platform/RegularFile.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Every line end of the preprocessor's output becomes CR LF.
std::string NormaliseLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') out += '\r';
        out += text[i];
    }
    return out;
}

// The values of the arguments with the option (the folders of "-I", the definitions of "-D"), in order.
std::vector<std::string> OptionArguments(const std::vector<std::string>& arguments, const char* option) {
    std::vector<std::string> values;
    for (const std::string& argument : arguments)
        if (argument.rfind(option, 0) == 0) values.push_back(argument.substr(2));
    return values;
}

// A preprocessor message about the temporary copy speaks of the source's lines instead:
// "/tmp/vpsXYZ:3: error: ..." becomes "line 3: error: ...".
std::string NamedForTheSource(const std::string& message, const std::string& tempPath) {
    if (tempPath.empty() || message.compare(0, tempPath.size() + 1, tempPath + ":") != 0) return message;
    return "line " + message.substr(tempPath.size() + 1);
}

// Reads past the NUL bytes of a source as C compilers do: outside a literal one is a blank, inside a
// string or character literal it stays the same value, written as "\000". The count, and the
// offset and line of the first.
struct S_NulBytes {
    size_t count = 0;
    size_t firstOffset = 0;
    int firstLine = 0;
};
S_NulBytes ReadPastNulBytes(std::string& text) {
    S_NulBytes found;
    if (text.find('\0') == std::string::npos) return found;
    std::string out;
    out.reserve(text.size() + 16);
    enum { kCode, kBlockComment, kLineComment, kQuoted } state = kCode;
    char quote = 0;
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\0') {
            if (found.count++ == 0) {
                found.firstOffset = i;
                found.firstLine = line;
            }
            out += state == kQuoted ? "\\000" : " ";
            continue;
        }
        out += c;
        if (c == '\n') {
            ++line;
            if (state != kBlockComment) state = kCode;
            continue;
        }
        if (state == kCode) {
            if (c == '/' && next == '*') {
                state = kBlockComment;
                out += text[++i];
            } else if (c == '/' && next == '/') {
                state = kLineComment;
            } else if (c == '"' || c == '\'') {
                state = kQuoted;
                quote = c;
            }
        } else if (state == kBlockComment) {
            if (c == '*' && next == '/') {
                state = kCode;
                out += text[++i];
            }
        } else if (c == '\\' && next != '\0') {
            // An escaped character (or a joined line) in a literal or a line comment.
            if (next == '\n') ++line;
            out += text[++i];
        } else if (state == kQuoted && c == quote) {
            state = kCode;
        }
    }
    text = std::move(out);
    return found;
}

// The lines that give the preprocessor the source's path as the file's name ("__FILE__", its own
// "#line" lines): the path as a C string literal. The preprocessor writes a "#line" of its own
// for a number that differs from its count, never for the 1 it already stands at: the name goes
// with a 2, and a plain "#line 1" follows, which it writes out with the name before the source's
// first line.
std::string FileNameLiteral(const std::string& path) {
    std::string line = "\"";
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    return line + "\"";
}
std::string FileNameLines(const std::string& path) { return "#line 2 " + FileNameLiteral(path) + "\n#line 1\n"; }

// What the preprocessor wrote for those lines (empty lines and its own "#line" lines) goes from
// the front of its output; its "#line 1" with the name, which numbers the source's first line,
// stays. An output that does not start so is left as it is.
void DropFileNameLines(std::string& output, const std::string& path) {
    const std::string named = "#line 1 " + FileNameLiteral(path);
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end + 1;
        std::string_view line(output.data() + at, end - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line == named) {
            output.erase(0, at);
            return;
        }
        if (!line.empty() && line.rfind("#line", 0) != 0) return;
        at = end;
    }
}

// "first; second", or the one that is not empty.
std::string Joined(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "; " + second;
}

// The process's folder of "vps" copies, shared by its file parsers and removed with the last
// (see kScratchFolderPrefix); null, with why, when it cannot be made. The first folder a process
// makes first removes those of hosts that are gone, and asks for the removal on signals.
std::shared_ptr<platform::TempDirectory> ScratchFolder(std::string* why) {
    static std::mutex mutex;
    static std::weak_ptr<platform::TempDirectory> shared;
    static bool swept = false;
    const std::lock_guard<std::mutex> hold(mutex);
    std::shared_ptr<platform::TempDirectory> folder = shared.lock();
    if (folder) return folder;
    if (!swept) {
        swept = true;
        platform::RemoveTempDirectoriesOfGoneProcesses(kScratchFolderPrefix);
        platform::RemoveTempDirectoriesOnDefaultSignals();
    }
    std::optional<platform::TempDirectory> made =
        platform::TempDirectory::Create(kScratchFolderPrefix + std::to_string(::getpid()) + "-", why);
    if (!made) return nullptr;
    folder = std::make_shared<platform::TempDirectory>(std::move(*made));
    shared = folder;
    return folder;
}

}  // namespace

I_VParser* C_ParserFactory::CreateVParser() { return new (std::nothrow) C_VParser; }

C_VParser::~C_VParser() { FreeParse(); }

void C_VParser::Release() { delete this; }

int C_VParser::SetText(const char* text) {
    if (!text) {
        source_.clear();
        Reset();
        return 0;
    }
    if (source_ != text) {
        source_ = text;
        Reset();
    }
    readWarning_.clear();
    return 1;
}

void C_VParser::SetSourcePath(const char* path) {
    const std::string given = path ? path : "";
    if (given == sourcePath_) return;
    sourcePath_ = given;
    Reset();
}

int C_VParser::LoadFile(const char* path) {
    source_.clear();
    Reset();
    if (!path) return 0;
    std::string why;
    platform::FilePtr file(platform::OpenRegularFile(path, &why));
    if (!file) {
        lastError_ = StringFormat("The file %s cannot be read : %s", path, why.c_str());
        return 0;
    }
    std::string whole;
    char block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) whole.append(block, got);
    const S_NulBytes nul = ReadPastNulBytes(whole);
    SetSourcePath(path);
    const int result = SetText(whole.c_str());
    if (nul.count)
        readWarning_ = StringFormat("line %d: warning: NUL byte at offset %zu read as a blank (%zu in the file)",
                                    nul.firstLine, nul.firstOffset, nul.count);

    std::vector<std::string> folders;
    for (const C_IncludeFolders::S_Entry& entry : folders_.Entries())
        if (!entry.resolved.empty()) folders.push_back(entry.resolved);
    std::string own = C_CUPath(path).GetFolder();
    while (own.size() > 1 && (own.back() == '/' || own.back() == '\\')) own.pop_back();
    folders.push_back(own);
    folders_.Resolve(folders);
    return result;
}

int C_VParser::SetIncludeFolders(I_CUStringList* folders) {
    if (!folders) {
        Reset();
        return 0;
    }
    if (folders_.SameSet(folders)) return 1;
    Reset();
    folders_.Resolve(folders);
    return 1;
}

int C_VParser::SetBaseFolder(const char* folder) {
    if (!folder) return 0;
    if (folders_.BaseFolder() != folder) {
        Reset();
        folders_.SetBaseFolder(folder, GetModuleFolder(0));
    }
    return 1;
}

int C_VParser::SetDefines(I_CUStringList* defines) {
    if (!defines) return 0;
    const std::vector<std::string> texts = ReadStringList(defines);
    std::set<std::string> next(texts.begin(), texts.end());
    if (next == defines_) return 1;
    Reset();
    defines_ = std::move(next);
    return 1;
}

int C_VParser::GetPreprocessedText(const char** out) {
    if (!out) {
        lastError_ = "Invalid argument : GetPreprocessedText(LPCTSTR* pResult) : pResult is NULL";
        return 0;
    }
    if (!Preprocess(kModeText)) return 0;
    // A text the preprocessor reported an error on is still its text when it was read to its end,
    // and the reason stays for the host to read; one it never saw, or stopped early in, is refused.
    lastError_ = Joined(cachedError_, readWarning_);
    if (!cachedWhole_) return 0;
    output_ = cached_;
    *out = output_.c_str();
    return 1;
}

void C_VParser::Reset() {
    stale_ = true;
    FreeParse();
}

I_SymbolList* C_VParser::Parse() {
    if (consumer_ && lexer_ && parser_) {
        if (!parseFailed_) lastError_ = readWarning_;
        return &parser_->Symbols();
    }
    FreeParse();
    if (!Preprocess(kModeParse)) return nullptr;
    try {
        consumer_ = std::make_unique<std::string>(cached_);
        lexer_ = std::make_unique<QxCPass2LexClass>(*consumer_);
        parser_ = std::make_unique<QxCPass2YaccClass>(*lexer_);
    } catch (const std::exception& e) {
        lastError_ = e.what();
        FreeParse();
        return nullptr;
    }
    try {
        if (!parser_->Parse()) {
            lastError_ = "Fail to parse file";
            parseFailed_ = true;
        }
    } catch (const std::exception& e) {
        lastError_ = e.what();
        parseFailed_ = true;
    }
    // What the preprocessor could not read makes the list partial whatever the grammar thought of
    // the rest, and its reason is the one the host needs.
    if (!cachedError_.empty()) {
        lastError_ = "Fail to parse file: " + cachedError_;
        parseFailed_ = true;
    }
    lastError_ = parseFailed_ ? Joined(lastError_, readWarning_) : readWarning_;
    FillSymbolTexts(consumer_->c_str(), &parser_->Symbols());
    return &parser_->Symbols();
}

bool C_VParser::Preprocess(int mode) {
    if (!stale_ && cachedMode_ == mode) return true;
    if (!temp_) {
        std::string why;
        folder_ = ScratchFolder(&why);
        if (folder_) temp_ = platform::TempFile::Create("vps", ".tmp", &why, folder_->path());
        if (!temp_) {
            const std::string place = (folder_ ? folder_->path() : platform::TempFolder()) + "vps";
            lastError_ = StringFormat("Error saving temporarily file : %s (%s)", place.c_str(), why.c_str());
            folder_.reset();
            return false;
        }
    }
    // The preprocessor reads past a byte-order mark at an included file's start (McppRunner.h); the
    // source's own goes here.
    const std::string source = source_.substr(ByteOrderMarkLength(source_));
    const std::string named = sourcePath_.empty() ? std::string() : FileNameLines(sourcePath_);
    lastArguments_ = Arguments(mode == kModeText ? "-C" : nullptr);
    std::string error = LongLineRefusal(source, std::filesystem::path(temp_->path()).parent_path().string(),
                                        OptionArguments(lastArguments_, "-I"), OptionArguments(lastArguments_, "-D"));
    std::string text;
    // Whether the text holds everything the source's read parts say, every directive included.
    bool whole = error.empty();
    std::string swallowed;
    if (whole) {
        if (!SwallowedDirective(source, named, &swallowed)) return false;
    }
    // The text a host reads is made from the source with its directives marked, in one run (after a
    // run that finds what the preprocessor made of the source's own "#line" directives, if any).
    S_MarkedSource marked;
    if (whole && mode == kModeText) {
        const std::string tag = NewMarkerTag(source);
        const std::string probed = ProbeLineDirectives(source, tag);
        std::vector<long long> lineNumbers;
        bool probedWell = probed.empty();
        if (!probed.empty()) {
            if (!WriteTempFile(named + probed)) return false;
            const S_McppRun run = RunMcpp(Arguments(nullptr));
            probedWell = !run.stopped;
            if (probedWell) lineNumbers = ReadLineProbes(run.output, tag);
        }
        marked = MarkDirectives(source, tag, probedWell ? &lineNumbers : nullptr);
    }
    if (whole) {
        if (!WriteTempFile(named + (mode == kModeText ? marked.text : source))) return false;
        S_McppRun run = RunMcpp(lastArguments_);
        error = NamedForTheSource(run.error, temp_->path());
        if (error.empty()) error = LongExpansionRefusal(run.output);
        if (!sourcePath_.empty()) DropFileNameLines(run.output, sourcePath_);
        text = NormaliseLineEnds(run.output);
        whole = !run.stopped;
        if (mode == kModeText) {
            S_FilteredText filtered = FilterPreprocessedText(source, marked, text);
            text = std::move(filtered.text);
            if (whole && !filtered.readToTheEnd) {
                whole = false;
                if (error.empty()) error = "the preprocessor did not read the text to its end";
            }
            if (!filtered.notFollowed.empty()) {
                const size_t more = filtered.notFollowed.size() - 1;
                error = Joined(error, StringFormat("line %d: #include_next is kept as written, not followed%s",
                                                   filtered.notFollowed.front(),
                                                   more ? StringFormat(" (%zu more)", more).c_str() : ""));
            }
            if (swallowed.empty() && filtered.swallowedLine)
                swallowed = StringFormat(
                    "line %d: a directive inside a macro's arguments, which the preprocessor "
                    "reads as text, not as a directive",
                    filtered.swallowedLine);
        }
        // What the preprocessor says of such a text quotes the marking's lines; the refusal says it all.
        if (!swallowed.empty()) {
            error = swallowed;
            whole = false;
        }
    }

    cached_ = std::move(text);
    cachedError_ = std::move(error);
    cachedWhole_ = whole;
    cachedMode_ = mode;
    stale_ = false;
    ++preprocessCount_;
    return true;
}

bool C_VParser::SwallowedDirective(const std::string& source, const std::string& named, std::string* refusal) {
    refusal->clear();
    std::map<int, std::string> candidates;  // first line -> directive name
    int line = 1;
    size_t counted = 0;
    for (const S_Directive& directive : FindDirectives(source)) {
        line += static_cast<int>(std::count(source.begin() + static_cast<std::ptrdiff_t>(counted),
                                            source.begin() + static_cast<std::ptrdiff_t>(directive.begin), '\n'));
        counted = directive.begin;
        if (directive.openParentheses > 0) candidates.emplace(line, directive.name);
    }
    if (candidates.empty()) return true;
    if (!WriteTempFile(named + source)) return false;
    const S_McppRun run = RunMcpp(Arguments(nullptr), true);
    // "FILE:N: warning: Macro started at line M swallowed directive-like line", then a line with
    // "macro "NAME" defined as: ...".
    const std::string& said = run.swallowed;
    constexpr std::string_view kWarning = ": warning: Macro started at line ";
    const size_t warning = said.find(kWarning);
    if (warning == std::string::npos || warning == 0) return true;
    const size_t colon = said.rfind(':', warning - 1);
    if (colon == std::string::npos) return true;
    const std::string file = said.substr(0, colon);
    if (file != temp_->path() && file != sourcePath_) return true;
    const int at = static_cast<int>(LeadingInteger(std::string_view(said).substr(colon + 1), 0, INT_MAX));
    const int call =
        static_cast<int>(LeadingInteger(std::string_view(said).substr(warning + kWarning.size()), 0, INT_MAX));
    const auto candidate = candidates.find(at);
    if (candidate == candidates.end()) return true;
    const size_t quote = said.find("macro \"", said.find('\n'));
    const size_t nameStart = quote == std::string::npos ? quote : quote + 7;
    const size_t nameEnd = quote == std::string::npos ? quote : said.find('"', nameStart);
    const std::string macro =
        nameEnd == std::string::npos ? std::string() : said.substr(nameStart, nameEnd - nameStart);
    const std::string whose = macro.empty() ? std::string("a macro") : "the macro " + macro;
    *refusal = StringFormat(
        "line %d: #%s inside the arguments of %s (its call starts on line %d): the preprocessor reads it as "
        "text, not as a directive",
        at, candidate->second.c_str(), whose.c_str(), call);
    return true;
}

bool C_VParser::WriteTempFile(const std::string& text) {
    if (temp_->Write(text)) return true;
    lastError_ = StringFormat("Error saving temporarily file : %s", temp_->path().c_str());
    return false;
}

std::vector<std::string> C_VParser::Arguments(const char* modeOption) const {
    std::vector<std::string> args = {"", "-z"};
    if (modeOption) args.emplace_back(modeOption);
    // Digraphs, "%:" for '#' in a directive among them, as C compilers read them since C95.
    args.emplace_back("-2");
    // An empty definition would make the preprocessor take the next argument as its value.
    auto addDefine = [&args](const std::string& define) {
        if (!define.empty()) args.push_back("-D" + define);
    };
    auto addFolder = [&args](const std::string& folder) {
        if (!folder.empty()) args.push_back(ForwardSlashes("-I" + folder));
    };
    C_CUStringList shared;
    if (env_) env_->GetDefines(&shared);
    for (const std::string& define : ReadStringList(&shared)) addDefine(define);
    for (const std::string& define : defines_) addDefine(define);
    shared.RemoveAll();
    if (env_) env_->GetIncludeFolders(&shared);
    for (const std::string& folder : ReadStringList(&shared)) addFolder(folder);
    for (const C_IncludeFolders::S_Entry& entry : folders_.Entries()) addFolder(entry.resolved);
    addFolder(folders_.BaseFolder());
    args.push_back(temp_ ? temp_->path() : std::string());
    return args;
}

void C_VParser::FreeParse() {
    parser_.reset();
    lexer_.reset();
    consumer_.reset();
    parseFailed_ = false;
}
