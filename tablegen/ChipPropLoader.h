// C_ChipPropLoader (chip properties): finds a chip's item in the chip description file
// "ChipProperty.cfg" of a folder, through the outside chip-information component Chipdex
// (GetServiceInstance kind 9) when it is there, else by reading the file itself, and keeps what
// it read: items by (file, chip name), files by path. One loader serves the whole process.
//
//   I_ItemProperty* chip = C_ChipPropLoader::Instance().GetChipItemProperty("KX2300");
//   if (chip->GetBool("IsSupportMIDI")) ...                  // never null; owned by the loader
#pragma once

#include <map>
#include <memory>
#include <string>

#include "common/CUDllFile.h"
#include "common/CUIniFile.h"
#include "common/ItemProperty.h"

class C_ChipPropLoader {
public:
    // The process's loader, made on first use; it frees its Chipdex module when it goes.
    static C_ChipPropLoader& Instance();

    C_ChipPropLoader() = default;
    ~C_ChipPropLoader();
    C_ChipPropLoader(const C_ChipPropLoader&) = delete;
    C_ChipPropLoader& operator=(const C_ChipPropLoader&) = delete;

    // The chip's item from the file beside this module (GetModuleFolder).
    I_ItemProperty* GetChipItemProperty(const char* chipName, std::string* failure = nullptr);
    // The chip's item from "ChipProperty.cfg" in the folder; a change of folder frees the loaded
    // Chipdex. Never null: an item that exists nowhere is an empty one (after a message, shown
    // once; with failure, its text at every call for that item, "" for an item that was read).
    I_ItemProperty* GetChipItemProperty(const char* chipName, const char* folder, std::string* failure = nullptr);
    // Whether the file (canonical path) has been read.
    bool IsCfgLoaded(const char* path) const;
    // The item from the file itself, read once and kept; failures show "Fail to load ini from
    // %s", "Cannot find file %s to load chip item info[%s]" or "Fail to load chip item [%s] from
    // file %s" and give an empty item, kept like a found one. Never null.
    I_ItemProperty* LoadChipItemFromCfg(const char* path, const char* item, std::string* failure = nullptr);

    // The configuration file of the current folder.
    const std::string& GetConfigPath() const { return m_configPath; }

private:
    using ServiceFn = int (*)(int kind, const char* cfgPath, const char* name, void** service);

    void FreeChipdex();

    ModuleHandle m_chipdex = nullptr;
    ServiceFn m_service = nullptr;
    std::map<std::string, std::unique_ptr<C_ItemProperty>> m_items;  // "<path><item>"
    std::map<std::string, std::string> m_failures;                   // "<path><item>": its message
    std::map<std::string, std::unique_ptr<C_CUIniFile>> m_files;     // canonical path
    std::string m_folder;
    std::string m_configPath;
};
