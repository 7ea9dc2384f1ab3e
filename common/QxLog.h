// The diagnostic logger. A program switches it on by placing "QxLog.ini" beside itself:
//
//   [conv]            ; the program file's name without folder and extension
//   Level=3           ; highest level written (0 FETAL ... 5 TRACE); without it nothing is logged
//   Type=1            ; bit 0: log file, bit 1: console (standard error); without it nothing is logged
//   File=logs/run.log ; default: the program's name + ".log" in its folder; relative to that folder
//
// Lines look like "[2026/12/14 13:45:00] ERROR: text(ColorMapGen:12)\n". The log file is emptied
// when its logger is made, so each run starts a fresh file.
//
//   GetGlobalLogger()->LogAt("bad colour %d", 1, "ColorMapGen", __LINE__, index);
#pragma once

#include <chrono>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>

class I_QxLog {
public:
    // printf-style text at a level; dropped when the level is above the logger's highest level.
    virtual void Log(const char* format, int level, ...) __attribute__((format(printf, 2, 4))) = 0;
    // As Log, with the source file name and line appended as "(%s:%d)".
    virtual void LogAt(const char* format, int level, const char* source, int line, ...)
        __attribute__((format(printf, 2, 6))) = 0;
    // Outputs one finished line.
    virtual void Write(const char* line) = 0;
    // Reads the settings; 1 when they allow logging.
    virtual int LoadSettings() = 0;
    virtual ~I_QxLog() = default;
};

// The settings location of one program: its "QxLog.ini", section and default log file.
struct S_QxLogPlace {
    std::string programFolder;  // with a trailing "/"
    std::string programName;    // file name without folder and extension
    std::string iniPath;        // programFolder + "QxLog.ini"

    // From a program's full path; an empty path means the library's module (g_CULibModule).
    static S_QxLogPlace ForProgram(const std::string& programPath = {});
};

// Builds lines and serialises them; its own Write outputs nothing.
class C_QxLogger : public I_QxLog {
public:
    explicit C_QxLogger(const std::string& programPath = {});

    void Log(const char* format, int level, ...) override __attribute__((format(printf, 2, 4)));
    void LogAt(const char* format, int level, const char* source, int line, ...) override
        __attribute__((format(printf, 2, 6)));
    void Write(const char* line) override;
    int LoadSettings() override;

    int GetLevel() const { return level_; }
    // How long a line waits for another thread's line before it is dropped.
    static constexpr std::chrono::milliseconds kLockWait{500};

    // "[%Y/%m/%d %H:%M:%S] LEVEL: " for the current local time.
    static std::string LinePrefix(int level);

protected:
    void Emit(int level, const char* format, va_list args, const char* source, int line);

    S_QxLogPlace place_;
    int level_ = 1;
    std::string line_;
    std::timed_mutex mutex_;
};

// Appends every line to the log file (opened and closed per line).
class C_QxFileLogger : public C_QxLogger {
public:
    explicit C_QxFileLogger(const std::string& programPath = {});
    void Write(const char* line) override;
    int LoadSettings() override;
    const std::string& GetFilePath() const { return filePath_; }
    bool IsReady() const { return ready_; }

private:
    std::string filePath_;
    bool ready_ = false;
};

// Prints every line on standard error (the console of a console program; standard output
// carries the converter's own lines and stays untouched).
class C_QxConsoleLogger : public C_QxLogger {
public:
    explicit C_QxConsoleLogger(const std::string& programPath = {});
    void Write(const char* line) override;
    int LoadSettings() override;
    bool IsOpen() const { return open_; }

private:
    bool open_ = false;
};

// The process logger: a file child and a console child as "Type" asks, each fed every line.
class C_QxMultiLogger : public C_QxLogger {
public:
    explicit C_QxMultiLogger(const std::string& programPath = {});
    ~C_QxMultiLogger() override;
    void Write(const char* line) override;
    C_QxFileLogger* GetFileLogger() const { return file_.get(); }
    C_QxConsoleLogger* GetConsoleLogger() const { return console_.get(); }

private:
    std::unique_ptr<C_QxConsoleLogger> console_;
    std::unique_ptr<C_QxFileLogger> file_;
};

// The process-wide logger, made with the settings of the library's module on the first call.
std::shared_ptr<I_QxLog> GetGlobalLogger();
// Replaces the process-wide logger (null: the next GetGlobalLogger makes a fresh one).
void SetGlobalLogger(std::shared_ptr<I_QxLog> logger);
