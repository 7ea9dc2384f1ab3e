#include "VParser.h"

#include "LongLines.h"
#include "McppRunner.h"
#include "SourceLines.h"
#include "common/CUDllFile.h"
#include "common/CUPath.h"
#include "common/CUString.h"
#include "parsers/ParserRuntime.h"
#include "platform/RegularFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    return 1;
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
    const int result = SetText(whole.c_str());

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
    lastError_ = cachedError_;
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
    if (consumer_ && lexer_ && parser_) return &parser_->Symbols();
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
    // The text a host reads is made from the source with its directives marked, in the one run.
    const S_MarkedSource marked = mode == kModeText ? MarkDirectives(source_) : S_MarkedSource{};
    if (!WriteTempFile(mode == kModeText ? marked.text : source_)) return false;
    lastArguments_ = Arguments(mode == kModeText ? "-C" : nullptr);
    std::string error = LongLineRefusal(source_, std::filesystem::path(temp_->path()).parent_path().string(),
                                        OptionArguments(lastArguments_, "-I"), OptionArguments(lastArguments_, "-D"));
    std::string text;
    // Whether the text holds everything the source's read parts say, every directive included.
    bool whole = error.empty();
    if (whole) {
        S_McppRun run = RunMcpp(lastArguments_);
        error = NamedForTheSource(run.error, temp_->path());
        if (error.empty()) error = LongExpansionRefusal(run.output);
        text = NormaliseLineEnds(run.output);
        whole = !run.stopped;
        if (mode == kModeText) {
            S_FilteredText filtered = FilterPreprocessedText(source_, marked, text);
            text = std::move(filtered.text);
            if (whole && !filtered.readToTheEnd) {
                whole = false;
                if (error.empty()) error = "the preprocessor did not read the text to its end";
            }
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

bool C_VParser::WriteTempFile(const std::string& text) {
    if (temp_->Write(text)) return true;
    lastError_ = StringFormat("Error saving temporarily file : %s", temp_->path().c_str());
    return false;
}

std::vector<std::string> C_VParser::Arguments(const char* modeOption) const {
    std::vector<std::string> args = {"", "-z"};
    if (modeOption) args.emplace_back(modeOption);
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
