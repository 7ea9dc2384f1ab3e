// C_ItemProperty: one section of an INI-style description file seen as an "item" with typed,
// read-only properties. The key "ISA" names base items searched for properties the item does not
// define; "{a, b, c}" values are lists; "[Name]" values refer to other items of the same file.
//
//   [Base]                       [Chip]
//   Rate = 0x10                  ISA = [Base]
//                                Flags = {0, false, TRUE, yes}
//                                Ref = [Base]
//
//   C_ItemProperty chip("/tools/ChipProperty.cfg", "Chip");
//   int rate = chip.GetInt("Rate");                      // 16, from Base
//   int n; const bool* flags = chip.GetBoolList("Flags", &n);
//   I_ItemProperty* base = chip.GetItem("Ref");
//   chip.IsA("Base");                                    // true
//
// Every answer is cached per key; returned texts, arrays and items stay valid as long as the item
// that returned them. An "ISA" chain that comes back to an item it already passed ends there, so
// a looping chain finds only what the items before the loop define.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CUIniFile.h"

class I_ItemProperty {
public:
    // Destroys the item and every item it made.
    virtual void Release() = 0;
    // A new item of the same name: on a freshly read file when this item read its own file,
    // else on the same shared file. The caller releases it.
    virtual I_ItemProperty* Clone() = 0;
    // True when the file has a section of the item's name.
    virtual bool Exists() = 0;
    virtual const char* GetName() = 0;
    // True when the name is the item's own (exact comparison) or a base item's, all the way up.
    virtual bool IsA(const char* name) = 0;
    // The texts of a "{...}" list value; null and count 0 for another or an empty value.
    virtual const char* const* GetStringList(const char* key, int* count) = 0;
    // The value text (the item's own, else the first base item's), or null.
    virtual const char* GetString(const char* key) = 0;
    virtual const bool* GetBoolList(const char* key, int* count) = 0;
    // False for a missing or empty value, "0" or "false" (any case); true otherwise.
    virtual bool GetBool(const char* key) = 0;
    // The list elements that are numbers (decimal, "0x"/"h" hexadecimal, "b" binary), in order.
    virtual const int* GetIntList(const char* key, int* count) = 0;
    // -1 for a missing or empty value; otherwise the number (for a text that is not a number,
    // what the number parser left behind).
    virtual int GetInt(const char* key) = 0;
    // The items named by a "{[A], [B]}" value (other tokens skipped).
    virtual I_ItemProperty* const* GetItemList(const char* key, int* count) = 0;
    // The item named by a "[Name]" value; the empty item for any other value.
    virtual I_ItemProperty* GetItem(const char* key) = 0;
    // As GetBool; found 0 when the value is missing or empty.
    virtual bool GetBoolEx(const char* key, int* found) = 0;
    // As GetInt; ok 0 for a missing or empty value, else whether the value is a number.
    virtual int GetIntEx(const char* key, int* ok) = 0;

protected:
    virtual ~I_ItemProperty() = default;
};

class C_ItemProperty : public I_ItemProperty {
public:
    // An item on its own INI file, read now; a file that cannot be read gives an item that does
    // not exist and finds nothing.
    C_ItemProperty(const char* path, const char* name);
    // An item on a file owned by the caller, which must outlive the item.
    C_ItemProperty(I_CUIniFile* ini, const char* name);
    ~C_ItemProperty() override;
    C_ItemProperty(const C_ItemProperty&) = delete;
    C_ItemProperty& operator=(const C_ItemProperty&) = delete;

    void Release() override;
    I_ItemProperty* Clone() override;
    bool Exists() override;
    const char* GetName() override;
    bool IsA(const char* name) override;
    const char* const* GetStringList(const char* key, int* count) override;
    const char* GetString(const char* key) override;
    const bool* GetBoolList(const char* key, int* count) override;
    bool GetBool(const char* key) override;
    const int* GetIntList(const char* key, int* count) override;
    int GetInt(const char* key) override;
    I_ItemProperty* const* GetItemList(const char* key, int* count) override;
    I_ItemProperty* GetItem(const char* key) override;
    bool GetBoolEx(const char* key, int* found) override;
    int GetIntEx(const char* key, int* ok) override;

private:
    C_ItemProperty();  // the empty item
    using Visited = std::set<std::string>;

    void ResolveBases();
    const char* FindString(const std::string& key, Visited& visited);
    bool FindIsA(const char* name, Visited& visited);
    // The item of that name made by this one (as a base or a reference), made now when new.
    C_ItemProperty* ItemNamed(const std::string& name);
    C_ItemProperty* EmptyItem();
    const std::vector<std::string>& ListOf(const std::string& key);
    static bool TextIsTrue(const char* text);

    std::string m_name;
    std::unique_ptr<C_CUIniFile> m_ownIni;
    I_CUIniFile* m_ini = nullptr;
    bool m_basesResolved = false;
    std::vector<C_ItemProperty*> m_bases;
    std::map<std::string, std::unique_ptr<C_ItemProperty>> m_made;
    std::unique_ptr<C_ItemProperty> m_empty;

    std::map<std::string, std::string> m_texts;
    std::map<std::string, std::vector<std::string>> m_lists;
    std::map<std::string, std::vector<const char*>> m_listPointers;
    std::map<std::string, std::unique_ptr<bool[]>> m_boolLists;
    std::map<std::string, int> m_boolCounts;
    std::map<std::string, std::vector<int>> m_intLists;
    std::map<std::string, std::vector<I_ItemProperty*>> m_itemLists;
    std::map<std::string, I_ItemProperty*> m_items;
};
