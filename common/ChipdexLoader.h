// The chip-information service of the outside "Chipdex" component, and the loader that finds it.
//
// Chipdex.so lies beside the program and reads "Chipdex.cfg" from the same folder. It exports,
// by name, either
//   int GetServiceInstance(int kind, const char* cfgPath, const char* name, void** service)
//     (kind 8: the chip service for cfgPath, name unused and null; the component keeps the object;
//      kind 9: an I_ItemProperty of the section `name` of the file cfgPath, kept by the component
//      until it unloads; 0 when the file cannot be read or has no such section)
// or
//   int CreateServiceInstance(int kind, void** service)
//     (kind 1: a new chip service, which the caller configures with LoadConfig and Releases),
// both non-zero on success. The loader keeps the component loaded, one folder at a time, so every
// later request is answered from its cache.
//
//   C_ChipdexLoader loader;
//   if (I_ChipdexService* chips = loader.GetInstance())
//       if (I_ChipdexChip* chip = chips->FindChip("KX2300")) ...
#pragma once

#include <cstdint>
#include <string>

#include "platform/MessageTarget.h"

// The pin groups of one chip (an 8-bit pin range on a named port).
class I_ChipdexPinInfo {
public:
    // Groups of an item: 21 transmit pins, 22 receive pins, 23 wake-up pins.
    virtual int GetGroupCount(int item) = 0;
    // Group `index` of the item; 1 and the port name (valid while the service lives) and the
    // first and last pin, or 0 for an unknown item or index.
    virtual int GetGroup(int item, int index, const char** port, uint8_t* firstPin, uint8_t* lastPin) = 0;

protected:
    ~I_ChipdexPinInfo() = default;
};

// The pin-group items of a pin description.
enum : int { CHIPDEX_ITEM_TX_PINS = 21, CHIPDEX_ITEM_RX_PINS = 22, CHIPDEX_ITEM_WAKEUP_PINS = 23 };
// The description kinds a chip answers.
enum : int { CHIPDEX_DESC_PINS = 4 };

class I_ChipdexChip {
public:
    virtual const char* GetName() = 0;
    // The chip's description of a kind (CHIPDEX_DESC_PINS); null when it has none.
    virtual I_ChipdexPinInfo* GetPinInfo(int kind) = 0;

protected:
    ~I_ChipdexChip() = default;
};

// The service object. Slot 1 releases an object made by CreateServiceInstance; slot 2 makes it
// read its configuration. Chips stay valid while the service lives.
class I_ChipdexService {
public:
    virtual int GetVersion() = 0;
    virtual void Release() = 0;
    virtual int LoadConfig(const char* cfgPath) = 0;
    // The chip of that name (exact comparison), or null.
    virtual I_ChipdexChip* FindChip(const char* chipName) = 0;

protected:
    ~I_ChipdexService() = default;
};

// Service kinds asked of the component.
enum : int { CHIPDEX_KIND_GET_SERVICE = 8, CHIPDEX_KIND_CREATE_SERVICE = 1, CHIPDEX_KIND_ITEM_PROPERTY = 9 };

// Finds and loads Chipdex from a folder and hands out its service object. The loaded component
// and its service are shared by all loaders of the process and stay until another folder is
// asked for; destroying a loader releases nothing.
class C_ChipdexLoader {
public:
    C_ChipdexLoader() = default;
    virtual ~C_ChipdexLoader() = default;

    // The service object; on the first call LoadFromFolder of the program's folder runs first.
    // Null when the component cannot give one.
    I_ChipdexService* GetInstance();
    // LoadFromFolder with the program's folder (GetModuleFolder).
    int Load(platform::WindowHandle owner);
    // 1 when a service object of the folder's Chipdex is available, 0 otherwise (failures to load
    // the component or find its export are shown under the caption "Chipdex Loader").
    int LoadFromFolder(platform::WindowHandle owner, const char* folder);

    // Drops the shared cache as a folder change would (the service released, the module freed).
    static void ReleaseCache();

private:
    I_ChipdexService* service_ = nullptr;
};
