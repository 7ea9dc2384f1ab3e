// C_EquParser and C_KQEquParser: the parser object a host gets from CreateInstance. It runs the
// equation grammar (EquLex.l, EquYacc.y) and receives its actions: the entry being built, the pool
// of distinct entries, and the stack of groups (lists of pooled entries) the expression leaves.
// C_KQEquParser adds the chip's table of four sample rates that rate suffixes index.
#pragma once

#include "AudioInfo.h"
#include "interfaces/EquParser.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class C_EquYacc;

// No group of a result grows beyond this many entries: a repetition or a join that would make one
// larger fails the parse like an invalid count.
inline constexpr size_t kMaxGroupEntries = 1u << 16;

class C_EquParser : public I_EquParser {
public:
    C_EquParser();
    C_EquParser(const C_EquParser&) = delete;
    C_EquParser& operator=(const C_EquParser&) = delete;
    ~C_EquParser() override;

    void Release() override { delete this; }
    bool Parse(const char* text) override;
    void SetDefaultLeftVolume(int value) override { SetDefault(&S_EquDefaults::leftVolume, value); }
    void SetDefaultRightVolume(int value) override { SetDefault(&S_EquDefaults::rightVolume, value); }
    void SetDefaultSampleRate(int value) override { SetDefault(&S_EquDefaults::sampleRate, value); }
    void SetDefaultMode(int value) override { SetDefault(&S_EquDefaults::mode, value); }
    void SetDefaultParamD(int value) override { SetDefault(&S_EquDefaults::paramD, value); }
    void SetDefaultParamA(int value) override { SetDefault(&S_EquDefaults::paramA, value); }
    void SetDefaultParamB(int value) override { SetDefault(&S_EquDefaults::paramB, value); }
    void SetDefaultParamC(int value) override { SetDefault(&S_EquDefaults::paramC, value); }
    int GetCount() override;
    I_AudioInfo* GetAudioInfo(unsigned index) override;
    I_Equation* CreateEquation() override;
    void Clear() override;
    bool Print() override;
    void SetChip(const char*) override {}
    void SetDefaultParamE(int value) override { SetDefault(&S_EquDefaults::paramE, value); }
    void SetChannelSpec(const char*) override {}

    // The grammar's actions. Each answers false after SetParseError, so the action stops the parse.
    bool TermAction(const std::string& text);
    void SetEntryFile(const std::string& text);
    bool CommitEntry();
    bool AddSilence(const std::string& value, const std::string& unit);
    bool RepeatGroup(const std::string& count);
    bool JoinGroups();
    void SetEntryChannel(const char* text);
    bool ApplyChannelSpec(const char* suffix);
    bool SetParseError();
    // The same, with why the action refused (the value and what it may be), for ParseStop.
    bool SetParseError(const std::string& reason);

    // Where the last Parse stopped when it answered false: "at column N (\"rest\")" or "at the end
    // of the equation", then ": " and the scanner's message when it refused a character, or why an
    // action refused a value; "" after a success.
    const std::string& ParseStop() const { return stop_; }
    // For tests: the pooled entries.
    size_t PoolSize() const { return pool_.size(); }

protected:
    // Rate and mode of a suffix on the entry being built; false (with the error flag) for a bad one.
    virtual bool ChannelSpec(const char*) { return true; }
    C_AudioInfo& Entry() { return entry_; }

private:
    void SetDefault(int S_EquDefaults::*field, int value);
    // The pooled entry equal to the entry, else a new pooled copy.
    C_AudioInfo* InternEntry(const C_AudioInfo& entry);

    std::vector<std::unique_ptr<C_AudioInfo>> pool_;
    // The pooled entries by their hash, so an entry is found without walking the pool.
    std::unordered_multimap<size_t, C_AudioInfo*> poolIndex_;
    std::deque<std::vector<C_AudioInfo*>> groups_;
    bool error_ = false;
    C_AudioInfo entry_;
    std::unique_ptr<C_EquYacc> yacc_;
    std::string stop_;
    // Why the first refusing action refused ("" when none said).
    std::string reason_;

    void NoteStop(const std::string& text, const char* message);
};

class C_KQEquParser : public C_EquParser {
public:
    void SetChip(const char* chip) override;
    void SetChannelSpec(const char* suffix) override { ApplyChannelSpec(suffix); }

    const std::string& ChipName() const { return chip_; }

protected:
    bool ChannelSpec(const char* suffix) override;

private:
    std::array<int, 4> rates_{-1, -1, -1, -1};
    std::string chip_;
};
