/*
 * Keeps one file parser per registered path and passes each host call to it. AddFile and
 * AddFileText make a parser through the factory the first time they see a path, giving it the
 * parser-wide base folder and this object as its settings provider, and reuse that parser
 * afterwards. Changing the base folder, include folders or definitions resets every registered
 * file parser, so its next answer uses the new settings. A call on an unregistered path goes
 * through FindFileParser, which resolves the path and adds it. Failures go to lastError_; only
 * GetPreprocessedText overwrites it on every call.
 */
#include "QxCParser.h"

#include "common/CUDllFile.h"
#include "common/CUString.h"
#include "platform/RegularFile.h"

C_QxCParser::~C_QxCParser() {
    // Register hands each file parser to the map, so each one is released exactly once, here.
    for (auto& [path, parser] : files_) parser->Release();
}

void C_QxCParser::Release() { delete this; }

int C_QxCParser::SetBaseFolder(const char* folder) {
    if (!folder) return 0;
    // Passing the same folder again changes nothing, so the file parsers keep their results.
    if (folders_.BaseFolder() != folder) {
        for (auto& [path, parser] : files_) {
            parser->SetBaseFolder(folder);
            parser->Reset();
        }
        folders_.SetBaseFolder(folder, GetModuleFolder(0));
    }
    return 1;
}

int C_QxCParser::SetIncludeFolders(I_CUStringList* folders) {
    if (!folders) return 0;
    // An equal set leaves the file parsers' results alone; any other set is resolved and every
    // file parser is reset.
    if (folders_.SameSet(folders)) return 1;
    folders_.Resolve(folders);
    for (auto& [path, parser] : files_) parser->Reset();
    return 1;
}

int C_QxCParser::SetDefines(I_CUStringList* defines) {
    if (!defines) return 0;
    // The set is replaced, not merged, and a definition given twice is kept only once.
    defines_.clear();
    for (const std::string& define : ReadStringList(defines)) defines_.insert(define);
    for (auto& [path, parser] : files_) parser->Reset();
    return 1;
}

int C_QxCParser::AddFileText(const char* path, const char* text) {
    // Only an absolute path to an existing file is registered, and that path is the registry key.
    if (!path || !text || !IsAbsolutePath(path) || !PathExists(path)) return 0;
    // A path seen before keeps its parser and only takes the new text, so one path never gets a
    // second parser.
    if (I_VParser* known = FileParser(path)) {
        known->SetSourcePath(path);
        known->SetText(text);
        return 1;
    }
    I_VParser* parser = CreateFileParser();
    if (!parser) return 0;
    parser->SetSourcePath(path);
    parser->SetText(text);
    Register(path, parser);
    return 1;
}

int C_QxCParser::AddFile(const char* path, const char* sourcePath) {
    // `path` is the registry key and `sourcePath` is the file that is read; the one-argument
    // AddFile uses the same path for both.
    if (!path || !sourcePath || !IsAbsolutePath(path) || !PathExists(path) || !PathExists(sourcePath)) return 0;
    // A FIFO or a device would hold the preprocessor for ever; only a regular file is read.
    if (!platform::IsRegularFile(sourcePath)) {
        lastError_ = StringFormat("The file %s is not a regular file", sourcePath);
        return 0;
    }
    if (I_VParser* known = FileParser(path)) {
        known->LoadFile(sourcePath);
        return 1;
    }
    I_VParser* parser = CreateFileParser();
    if (!parser) return 0;
    parser->LoadFile(sourcePath);
    Register(path, parser);
    return 1;
}

int C_QxCParser::AddFile(const char* path) { return AddFile(path, path); }

int C_QxCParser::SetFileIncludeFolders(const char* path, I_CUStringList* folders) {
    I_VParser* parser = FindFileParser(path);
    return parser ? parser->SetIncludeFolders(folders) : 0;
}

int C_QxCParser::SetFileDefines(const char* path, I_CUStringList* defines) {
    I_VParser* parser = FindFileParser(path);
    return parser ? parser->SetDefines(defines) : 0;
}

int C_QxCParser::GetPreprocessedText(const char* path, const char** out) {
    I_VParser* parser = FindFileParser(path);
    if (!parser) {
        if (out) *out = nullptr;
        return 0;
    }
    // A text given despite an error the preprocessor reported comes with that reason ("" when none).
    const int result = parser->GetPreprocessedText(out);
    // This is copied even on success, so an empty message replaces an older error.
    lastError_ = parser->GetLastError();
    return result;
}

I_SymbolList* C_QxCParser::Parse(const char* path) {
    I_VParser* parser = FindFileParser(path);
    if (!parser) return nullptr;
    I_SymbolList* symbols = parser->Parse();
    // A partial list is still the host's answer, but the host learns that it is partial, or what
    // reading the file warned of.
    if (!symbols || parser->ParseFailed() || *parser->GetLastError()) lastError_ = parser->GetLastError();
    return symbols;
}

int C_QxCParser::GetFileList(I_CUStringList* list) {
    if (!list) return 0;
    for (const auto& [path, parser] : files_) list->Add(path.c_str());
    return 1;
}

int C_QxCParser::GetDefines(I_CUStringList* list) {
    if (!list) return 0;
    for (const std::string& define : defines_) list->Add(define.c_str());
    return 1;
}

int C_QxCParser::GetIncludeFolders(I_CUStringList* list) {
    if (!list) return 0;
    // Gives the folders in their resolved form, not as the host wrote them.
    for (const C_IncludeFolders::S_Entry& entry : folders_.Entries()) list->Add(entry.resolved.c_str());
    return 1;
}

I_VParser* C_QxCParser::FileParser(const std::string& path) const {
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : found->second;
}

I_VParser* C_QxCParser::CreateFileParser() {
    // A missing factory, or one that fails, gives null; the AddFile calls then return 0 without
    // setting lastError_.
    I_VParser* parser = factory_ ? factory_->CreateVParser() : nullptr;
    if (!parser) return nullptr;
    parser->SetBaseFolder(folders_.BaseFolder().c_str());
    parser->SetEnvInfoProvider(this);
    return parser;
}

// emplace never replaces an existing entry; both AddFile and AddFileText look the path up first,
// so it is always new here.
void C_QxCParser::Register(const std::string& path, I_VParser* parser) { files_.emplace(path, parser); }

I_VParser* C_QxCParser::FindFileParser(const char* path) {
    if (!path) return nullptr;
    if (I_VParser* known = FileParser(path)) return known;
    // An unregistered path is resolved through the include folders; an empty result means it was
    // not found.
    const std::string resolved = folders_.ResolveSourcePath(path);
    if (resolved.empty()) {
        lastError_ = StringFormat("The path %s can't be found!", path);
        return nullptr;
    }
    if (!platform::IsRegularFile(resolved)) {
        lastError_ = StringFormat("The file %s is not a regular file", resolved.c_str());
        return nullptr;
    }
    // The resolved path becomes both key and source, so a later call with the unresolved path
    // resolves it again and AddFile reloads the file into the same parser.
    if (!AddFile(resolved.c_str())) {
        lastError_ =
            StringFormat("The file %s not yet be added to parser. And fail to add to parser", resolved.c_str());
        return nullptr;
    }
    I_VParser* parser = FileParser(resolved);
    if (!parser) lastError_ = StringFormat("The file %s cannot be added to parser", resolved.c_str());
    return parser;
}
