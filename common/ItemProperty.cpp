/*
 * Answers typed questions about one INI section through m_ini, caching each answer per key so
 * returned pointers last as long as the item. Bases named by "ISA" are resolved once, on first
 * need, into items owned in m_made. GetString searches the item's own section, then the bases
 * depth first, skipping items already visited. The list, bool, int and item getters build on
 * GetString, with ListOf splitting "{...}" values.
 */
#include "ItemProperty.h"

#include "TextFunctions.h"

namespace {

std::string UpperName(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string TrimWhite(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Tokens separated by commas, blanks or tabs.
std::vector<std::string> Tokens(const std::string& text) {
    // Runs of separators give no empty token: "[A],, [B]" gives "[A]" and "[B]".
    std::vector<std::string> out;
    std::string token;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!token.empty()) out.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty()) out.push_back(token);
    return out;
}

// "[Name]" gives Name; anything else is not a reference.
bool ReferenceName(const std::string& token, std::string& name) {
    if (token.size() < 2 || token.front() != '[' || token.back() != ']') return false;
    name = token.substr(1, token.size() - 2);
    return true;
}

// The inside of a "{...}" value, or false.
bool BraceInside(const char* value, std::string& inside) {
    if (!value) return false;
    std::string v = value;
    // "{}" gives an empty inside. Nothing is trimmed, so a text with a blank before '{' or after
    // '}' is not a list.
    if (v.size() < 2 || v.front() != '{' || v.back() != '}') return false;
    inside = v.substr(1, v.size() - 2);
    return true;
}

}  // namespace

// The empty item has no file, so every question gets no answer and Exists is false.
C_ItemProperty::C_ItemProperty() = default;

C_ItemProperty::C_ItemProperty(const char* path, const char* name)
    : m_name(name ? name : ""), m_ownIni(std::make_unique<C_CUIniFile>(path)) {
    m_ownIni->Open();
    m_ini = m_ownIni.get();
}

C_ItemProperty::C_ItemProperty(I_CUIniFile* ini, const char* name) : m_name(name ? name : ""), m_ini(ini) {}

C_ItemProperty::~C_ItemProperty() = default;

// Valid only for items made with new, such as those Clone returns. The items in m_made and m_empty
// are freed with it through their unique_ptr owners.
void C_ItemProperty::Release() { delete this; }

I_ItemProperty* C_ItemProperty::Clone() {
    // A clone starts with empty caches. An item that read its own file has the file read again
    // from its name.
    if (m_ownIni) return new C_ItemProperty(m_ownIni->GetFileName(), m_name.c_str());
    if (!m_ini) return new C_ItemProperty();
    return new C_ItemProperty(m_ini, m_name.c_str());
}

bool C_ItemProperty::Exists() { return m_ini && m_ini->FindSection(m_name.c_str()) >= 0; }

const char* C_ItemProperty::GetName() { return m_name.c_str(); }

void C_ItemProperty::ResolveBases() {
    if (m_basesResolved || !m_ini) return;
    // Marked before reading, so an item without "ISA" is not asked again. "ISA = [A], [B]" gives
    // bases A and B in that order, and tokens without brackets are skipped.
    m_basesResolved = true;
    const char* isa = m_ini->GetString(m_name.c_str(), "ISA", INI_PATH_NONE, 0);
    if (!isa) return;
    std::string bases = isa;  // the file's result buffer changes with the next question
    for (const std::string& token : Tokens(bases)) {
        std::string name;
        if (ReferenceName(token, name)) m_bases.push_back(ItemNamed(name));
    }
}

C_ItemProperty* C_ItemProperty::ItemNamed(const std::string& name) {
    // One object per exact name, so a base and a reference of the same name share caches, while
    // "[base]" and "[Base]" make two objects.
    auto it = m_made.find(name);
    if (it != m_made.end()) return it->second.get();
    auto item = std::unique_ptr<C_ItemProperty>(new C_ItemProperty(m_ini, name.c_str()));
    C_ItemProperty* raw = item.get();
    m_made.emplace(name, std::move(item));
    return raw;
}

C_ItemProperty* C_ItemProperty::EmptyItem() {
    if (!m_empty) m_empty.reset(new C_ItemProperty());
    return m_empty.get();
}

const char* C_ItemProperty::FindString(const std::string& key, Visited& visited) {
    if (!m_ini) return nullptr;
    // Sections compare without case, so "[base]" reaches the same item as "[Base]".
    if (!visited.insert(UpperName(m_name)).second) return nullptr;
    ResolveBases();
    // Only the item's own values are cached here. An inherited text is cached in the base that
    // holds it, and a missing key is asked of the file again each time.
    auto cached = m_texts.find(key);
    if (cached != m_texts.end()) return cached->second.c_str();
    if (const char* own = m_ini->GetString(m_name.c_str(), key.c_str(), INI_PATH_NONE, 0))
        return m_texts.emplace(key, own).first->second.c_str();
    for (C_ItemProperty* base : m_bases)
        if (const char* inherited = base->FindString(key, visited)) return inherited;
    return nullptr;
}

const char* C_ItemProperty::GetString(const char* key) {
    // Each question gets a fresh visited set, so one question's loop check does not hide items
    // from the next.
    Visited visited;
    return FindString(key ? key : "", visited);
}

bool C_ItemProperty::FindIsA(const char* name, Visited& visited) {
    // Checked before visited, so an item matches its own name even when reached again. The empty
    // item has no file, so it matches only the empty name.
    if (m_name == name) return true;
    if (!m_ini || !visited.insert(UpperName(m_name)).second) return false;
    ResolveBases();
    for (C_ItemProperty* base : m_bases)
        if (base->FindIsA(name, visited)) return true;
    return false;
}

bool C_ItemProperty::IsA(const char* name) {
    Visited visited;
    return FindIsA(name ? name : "", visited);
}

const std::vector<std::string>& C_ItemProperty::ListOf(const std::string& key) {
    auto cached = m_lists.find(key);
    if (cached != m_lists.end()) return cached->second;
    std::vector<std::string> elements;
    std::string inside;
    if (BraceInside(GetString(key.c_str()), inside)) {
        // Splits on commas only and trims each piece: "{ a, ,b,}" has the inside " a, ,b," and
        // gives "a", "" and "b", with the last empty piece dropped.
        size_t pos = 0;
        for (;;) {
            size_t comma = inside.find(',', pos);
            std::string piece = inside.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            // An empty piece is skipped; a piece of blanks only stays as an empty element.
            if (!piece.empty()) elements.push_back(TrimWhite(piece));
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
    }
    return m_lists.emplace(key, std::move(elements)).first->second;
}

const char* const* C_ItemProperty::GetStringList(const char* key, int* count) {
    std::string k = key ? key : "";
    auto it = m_listPointers.find(k);
    if (it == m_listPointers.end()) {
        std::vector<const char*> pointers;
        // The pointers point into the strings cached by ListOf. Those stay put, since map nodes
        // never move and that vector is not changed again.
        for (const std::string& s : ListOf(k)) pointers.push_back(s.c_str());
        it = m_listPointers.emplace(k, std::move(pointers)).first;
    }
    if (count) *count = static_cast<int>(it->second.size());
    return it->second.empty() ? nullptr : it->second.data();
}

bool C_ItemProperty::TextIsTrue(const char* text) {
    // "yes" and "00" are true, while "False" and "FALSE" are false.
    if (!text || !*text) return false;
    return std::string(text) != "0" && UpperName(text) != "FALSE";
}

const bool* C_ItemProperty::GetBoolList(const char* key, int* count) {
    std::string k = key ? key : "";
    auto it = m_boolLists.find(k);
    if (it == m_boolLists.end()) {
        const std::vector<std::string>& elements = ListOf(k);
        // At least one bool is allocated, so an empty list still stores an array. The count is
        // kept in m_boolCounts because the array carries no size.
        std::unique_ptr<bool[]> values(new bool[elements.size() ? elements.size() : 1]);
        for (size_t i = 0; i < elements.size(); ++i) values[i] = TextIsTrue(elements[i].c_str());
        m_boolCounts[k] = static_cast<int>(elements.size());
        it = m_boolLists.emplace(k, std::move(values)).first;
    }
    int n = m_boolCounts[k];
    if (count) *count = n;
    return n ? it->second.get() : nullptr;
}

bool C_ItemProperty::GetBool(const char* key) { return TextIsTrue(GetString(key)); }

bool C_ItemProperty::GetBoolEx(const char* key, int* found) {
    const char* text = GetString(key);
    if (found) *found = text && *text ? 1 : 0;
    return TextIsTrue(text);
}

const int* C_ItemProperty::GetIntList(const char* key, int* count) {
    std::string k = key ? key : "";
    auto it = m_intLists.find(k);
    if (it == m_intLists.end()) {
        std::vector<int> values;
        for (const std::string& s : ListOf(k)) {
            int value = 0;
            // Elements that ParseNumber rejects are dropped, so positions may not match those of
            // GetStringList.
            if (ParseNumber(s.c_str(), value)) values.push_back(value);
        }
        it = m_intLists.emplace(k, std::move(values)).first;
    }
    if (count) *count = static_cast<int>(it->second.size());
    return it->second.empty() ? nullptr : it->second.data();
}

int C_ItemProperty::GetIntEx(const char* key, int* ok) {
    const char* text = GetString(key);
    if (!text || !*text) {
        if (ok) *ok = 0;
        // -1 means only a missing or empty value. A failed parse returns whatever ParseNumber left
        // in value, with ok 0.
        return -1;
    }
    int value = 0;
    bool parsed = ParseNumber(text, value);
    if (ok) *ok = parsed ? 1 : 0;
    return value;
}

int C_ItemProperty::GetInt(const char* key) { return GetIntEx(key, nullptr); }

I_ItemProperty* C_ItemProperty::GetItem(const char* key) {
    std::string k = key ? key : "";
    auto cached = m_items.find(k);
    if (cached != m_items.end()) return cached->second;
    const char* value = GetString(k.c_str());
    std::string name;
    I_ItemProperty* item =
        value && ReferenceName(value, name) && m_ini ? static_cast<I_ItemProperty*>(ItemNamed(name)) : EmptyItem();
    // The empty-item answer is cached too. Either way, the returned item belongs to this one, not
    // the caller.
    m_items[k] = item;
    return item;
}

I_ItemProperty* const* C_ItemProperty::GetItemList(const char* key, int* count) {
    std::string k = key ? key : "";
    auto it = m_itemLists.find(k);
    if (it == m_itemLists.end()) {
        std::vector<I_ItemProperty*> items;
        std::string inside;
        if (m_ini && BraceInside(GetString(k.c_str()), inside)) {
            // Tokens split on blanks as well as commas, so "{[A] [B]}" also gives two items, and a
            // name with a blank inside cannot be reached here.
            for (const std::string& token : Tokens(inside)) {
                std::string name;
                if (ReferenceName(token, name)) items.push_back(ItemNamed(name));
            }
        }
        it = m_itemLists.emplace(k, std::move(items)).first;
    }
    if (count) *count = static_cast<int>(it->second.size());
    return it->second.empty() ? nullptr : it->second.data();
}
