// C_QxCParser: the parser object a host gets from CreateParser. It keeps the parser-wide base
// folder, include folders and definitions, and one file parser per registered source path, and
// lends the parser-wide settings to every file parser (I_EnvInfoProvider).
#pragma once

#include "IncludeFolders.h"
#include "VParser.h"
#include "interfaces/QxParser.h"

#include <map>
#include <set>
#include <string>

class C_QxCParser : public I_QxParser, public I_EnvInfoProvider {
public:
    explicit C_QxCParser(I_ParserFactory* factory) : factory_(factory) {}
    C_QxCParser(const C_QxCParser&) = delete;
    C_QxCParser& operator=(const C_QxCParser&) = delete;
    virtual ~C_QxCParser();

    void Release() override;
    int SetBaseFolder(const char* folder) override;
    int SetIncludeFolders(I_CUStringList* folders) override;
    int SetDefines(I_CUStringList* defines) override;
    int AddFileText(const char* path, const char* text) override;
    int AddFile(const char* path, const char* sourcePath) override;
    int AddFile(const char* path) override;
    int SetFileIncludeFolders(const char* path, I_CUStringList* folders) override;
    int SetFileDefines(const char* path, I_CUStringList* defines) override;
    int GetPreprocessedText(const char* path, const char** out) override;
    I_SymbolList* Parse(const char* path) override;
    int GetFileList(I_CUStringList* list) override;
    const char* GetLastError() override { return lastError_.c_str(); }

    int GetDefines(I_CUStringList* list) override;
    int GetIncludeFolders(I_CUStringList* list) override;

    // The file parser registered under exactly this path, or null (for tests).
    I_VParser* FileParser(const std::string& path) const;

protected:
    // Makes a file parser on the parser-wide settings; null when it cannot.
    virtual I_VParser* CreateFileParser();
    // Registers a file parser under a path (the map owns it from then on).
    virtual void Register(const std::string& path, I_VParser* parser);

private:
    // The registered parser of a path, else the path resolved and added; null with the last error.
    I_VParser* FindFileParser(const char* path);

    I_ParserFactory* factory_;
    C_IncludeFolders folders_;
    std::set<std::string> defines_;
    std::map<std::string, I_VParser*> files_;
    std::string lastError_;
};
