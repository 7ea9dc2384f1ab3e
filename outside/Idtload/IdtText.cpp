/*
 * Parses the text of a .idt file line by line into an IdtDocument. The document is built from a
 * MIDDLE_C statement, INS<n>: and DRUM<n>: headers that open blocks, and DEFADSR, DEFVBTO, DEFROOT
 * and DEFDRUM statements that fill the block opened last. Parser keeps the current block as a
 * pointer into the document's vectors, and ParseIdtText reserves them up front so that this
 * pointer stays valid. Each problem becomes an IdtMessage with its line; errors fail the whole
 * parse and warnings do not, and parsing goes on past both so one pass reports everything.
 */
#include "IdtText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace idtload {

namespace {

// Allowed block numbers: INS 0 to 127, DRUM 35 to 81; ParseIdtText sizes its reservations from
// these bounds.
constexpr int32_t kInstrumentMin = 0, kInstrumentMax = 127, kDrumMin = 35, kDrumMax = 81;
// The MIDDLE_C octave range, the same range NoteIndex accepts for note names.
constexpr int32_t kMiddleCMin = -1, kMiddleCMax = 9;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// '\n' is not blank because lines are split at it; '\r' is blank, so CRLF line ends trim away.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The line without its comment: ";" outside a quoted name starts one.
std::string WithoutComment(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // Each quote toggles the state, so in DEFROOT "a;b" <...> ; x the first ';' stays in the
        // name and the second starts the comment.
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ';' && !quoted) return line.substr(0, i);
    }
    return line;
}

bool ParseInt(const std::string& text, int32_t* value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    // The whole text must be one number: from_chars takes '-' but no '+' or blanks, so "12" and
    // "-1" pass while "+3", "3x" and "" fail, and values out of range fail through ec.
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseReal(const std::string& text, double* value) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars refuses a '+' sign, so it is skipped here; "+" alone then leaves an empty range
    // and fails.
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, *value);
    // isfinite rejects the infinity and NaN spellings that from_chars accepts.
    return ec == std::errc() && ptr == end && begin != end && std::isfinite(*value);
}

// The keyword at the start of a statement and the rest after blanks.
void SplitKeyword(const std::string& statement, std::string* keyword, std::string* rest) {
    size_t i = 0;
    // The keyword ends at a blank or at the first '<', '"' or '='. So "DEFADSR<A=1>" gives
    // "defadsr" and "<A=1>", and "MIDDLE_C=C3" gives "middle_c" and "=C3".
    while (i < statement.size() && !IsBlank(statement[i]) && statement[i] != '<' && statement[i] != '"' &&
           statement[i] != '=') {
        ++i;
    }
    *keyword = Lower(statement.substr(0, i));
    *rest = Trim(statement.substr(i));
}

class Parser {
public:
    Parser(IdtDocument* doc, std::vector<IdtMessage>* messages) : doc_(doc), messages_(messages) {}

    void Line(int32_t number, const std::string& raw) {
        line_ = number;
        // The comment is removed before trimming, so a line holding only a comment or blanks is
        // skipped.
        const std::string statement = Trim(WithoutComment(raw));
        if (statement.empty()) return;
        std::string keyword, rest;
        SplitKeyword(statement, &keyword, &rest);
        if (keyword == "middle_c") return MiddleC(rest);
        // Headers are matched on the whole statement, since "INS 5:" would split into the keyword
        // "ins".
        if (Header(statement)) return;
        if (keyword == "defadsr") return Adsr(rest);
        if (keyword == "defvbto") return Vibrato(rest);
        if (keyword == "defroot") return Root(rest);
        if (keyword == "defdrum") return DrumSample(rest);
        // Anything else is an error, including a header without a valid number such as "INSx:".
        Error("Unknown statement \"" + statement + "\".");
    }

    bool Ok() const { return ok_; }

private:
    // Errors are type 3 and make Ok false; warnings are type 2 and leave it.
    void Error(const std::string& text) {
        messages_->push_back({3, line_, text});
        ok_ = false;
    }
    void Warning(const std::string& text) { messages_->push_back({2, line_, text}); }

    void MiddleC(const std::string& rest) {
        int32_t octave = 0;
        // rest holds the '=' because SplitKeyword stops there. "= C3" gives value "C3" and octave
        // 3, while "C" alone, "D3" or "MIDDLE_C C3" are refused.
        if (rest.size() < 2 || rest[0] != '=') return Error("MIDDLE_C needs \"= C<octave>\".");
        const std::string value = Trim(rest.substr(1));
        if (value.size() < 2 || std::tolower(static_cast<unsigned char>(value[0])) != 'c' ||
            !ParseInt(value.substr(1), &octave) || octave < kMiddleCMin || octave > kMiddleCMax) {
            return Error("MIDDLE_C \"" + value + "\" is no C of octave -1 to 9.");
        }
        // Only the last accepted MIDDLE_C is kept. Notes are stored as absolute indexes and
        // shifted only when the reader reports them, so where the statement stands in the file
        // does not matter.
        doc_->middleCOctave = octave;
    }

    // "INS<n>:" or "DRUM<n>:"; false when the statement is none.
    bool Header(const std::string& statement) {
        const std::string lower = Lower(statement);
        bool drum = false;
        size_t at = 0;
        // rfind at position 0 is a prefix test, with "drum" tried first; "DRUM 40:" gives at 4 and
        // number "40".
        if (lower.rfind("drum", 0) == 0) {
            drum = true;
            at = 4;
        } else if (lower.rfind("ins", 0) == 0) {
            at = 3;
        } else {
            return false;
        }
        if (lower.empty() || lower.back() != ':') return false;
        // The number lies between the prefix and the final colon, with blanks allowed around it.
        const std::string number = Trim(statement.substr(at, statement.size() - 1 - at));
        int32_t index = 0;
        // Without a valid number the statement is no header, and the current block stays open.
        if (!ParseInt(number, &index)) return false;
        const int32_t min = drum ? kDrumMin : kInstrumentMin, max = drum ? kDrumMax : kInstrumentMax;
        auto& blocks = drum ? doc_->drums : doc_->instruments;
        // The previous block closes here, whatever happens to this header.
        block_ = nullptr;
        blockIsDrum_ = drum;
        refusedBlock_ = true;  // until the block is taken below
        // An index out of range or given twice still counts as a header. The error is reported
        // once, and Owner drops the block's statements without further records.
        if (index < min || index > max) {
            Error(std::string(drum ? "DRUM" : "INS") + " index " + std::to_string(index) + " is outside " +
                  std::to_string(min) + " to " + std::to_string(max) + ".");
            return true;
        }
        for (const IdtBlock& block : blocks) {
            if (block.index == index) {
                Error(std::string(drum ? "DRUM" : "INS") + std::to_string(index) + " is defined twice.");
                return true;
            }
        }
        IdtBlock block;
        block.index = index;
        block.line = line_;
        blocks.push_back(block);
        // This stays valid because every index is range-checked and unique, so the count never
        // exceeds the reserved room and push_back never reallocates.
        block_ = &blocks.back();
        refusedBlock_ = false;
        return true;
    }

    // The items of "<name=value, ...>" with the names allowed; false (reported) when malformed.
    bool Items(const std::string& text, const std::vector<const char*>& names, std::vector<std::string>* values) {
        // Items not given stay empty strings, and callers treat an empty string as not given.
        values->assign(names.size(), std::string());
        if (text.size() < 2 || text.front() != '<' || text.back() != '>') {
            Error("Items must stand between \"<\" and \">\".");
            return false;
        }
        const std::string inner = text.substr(1, text.size() - 2);
        // "<>" or "< >" holds no items and succeeds.
        if (Trim(inner).empty()) return true;
        std::vector<bool> seen(names.size(), false);
        size_t start = 0;
        // The <= lets the text after a final comma be read as an item, so "<A=1,>" fails for an
        // item without '='. After the last item, start becomes size + 1 and the loop ends.
        while (start <= inner.size()) {
            size_t comma = inner.find(',', start);
            if (comma == std::string::npos) comma = inner.size();
            const std::string item = inner.substr(start, comma - start);
            start = comma + 1;
            const size_t eq = item.find('=');
            if (eq == std::string::npos) {
                Error("Item \"" + Trim(item) + "\" has no \"=\".");
                return false;
            }
            // Names match regardless of case, so "a=1" fills A.
            const std::string name = Lower(Trim(item.substr(0, eq)));
            const std::string value = Trim(item.substr(eq + 1));
            size_t k = 0;
            while (k < names.size() && Lower(names[k]) != name) ++k;
            if (k == names.size()) {
                Error("Unknown item \"" + Trim(item.substr(0, eq)) + "\".");
                return false;
            }
            if (seen[k]) {
                Error(std::string("Item \"") + names[k] + "\" is given twice.");
                return false;
            }
            if (value.empty()) {
                Error(std::string("Item \"") + names[k] + "\" has no value.");
                return false;
            }
            seen[k] = true;
            (*values)[k] = value;
        }
        return true;
    }

    // Each item not given becomes 0, so "<A=1>" gives 1, 0, 0, 0; out needs one slot per name. The
    // loop stops at the first bad number, with the earlier slots already written.
    bool Reals(const std::vector<const char*>& names, const std::vector<std::string>& values, float* out) {
        for (size_t k = 0; k < names.size(); ++k) {
            double value = 0;
            if (!values[k].empty() && !ParseReal(values[k], &value)) {
                Error(std::string("Item \"") + names[k] + "\" is no number: \"" + values[k] + "\".");
                return false;
            }
            out[k] = static_cast<float>(value);
        }
        return true;
    }

    // The block a statement belongs to; null (reported) when it is outside one or in the wrong kind.
    IdtBlock* Owner(const char* keyword, bool drumOnly, bool instrumentOnly) {
        if (block_ == nullptr) {
            // The statements of a refused header's block were refused with it, in its one record.
            if (refusedBlock_) return nullptr;
            Error(std::string(keyword) + " stands outside an INS or DRUM block.");
            return nullptr;
        }
        // DEFVBTO and DEFROOT belong only in INS blocks and DEFDRUM only in DRUM blocks; DEFADSR
        // belongs in both.
        if ((drumOnly && !blockIsDrum_) || (instrumentOnly && blockIsDrum_)) {
            Error(std::string(keyword) + (drumOnly ? " belongs in a DRUM block." : " belongs in an INS block."));
            return nullptr;
        }
        return block_;
    }

    void Adsr(const std::string& rest) {
        IdtBlock* block = Owner("DEFADSR", false, false);
        static const std::vector<const char*> kNames = {"A", "D", "S", "R"};
        std::vector<std::string> values;
        // Owner is asked first, so the items of a statement in a refused block are neither checked
        // nor reported.
        if (block == nullptr || !Items(rest, kNames, &values)) return;
        if (Reals(kNames, values, block->envelope.data())) block->hasEnvelope = true;
    }

    void Vibrato(const std::string& rest) {
        IdtBlock* block = Owner("DEFVBTO", false, true);
        static const std::vector<const char*> kNames = {"Delay", "Depth", "Rate"};
        std::vector<std::string> values;
        if (block == nullptr || !Items(rest, kNames, &values)) return;
        if (Reals(kNames, values, block->vibrato.data())) block->hasVibrato = true;
    }

    // The quoted name and the items after it.
    bool NameAndItems(const std::string& rest, std::string* name, std::string* items) {
        if (rest.empty() || rest[0] != '"') {
            Error("The sample name must be quoted.");
            return false;
        }
        // The name ends at the next quote, so a name cannot contain a quote.
        const size_t close = rest.find('"', 1);
        if (close == std::string::npos) {
            Error("The sample name has no closing quote.");
            return false;
        }
        *name = rest.substr(1, close - 1);
        // A name of blanks only counts as empty; otherwise its leading and trailing blanks stay in
        // the title.
        if (Trim(*name).empty()) {
            Error("The sample name is empty.");
            return false;
        }
        *items = Trim(rest.substr(close + 1));
        return true;
    }

    bool Note(const char* item, const std::string& value, int32_t* note) {
        // An empty item leaves *note at the sample's default value.
        if (value.empty()) return true;
        *note = NoteIndex(value);
        if (*note < 0) {
            Error(std::string("Item \"") + item + "\" is no note name: \"" + value + "\".");
            return false;
        }
        return true;
    }

    // The sample of a DEFROOT or DEFDRUM line with its item texts; false (reported) when malformed.
    bool SampleLine(const char* keyword, bool drum, const std::vector<const char*>& names, const std::string& rest,
                    IdtSample* sample, std::vector<std::string>* values, IdtBlock** block) {
        std::string itemText;
        *block = Owner(keyword, drum, !drum);
        if (*block == nullptr || !NameAndItems(rest, &sample->title, &itemText) || !Items(itemText, names, values)) {
            return false;
        }
        // The line is recorded only on success; the reader reports it as ReaderTag.
        sample->line = line_;
        return true;
    }

    void Root(const std::string& rest) {
        static const std::vector<const char*> kNames = {"UNOTE", "CENT", "LPITCH", "HPITCH"};
        IdtSample sample;
        std::vector<std::string> values;
        IdtBlock* block = nullptr;
        if (!SampleLine("DEFROOT", false, kNames, rest, &sample, &values, &block)) return;
        // values follows kNames: 0 UNOTE, 1 CENT, 2 LPITCH, 3 HPITCH. The first bad note stops the
        // line, and the sample is not added.
        if (!Note("UNOTE", values[0], &sample.key) || !Note("LPITCH", values[2], &sample.lowPitch) ||
            !Note("HPITCH", values[3], &sample.highPitch)) {
            return;
        }
        if (!values[1].empty() && !ParseReal(values[1], &sample.cent)) {
            return Error("Item \"CENT\" is no number: \"" + values[1] + "\".");
        }
        // A sample is added only when its whole line has parsed.
        block->samples.push_back(sample);
    }

    void DrumSample(const std::string& rest) {
        static const std::vector<const char*> kNames = {"SR"};
        IdtSample sample;
        std::vector<std::string> values;
        IdtBlock* block = nullptr;
        if (!SampleLine("DEFDRUM", true, kNames, rest, &sample, &values, &block)) return;
        // SR must be a whole number, so "22050.0" fails.
        if (!values[0].empty() && !ParseInt(values[0], &sample.sampleRate)) {
            return Error("Item \"SR\" is no whole number: \"" + values[0] + "\".");
        }
        // This is only a warning: later samples are still stored, though DrumObject reads the
        // first alone.
        if (!block->samples.empty()) Warning("Only the first DEFDRUM of a drum is read.");
        block->samples.push_back(sample);
    }

    IdtDocument* doc_;
    std::vector<IdtMessage>* messages_;
    // Points into doc_->instruments or doc_->drums; null before the first header and after a
    // refused one.
    IdtBlock* block_ = nullptr;
    bool blockIsDrum_ = false;
    bool refusedBlock_ = false;  // the statements since the last header belong to a refused block
    // The number of the line being parsed, used in messages and stored as the block and sample
    // line.
    int32_t line_ = 0;
    bool ok_ = true;
};

}  // namespace

int32_t NoteIndex(const std::string& name) {
    static const char* const kSemitones[12] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};
    const std::string lower = Lower(name);
    // Names are tried from b downward so that "c#" is tried before "c"; otherwise "c#4" would
    // match "c" and fail on "#4". Examples: "C#4" gives (4 + 1) * 12 + 1 = 61, "c-1" gives 0 and
    // "b9" gives 131.
    for (int32_t semitone = 11; semitone >= 0; --semitone) {
        const size_t length = std::strlen(kSemitones[semitone]);
        if (lower.compare(0, length, kSemitones[semitone]) != 0) continue;
        int32_t octave = 0;
        // A matched letter with a bad octave fails at once without trying shorter names, so flats
        // and "e#4" give -1.
        if (!ParseInt(lower.substr(length), &octave) || octave < -1 || octave > 9) return -1;
        return (octave + 1) * 12 + semitone;
    }
    return -1;
}

bool ParseIdtText(std::string_view text, IdtDocument* doc, std::vector<IdtMessage>* messages) {
    // Blocks are kept by address while they fill: reserve every index there can be.
    doc->instruments.reserve(kInstrumentMax - kInstrumentMin + 1);
    // That is 127 - 0 + 1 = 128 instrument slots and 81 - 35 + 1 = 47 drum slots.
    doc->drums.reserve(kDrumMax - kDrumMin + 1);
    Parser parser(doc, messages);
    int32_t number = 0;
    size_t start = 0;
    // Lines are numbered from 1. A final newline adds no empty line, and an empty line in the
    // middle is passed in and skipped.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        parser.Line(++number, std::string(text.substr(start, end - start)));
        start = end + 1;
    }
    // A list grown by doubling may hold twice its samples' room; the reader keeps it for its life.
    for (auto* blocks : {&doc->instruments, &doc->drums})
        for (IdtBlock& block : *blocks) block.samples.shrink_to_fit();
    // False once any error was reported; the document may then hold partial blocks, which
    // ReaderObject::Open discards.
    return parser.Ok();
}

}  // namespace idtload
