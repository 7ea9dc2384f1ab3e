// C_VParser: one registered source file of the C source parser: its text, its own include folders
// and definitions, the preprocessed text (made by libmcpp, cached for one mode at a time), and the
// lexer, parser and symbol list of its last parse. Also the two interfaces it is made and fed
// through: the factory's I_ParserFactory and the parser object's I_EnvInfoProvider.
#pragma once

#include "IncludeFolders.h"
#include "PreprocessedText.h"
#include "QxCPass2.h"
#include "platform/TempFile.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the parser object lends every file parser: the parser-wide definitions and the resolved
// parser-wide include folders. Both answer 1, 0 for a null list.
class I_EnvInfoProvider {
public:
    virtual int GetDefines(I_CUStringList* list) = 0;
    virtual int GetIncludeFolders(I_CUStringList* list) = 0;

protected:
    ~I_EnvInfoProvider() = default;
};

class I_VParser {
public:
    virtual void Release() = 0;
    virtual void SetEnvInfoProvider(I_EnvInfoProvider* provider) = 0;
    virtual int SetText(const char* text) = 0;
    virtual int LoadFile(const char* path) = 0;
    virtual int SetIncludeFolders(I_CUStringList* folders) = 0;
    virtual int SetBaseFolder(const char* folder) = 0;
    virtual int SetDefines(I_CUStringList* defines) = 0;
    virtual int GetPreprocessedText(const char** out) = 0;
    virtual void Reset() = 0;
    virtual I_SymbolList* Parse() = 0;
    virtual const char* GetLastError() = 0;
    // True when the grammar rejected the text of the last parse (its list is partial).
    virtual bool ParseFailed() = 0;
    // The path the preprocessor gives as the text's name ("__FILE__"); LoadFile sets the path it reads.
    virtual void SetSourcePath(const char* path) = 0;

protected:
    ~I_VParser() = default;
};

class I_ParserFactory {
public:
    // A new file parser, or null when memory runs out.
    virtual I_VParser* CreateVParser() = 0;

protected:
    ~I_ParserFactory() = default;
};

// The grammar is compiled in: the factory has no tables to load and only makes file parsers.
class C_ParserFactory : public I_ParserFactory {
public:
    I_VParser* CreateVParser() override;
};

// The "vps" copies a file parser hands the preprocessor live in one folder a process, named
// kScratchFolderPrefix + the process id + "-" + a unique part, in the temporary folder: made for
// the first copy and removed with the last one. A host ended by a signal it leaves at its default
// action (SIGINT, SIGTERM, SIGHUP, SIGPIPE) takes the folder with it; what a host killed otherwise
// left is removed when a later one makes its folder.
inline constexpr char kScratchFolderPrefix[] = "hdrscan-";

// The preprocessing modes: 0 for the text a host reads (comments kept), 1 for parsing.
inline constexpr int kModeText = 0;
inline constexpr int kModeParse = 1;

class C_VParser : public I_VParser {
public:
    C_VParser() = default;
    C_VParser(const C_VParser&) = delete;
    C_VParser& operator=(const C_VParser&) = delete;
    virtual ~C_VParser();

    void Release() override;
    void SetEnvInfoProvider(I_EnvInfoProvider* provider) override { env_ = provider; }
    int SetText(const char* text) override;
    int LoadFile(const char* path) override;
    int SetIncludeFolders(I_CUStringList* folders) override;
    int SetBaseFolder(const char* folder) override;
    int SetDefines(I_CUStringList* defines) override;
    int GetPreprocessedText(const char** out) override;
    void Reset() override;
    I_SymbolList* Parse() override;
    const char* GetLastError() override { return lastError_.c_str(); }
    bool ParseFailed() override { return parseFailed_; }
    void SetSourcePath(const char* path) override;

    // The argument vector of the last preprocessor run (for tests), and how many runs there were.
    const std::vector<std::string>& LastArguments() const { return lastArguments_; }
    int PreprocessCount() const { return preprocessCount_; }
    // The temporary file's path ("" before the first run).
    std::string TempPath() const { return temp_ ? temp_->path() : std::string(); }

private:
    bool Preprocess(int mode);
    // The refusal for a source with a directive that the preprocessor reads as text inside a macro's
    // arguments, naming the directive, its line and the macro: looked for (in a run of its own, with
    // the preprocessor's warning about it on) only when a directive stands inside open parentheses.
    // False with the last error when the copy cannot be written.
    bool SwallowedDirective(const std::string& source, const std::string& named, std::string* refusal);
    // Writes the text to the temporary file; false with the last error when it cannot.
    bool WriteTempFile(const std::string& text);
    std::vector<std::string> Arguments(const char* modeOption) const;
    void FreeParse();

    C_IncludeFolders folders_;
    std::string lastError_;
    bool stale_ = true;
    std::string source_;
    std::string sourcePath_;
    // What reading the file found that a compiler warns of (NUL bytes), "" when nothing; given
    // with the text and the symbols.
    std::string readWarning_;
    std::string cached_;
    int cachedMode_ = -1;
    // The first error the preprocessor reported on the cached run, or why the text was refused
    // ("" when there was none).
    std::string cachedError_;
    // False when the text was refused before the preprocessor saw it, when the preprocessor did
    // not finish, or (for the text a host reads, which is cached filtered) when it stopped before
    // the end.
    bool cachedWhole_ = false;
    std::string output_;
    // The process's folder of copies, held while this parser's copy is in it.
    std::shared_ptr<platform::TempDirectory> folder_;
    std::optional<platform::TempFile> temp_;
    std::set<std::string> defines_;
    // The last parse: the text the lexer reads, the lexer, and the parser with its symbol list.
    std::unique_ptr<std::string> consumer_;
    std::unique_ptr<QxCPass2LexClass> lexer_;
    std::unique_ptr<QxCPass2YaccClass> parser_;
    I_EnvInfoProvider* env_ = nullptr;
    std::vector<std::string> lastArguments_;
    int preprocessCount_ = 0;
    bool parseFailed_ = false;
};
