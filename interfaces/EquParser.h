// The sound-equation parser (soundexpr.so) as its hosts see it: a one-line equation of sound files
// and silences turned into an ordered list of entries. Virtual slot orders are part of these
// interfaces: keep them (the destructors stand where the order puts them).
//
//   auto create = reinterpret_cast<CreateInstanceFn>(dlsym(lib, "CreateInstance"));
//   I_EquParser* parser = create();
//   parser->SetChip("W318");
//   if (parser->Parse("intro + [500msec] + 3*(a_21 + b)"))
//       for (unsigned i = 0; i < unsigned(parser->GetCount()); ++i)
//           use(parser->GetAudioInfo(i)->GetName(), parser->GetAudioInfo(i)->GetSampleRate());
//   parser->Release();
#pragma once

// One entry of an equation: a sound file or a silence.
class I_AudioInfo {
public:
    // Deletes the entry.
    virtual void Release() = 0;
    virtual bool IsSilence() = 0;
    // The file name as written in the equation, or "Silence".
    virtual const char* GetName() = 0;
    virtual int GetRepeat() = 0;
    virtual const char* GetChannel() = 0;
    virtual int GetLeftVolume() = 0;   // -1 for a silence
    virtual int GetRightVolume() = 0;  // -1 for a silence
    virtual int GetSampleRate() = 0;
    // Milliseconds; 0 for a file.
    virtual int GetSilenceLength() = 0;
    virtual int GetParamA() = 0;
    virtual int GetParamB() = 0;
    virtual int GetParamC() = 0;
    virtual int GetParamD() = 0;
    virtual int GetMode() = 0;
    virtual int IsLengthInMs() = 0;
    // A new entry with equal fields; null when memory runs out.
    virtual I_AudioInfo* Clone() = 0;
    // Prints the entry's row of the parser's table to standard output.
    virtual bool Print() = 0;
    virtual int GetParamE() = 0;
    virtual ~I_AudioInfo() = default;
};

// An ordered list of entries owned by the equation (clones of what it was given).
class I_Equation {
public:
    // Deletes the equation and every entry in it.
    virtual void Release() = 0;
    virtual unsigned GetCount() = 0;
    // The entry at an index, or null.
    virtual I_AudioInfo* GetAt(unsigned index) = 0;
    // Deletes every entry.
    virtual void Clear() = 0;
    // Appends a clone of the entry; false when it cannot be had.
    virtual bool Add(I_AudioInfo* entry) = 0;
    virtual ~I_Equation() = default;
};

class I_EquParser {
public:
    // Deletes the parser with everything it owns.
    virtual void Release() = 0;
    // Parses an equation; false on any error (entries made before it stay readable).
    virtual bool Parse(const char* text) = 0;
    // The defaults of every parser object in the process; each setter also resets the entry being
    // built to the defaults.
    virtual void SetDefaultLeftVolume(int value) = 0;
    virtual void SetDefaultRightVolume(int value) = 0;
    virtual void SetDefaultSampleRate(int value) = 0;
    virtual void SetDefaultMode(int value) = 0;
    virtual void SetDefaultParamD(int value) = 0;
    virtual void SetDefaultParamA(int value) = 0;
    virtual void SetDefaultParamB(int value) = 0;
    virtual void SetDefaultParamC(int value) = 0;
    // Entries of the result.
    virtual int GetCount() = 0;
    // The entry at an index (the parser's own, valid until Clear, Parse or Release), or null.
    virtual I_AudioInfo* GetAudioInfo(unsigned index) = 0;
    // A new equation with clones of the result's entries; null when one cannot be had.
    virtual I_Equation* CreateEquation() = 0;
    // Forgets the result.
    virtual void Clear() = 0;
    // Prints the result as a table to standard output.
    virtual bool Print() = 0;
    // Chooses the sample-rate table of a chip by its first four characters ("W318", "W373", ...).
    virtual void SetChip(const char* chip) = 0;
    virtual void SetDefaultParamE(int value) = 0;
    virtual ~I_EquParser() = default;
    // Applies a rate and mode suffix ("_21", "_x1", ...) to the entry being built.
    virtual void SetChannelSpec(const char* suffix) = 0;
};

// The export of soundexpr.so: a new parser, or null when memory runs out.
extern "C" {
typedef I_EquParser* (*CreateInstanceFn)();
}

// The second export of soundexpr.so: where and why a parser's last Parse stopped, as
// "at column N (\"rest of the equation\")" or "at the end of the equation", then ": " and the
// scanner's message for a character it refused; "" after a success. Valid until that parser's
// next Parse.
using GetEquationParseStopFn = const char* (*)(I_EquParser* parser);
