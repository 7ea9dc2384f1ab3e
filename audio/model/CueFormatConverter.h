// C_CueFormatConverter rewrites cue labels written by other tools into our event form "(main,sub)"
// with the user's regular-expression rules from "CueFormatRegex.ini" beside the program. Without
// that file no label is rewritten.
//
//   [Regex]
//   ExpList = {[Marker], [Pair]}
//   [Marker]
//   Regex = Marker (\d+)
//   Repl  = ($1,0)
//   [Pair]
//   Regex = (\d+)-(\d+)
//   Repl  = ($1,$2)
//
//   std::vector<std::string> out;
//   if (C_CueFormatConverter::GetInstance()->Convert("3-4 and 5-6", out)) ...   // "(3,4)", "(5,6)"
//
// Expressions use the ECMAScript grammar, case-sensitive; replacements use its "$&", "$1", "$`",
// "$'", "$$" codes. The rule that matched last is tried first next time, so a run of labels in one
// style keeps being rewritten by the same rule.
#pragma once

#include <regex>
#include <string>
#include <vector>

// A rule item without an expression: reported like an expression that does not compile.
class C_CueRuleError : public std::regex_error {
public:
    explicit C_CueRuleError(std::string message)
        : std::regex_error(std::regex_constants::error_collate), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class C_CueFormatConverter {
public:
    static constexpr const char* kFileName = "CueFormatRegex.ini";

    // The process's instance over the rule file in the program's folder, made on first use. A
    // rule that does not compile throws std::regex_error from the call that makes it.
    static C_CueFormatConverter* GetInstance();

    // Rules read from the given file; no rules when it does not exist. Throws std::regex_error
    // for a rule item without "Regex" or with an expression that does not compile.
    explicit C_CueFormatConverter(const std::string& path);

    // Appends one string per non-overlapping match of the first rule that matches the label
    // (the last successful rule first); 1 when some rule matched, 0 otherwise.
    int Convert(const char* label, std::vector<std::string>& out);

    size_t GetRuleCount() const { return rules_.size(); }

private:
    struct S_Rule {
        std::regex expression;
        std::string replacement;
    };

    // Appends the rule's rewrites of the label; false when it does not match.
    static bool Apply(const S_Rule& rule, const std::string& label, std::vector<std::string>& out);

    std::vector<S_Rule> rules_;
    int cursor_ = -1;  // the rule that produced strings last time
};
