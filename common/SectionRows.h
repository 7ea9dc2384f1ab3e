// Section rows (S_SectionRow, C_SectionWriter, C_SectionReader): one settings section of an INI
// file as a row table. A manager keeps one row per stored value, or per family of keys, and its
// load, save, copy and compare (and the values a new manager starts with) all walk that one table,
// so each key text is written once and a value cannot be saved but forgotten by the copy. The row
// flags below are the only ones. A manager that keeps more about a row (which stored value it
// holds, for a check of the table) derives its row type from S_SectionRow; the walks take it.
//
//   const S_SectionRow<C_Mgr, I_Mgr> kRows[] = {
//       ValueRow<C_Mgr, I_Mgr, &C_Mgr::m_rate, &I_Mgr::GetRate, &I_Mgr::SetRate>("Rate", 30),
//       {"Item%d", 0, 0, SaveItems, LoadItems, CopyItems, SameItems},     // a family of keys
//   };
#pragma once

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/CUIniFile.h"
#include "common/TextNumbers.h"

namespace section {

// A key made from a printf pattern of a row.
template <class... Args>
std::string Key(const char* pattern, Args... args) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// Writes the keys of one section through the INI object; each write reports whether it took.
class C_SectionWriter {
public:
    C_SectionWriter(I_CUIniFile* ini, const char* section) : m_ini(ini), m_section(section) {}
    I_CUIniFile* Ini() const { return m_ini; }
    bool Int(const std::string& key, int64_t value) { return Text(key, std::to_string(value)); }
    bool Double(const std::string& key, double value) {
        return m_ini->SetDouble(m_section, key.c_str(), value, 1) != 0;
    }
    bool Text(const std::string& key, const std::string& value) {
        return m_ini->SetString(m_section, key.c_str(), value.c_str(), 1, 0, 0) != 0;
    }

private:
    I_CUIniFile* m_ini;
    const char* m_section;
};

// Reads the keys of one section; a missing key gives the default.
//
// A reader made `asWritten` reads every integer key as the settings file writes it (WrittenInteger:
// decimal or 0x hexadecimal, nothing else) and checks the value against the range it is kept in
// before anything cuts it to a field. A text that is no integer, or a value outside the range, is
// refused: Refused lists each with its key and the text as written, and the key reads as its
// default. An empty value reads as a missing key. A plain reader reads integers as the INI object
// does (leading digits, the rest ignored) and leaves the cut to the caller.
class C_SectionReader {
public:
    C_SectionReader(I_CUIniFile* ini, const char* section, bool asWritten = false)
        : m_ini(ini), m_section(section), m_asWritten(asWritten) {}
    I_CUIniFile* Ini() const { return m_ini; }
    int Int(const std::string& key, int def) { return static_cast<int>(Integer(key, def, INT32_MIN, INT32_MAX)); }
    double Double(const std::string& key, double def) { return m_ini->GetDouble(m_section, key.c_str(), def); }
    std::string Text(const std::string& key) {
        const char* value = m_ini->GetString(m_section, key.c_str(), 0, 0);
        return value ? value : "";
    }
    // The key's text as the section holds it; null for a missing key.
    const char* Value(const std::string& key) { return m_ini->GetString(m_section, key.c_str(), 0, 0); }
    // A signed 64-bit integer.
    int64_t Int64(const std::string& key, int64_t def) { return Integer(key, def, INT64_MIN, INT64_MAX); }
    // An integer kept in [least, most] (a plain reader does not check the range).
    int64_t Integer(const std::string& key, int64_t def, int64_t least, int64_t most) {
        const char* value = Value(key);
        if (!m_asWritten) {
            if (least >= INT32_MIN && most <= INT32_MAX)
                return m_ini->GetInt(m_section, key.c_str(), static_cast<int>(def));
            return value ? LeadingInteger(value, INT64_MIN, INT64_MAX) : def;
        }
        const std::string_view text = Trimmed(value);
        if (text.empty()) return def;
        const std::optional<int64_t> number = WrittenInteger(text);
        if (!number) {
            Refuse(key + " = \"" + std::string(text) +
                   "\" is no integer (a decimal number, or 0x and hexadecimal digits)");
            return def;
        }
        if (*number < least || *number > most) {
            Refuse(key + " = " + std::string(text) + " is outside " + std::to_string(least) + " to " +
                   std::to_string(most));
            return def;
        }
        return *number;
    }
    // A real number kept in [least, most]. A reader made asWritten takes all of the text as one
    // number (LeadingReal) and refuses a text that is no number, a value that is not finite and
    // one outside the range, naming the key and the text (the key reads as def). A plain reader
    // reads as Double.
    double Real(const std::string& key, double def, double least, double most) {
        if (!m_asWritten) return Double(key, def);
        const std::string_view text = Trimmed(Value(key));
        if (text.empty()) return def;
        size_t used = 0;
        const double number = LeadingReal(text, &used);
        if (used != text.size()) {
            Refuse(key + " = \"" + std::string(text) + "\" is no number");
            return def;
        }
        if (!std::isfinite(number)) {
            Refuse(key + " = " + std::string(text) + " is no finite number");
            return def;
        }
        if (number < least || number > most) {
            Refuse(key + " = " + std::string(text) +
                   (most >= std::numeric_limits<double>::max()
                        ? " is below " + RealText(least)
                        : " is outside " + RealText(least) + " to " + RealText(most)));
            return def;
        }
        return number;
    }
    bool AsWritten() const { return m_asWritten; }
    // Notes a refused value; the refusals joined by "; " ("" when every value was taken).
    void Refuse(const std::string& text) {
        if (!m_refused.empty()) m_refused += "; ";
        m_refused += text;
    }
    const std::string& Refused() const { return m_refused; }
    // A text without its blanks around it ("" for null).
    static std::string_view Trimmed(const char* value) {
        std::string_view text = value ? value : "";
        const size_t first = text.find_first_not_of(" \t\r\n\v\f");
        if (first == std::string_view::npos) return {};
        return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") + 1 - first);
    }

private:
    static std::string RealText(double value) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;  // whatever the locale
        return std::string(text, end);
    }

    I_CUIniFile* m_ini;
    const char* m_section;
    bool m_asWritten;
    std::string m_refused;
};

// Row flags.
inline constexpr uint8_t kRowChecked = 1;     // a failed write ends the save (result 0)
inline constexpr uint8_t kRowNoCompare = 2;   // compare leaves the value out
inline constexpr uint8_t kRowKeepOnLoad = 4;  // a missing key keeps the current value
inline constexpr uint8_t kRowCaseless = 8;    // texts compare without regard to case
inline constexpr uint8_t kRowOptional = 16;   // copied and compared only when the caller asks for it
inline constexpr uint8_t kRowNoCopy = 32;     // copy keeps the target's value

// One value, or one family of keys, of the section: its key (or key pattern), its load default
// and what load, save, copy and compare do with it. Owner is the manager that saves and loads;
// copy and compare go through the interface Iface, so any two managers can take part (a row whose
// flags leave it out of copy or compare may have no function for it). `reset` gives a new manager
// the row's starting value (null: the owner's constructor sets it).
template <class Owner, class Iface>
struct S_SectionRow {
    using OwnerType = Owner;
    using IfaceType = Iface;
    const char* key;
    double loadDefault;
    uint8_t flags;
    bool (*save)(Owner& self, C_SectionWriter& w, const S_SectionRow& row);
    void (*load)(Owner& self, C_SectionReader& r, const S_SectionRow& row);
    void (*copy)(Iface& from, Iface& to);
    bool (*same)(Iface& a, Iface& b, const S_SectionRow& row);
    void (*reset)(Owner& self, const S_SectionRow& row) = nullptr;
    // The values an integer row takes, checked by a reader made asWritten; both 0: those of the
    // type the row keeps its value in.
    int64_t least = 0;
    int64_t most = 0;
};

// Saving and loading one stored value by its type: texts, doubles, or integers (64-bit ones in
// full, the others through the INI object's int).
template <class T>
bool SaveValue(C_SectionWriter& w, const std::string& key, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) return w.Text(key, value);
    else if constexpr (std::is_floating_point_v<T>) return w.Double(key, value);
    else return w.Int(key, static_cast<int64_t>(value));
}

// An integer is checked against [least, most] (both 0: the range of T) by a reader made asWritten.
template <class T>
T LoadValue(C_SectionReader& r, const std::string& key, const T& current, double loadDefault, bool keep,
            int64_t least = 0, int64_t most = 0) {
    if constexpr (std::is_same_v<T, std::string>) return r.Text(key);
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(r.Double(key, keep ? current : loadDefault));
    else {
        if (least == 0 && most == 0) {
            least = static_cast<int64_t>(std::numeric_limits<T>::min());
            most = static_cast<int64_t>(std::min<uint64_t>(std::numeric_limits<T>::max(), INT64_MAX));
        }
        const int64_t def = keep ? static_cast<int64_t>(current) : static_cast<int64_t>(loadDefault);
        if (r.AsWritten()) return static_cast<T>(r.Integer(key, def, least, most));
        if constexpr (sizeof(T) == 8) return static_cast<T>(r.Int64(key, def));
        else return static_cast<T>(r.Int(key, static_cast<int>(def)));
    }
}

template <class T>
bool SameValue(const T& a, const T& b, bool caseless) {
    if constexpr (std::is_same_v<T, const char*>) {
        const char* x = a ? a : "";
        const char* y = b ? b : "";
        return (caseless ? strcasecmp(x, y) : std::strcmp(x, y)) == 0;
    } else {
        return a == b;
    }
}

// The row of one plain value: the owner keeps it in Member; Get and Set are the interface's
// accessors, through which copy and compare read another manager (copy stores with Set).
// An integer row may name the values it takes (least, most); a flag takes 0 and 1.
template <class Owner, class Iface, auto Member, auto Get, auto Set>
constexpr S_SectionRow<Owner, Iface> ValueRow(const char* key, double loadDefault, uint8_t flags = 0, int64_t least = 0,
                                              int64_t most = 0) {
    using Row = S_SectionRow<Owner, Iface>;
    return Row{key,
               loadDefault,
               flags,
               [](Owner& self, C_SectionWriter& w, const Row& row) { return SaveValue(w, row.key, self.*Member); },
               [](Owner& self, C_SectionReader& r, const Row& row) {
                   self.*Member = LoadValue(r, row.key, self.*Member, row.loadDefault,
                                            (row.flags & kRowKeepOnLoad) != 0, row.least, row.most);
               },
               [](Iface& from, Iface& to) { (to.*Set)((from.*Get)()); },
               [](Iface& a, Iface& b, const Row& row) {
                   return SameValue((a.*Get)(), (b.*Get)(), (row.flags & kRowCaseless) != 0);
               },
               nullptr,
               least,
               most};
}

// The row of a family of keys whose functions are the static members of F: Save and Load, and
// Copy and Same where the family takes part in them (a family without one is flagged out of it).
template <class Owner, class Iface, class F>
constexpr S_SectionRow<Owner, Iface> FamilyRow(const char* key, uint8_t flags) {
    S_SectionRow<Owner, Iface> row{key, 0, flags, F::Save, F::Load, nullptr, nullptr};
    if constexpr (requires { &F::Copy; }) row.copy = F::Copy;
    else row.flags |= kRowNoCopy;
    if constexpr (requires { &F::Same; }) row.same = F::Same;
    else row.flags |= kRowNoCompare;
    return row;
}

// Walks a table: save until a checked row fails (false), load, copy and compare (false at the
// first difference), and the starting values. Rows flagged kRowOptional take part in copy and
// compare only when asked.
template <class Row, size_t N>
bool SaveRows(const Row (&rows)[N], typename Row::OwnerType& self, C_SectionWriter& w) {
    for (const auto& row : rows)
        if (!row.save(self, w, row) && (row.flags & kRowChecked)) return false;
    return true;
}
template <class Row, size_t N>
void LoadRows(const Row (&rows)[N], typename Row::OwnerType& self, C_SectionReader& r) {
    for (const auto& row : rows) row.load(self, r, row);
}
template <class Row, size_t N>
void CopyRows(const Row (&rows)[N], typename Row::IfaceType& from, typename Row::IfaceType& to, bool optional) {
    for (const auto& row : rows) {
        if (row.flags & kRowNoCopy) continue;
        if (optional || !(row.flags & kRowOptional)) row.copy(from, to);
    }
}
template <class Row, size_t N>
bool SameRows(const Row (&rows)[N], typename Row::IfaceType& a, typename Row::IfaceType& b, bool optional) {
    for (const auto& row : rows) {
        if (row.flags & kRowNoCompare) continue;
        if ((row.flags & kRowOptional) && !optional) continue;
        if (!row.same(a, b, row)) return false;
    }
    return true;
}
template <class Row, size_t N>
void ResetRows(const Row (&rows)[N], typename Row::OwnerType& self) {
    for (const auto& row : rows)
        if (row.reset) row.reset(self, row);
}

}  // namespace section
