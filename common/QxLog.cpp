/*
 * Locates each program's QxLog.ini, builds timestamped level-tagged lines and routes them to a log
 * file, standard error, or both. C_QxLogger::Emit filters by level, then builds the whole line in
 * the shared line_ buffer under a timed lock and passes it to the virtual Write. C_QxMultiLogger
 * takes its level from the ini, keeps file and console children chosen by "Type", and calls their
 * Write directly, so only its own level filters. The process-wide logger is made on first use and
 * can be swapped under a separate mutex.
 */
#include "QxLog.h"

#include <cstdio>
#include <ctime>

#include "CUDllFile.h"
#include "CUString.h"
#include "platform/ProfileFile.h"

namespace {

const char* const kLevelNames[] = {"FETAL", "ERROR", "WARNING", "INFO", "DEBUG", "TRACE"};

// The library's module names the program whose settings apply; the program itself until it is set.
std::string LibraryModulePath() {
    return platform::ModuleFileName(g_CULibModule ? g_CULibModule : platform::ProgramModule());
}

}  // namespace

// Backslashes become slashes first, so Windows-style paths split too: "C:\bin\conv.exe" gives
// folder "C:/bin/", name "conv" and ini "C:/bin/QxLog.ini"; a bare "conv" gives folder "./".
S_QxLogPlace S_QxLogPlace::ForProgram(const std::string& programPath) {
    std::string path = programPath.empty() ? LibraryModulePath() : programPath;
    for (char& c : path)
        if (c == '\\') c = '/';
    S_QxLogPlace place;
    size_t slash = path.rfind('/');
    place.programFolder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind('.');
    // A leading dot is not an extension, so ".conv" stays ".conv".
    place.programName = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    place.iniPath = place.programFolder + "QxLog.ini";
    return place;
}

C_QxLogger::C_QxLogger(const std::string& programPath) : place_(S_QxLogPlace::ForProgram(programPath)) {}

// Returns 0 and leaves level_ at its starting 1 when the file, its loading or the "Level" key is
// missing.
int C_QxLogger::LoadSettings() {
    if (!FileExists(place_.iniPath)) return 0;
    C_ProfileFile ini;
    if (!ini.Load(place_.iniPath)) return 0;
    const char* section = place_.programName.c_str();
    if (!ini.HasKey(section, "Level")) return 0;
    level_ = ini.GetInt(section, "Level", level_);
    return 1;
}

void C_QxLogger::Write(const char*) {}

std::string C_QxLogger::LinePrefix(int level) {
    std::string out = "[";
    char stamp[128];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the local time or its formatting fails, the brackets stay empty: "[] ".
    if (localtime_r(&now, &local) && std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local) > 0) out += stamp;
    out += "] ";
    // Levels 0 to 5 print their name; any other prints its number, as "Lv7: ".
    if (level >= 0 && level <= 5) out += StringFormat("%s: ", kLevelNames[level]);
    else out += StringFormat("Lv%d: ", level);
    return out;
}

void C_QxLogger::Emit(int level, const char* format, va_list args, const char* source, int line) {
    if (level > level_) return;
    // line_ is shared by every thread, so the line is built only while the lock is held; after
    // kLockWait without it, the line is dropped.
    std::unique_lock<std::timed_mutex> lock(mutex_, kLockWait);
    if (!lock.owns_lock()) return;
    line_ = LinePrefix(level);
    line_ += StringFormatV(format, args);
    if (source) line_ += StringFormat("(%s:%d)\n", source, line);
    else line_ += "\n";
    Write(line_.c_str());
}

void C_QxLogger::Log(const char* format, int level, ...) {
    va_list args;
    va_start(args, level);
    Emit(level, format, args, nullptr, 0);
    va_end(args);
}

void C_QxLogger::LogAt(const char* format, int level, const char* source, int line, ...) {
    va_list args;
    va_start(args, line);
    // A null source becomes "" so LogAt still appends "(:line)"; only Log passes null and gets a
    // bare newline.
    Emit(level, format, args, source ? source : "", line);
    va_end(args);
}

C_QxFileLogger::C_QxFileLogger(const std::string& programPath) : C_QxLogger(programPath) {
    // The base constructor loads no settings, so this one loads the file settings itself.
    C_QxFileLogger::LoadSettings();
}

int C_QxFileLogger::LoadSettings() {
    ready_ = false;
    // Without a "Level" there is no logging, and so no log file to empty or write.
    if (!C_QxLogger::LoadSettings()) return 0;
    C_ProfileFile ini;
    ini.Load(place_.iniPath);
    std::string file = ini.GetString(place_.programName.c_str(), "File", "");
    for (char& c : file)
        if (c == '\\') c = '/';
    // No "File" gives programName + ".log"; a leading '/' is used as is, anything else is relative
    // to the program folder.
    if (file.empty()) filePath_ = place_.programFolder + place_.programName + ".log";
    else if (file[0] == '/') filePath_ = file;
    else filePath_ = place_.programFolder + file;
    // Opening with "w" empties the file; ready_ is set only when it also closed without error.
    FILE* f = std::fopen(filePath_.c_str(), "w");
    if (f) {
        ready_ = std::fclose(f) == 0;
    }
    return ready_ ? 1 : 0;
}

void C_QxFileLogger::Write(const char* line) {
    if (!ready_ || !line) return;
    // Reopened per line in append mode, so nothing stays open between lines.
    FILE* f = std::fopen(filePath_.c_str(), "a");
    if (!f) return;
    std::fputs(line, f);
    std::fclose(f);
}

C_QxConsoleLogger::C_QxConsoleLogger(const std::string& programPath) : C_QxLogger(programPath) {
    C_QxConsoleLogger::LoadSettings();
}

int C_QxConsoleLogger::LoadSettings() {
    open_ = C_QxLogger::LoadSettings() != 0;
    return open_ ? 1 : 0;
}

void C_QxConsoleLogger::Write(const char* line) {
    if (!open_ || !line) return;
    std::fputs(line, stderr);
    std::fflush(stderr);
}

C_QxMultiLogger::C_QxMultiLogger(const std::string& programPath) : C_QxLogger(programPath) {
    // Without "Level" or "Type" no child is made and Write outputs nothing.
    if (!C_QxLogger::LoadSettings()) return;
    C_ProfileFile ini;
    ini.Load(place_.iniPath);
    const char* section = place_.programName.c_str();
    if (!ini.HasKey(section, "Type")) return;
    int type = ini.GetInt(section, "Type", 0);
    // The file child is made here, so the log file is emptied now.
    if (type & 1) file_ = std::make_unique<C_QxFileLogger>(programPath);
    if (type & 2) console_ = std::make_unique<C_QxConsoleLogger>(programPath);
}

C_QxMultiLogger::~C_QxMultiLogger() = default;

void C_QxMultiLogger::Write(const char* line) {
    if (file_) file_->Write(line);
    if (console_) console_->Write(line);
}

namespace {
std::mutex g_loggerMutex;
std::shared_ptr<I_QxLog> g_logger;
}  // namespace

std::shared_ptr<I_QxLog> GetGlobalLogger() {
    std::lock_guard<std::mutex> guard(g_loggerMutex);
    // Made lazily under the lock with the library module's settings; returning a shared_ptr keeps
    // the logger alive for a caller even after SetGlobalLogger replaces it.
    if (!g_logger) g_logger = std::make_shared<C_QxMultiLogger>();
    return g_logger;
}

void SetGlobalLogger(std::shared_ptr<I_QxLog> logger) {
    std::lock_guard<std::mutex> guard(g_loggerMutex);
    g_logger = std::move(logger);
}
