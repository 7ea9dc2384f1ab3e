// resforge: the console converter. An outside producer puts a JSON job document into the
// shared-memory block of a token and starts resforge with "--shm_tok=<token>"; resforge takes
// one "ResInfo" entry at a time under the token's lock, writes the shortened queue back, converts
// the entry, prints its "Result:" line and loops until the queue is empty.
//
// Exit codes: 0 when the queue is empty, the block is missing (or cannot be trusted) or the
// document does not parse, and after the usage text; 1 when the program cannot start or a run
// ends with an "Error:" line (a member of the wrong type, a queue that no longer fits its block);
// 255 when a taken resource file does not exist.
#pragma once

#include <string>
#include <vector>

class C_MergeROMLocator;
class C_ModuleStatInfoMgr;
struct S_RunSettings;

struct S_ResforgeArgs {
    bool showUsage = false;   // no argument at all
    bool rebuildAll = false;  // "-ba", any letter case
    std::string token;        // the last "--shm_tok=(.+)" argument
};

constexpr int kResforgeExitOk = 0;
constexpr int kResforgeExitFailed = 1;
constexpr int kResforgeExitMissingResource = 255;

// Examines the arguments (without the program name) in order.
S_ResforgeArgs ParseResforgeArgs(const std::vector<std::string>& args);

// Prints the usage text with printf.
void PrintResforgeUsage();

// The first pass of a run: stores the document's settings into the run's manager (the pin map,
// the silence values of "SynLib" in sub-interface 7) and its conversion context.
void ApplyRunSettings(const S_RunSettings& settings, C_ModuleStatInfoMgr& moduleInfo, C_MergeROMLocator& context,
                      bool rebuildAll);

// Runs the job loop for the token; answers the exit code.
int RunResforge(const S_ResforgeArgs& args);
