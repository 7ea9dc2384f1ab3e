// An in-memory INI file that also records the order in which keys are written, and can be told
// to fail from the n-th write on (the section order is not observable through the INI object).
#pragma once

#include <string>
#include <vector>

#include "common/CUIniFile.h"

class C_RecordingIni : public C_CUIniFile {
public:
    std::vector<std::string> written;  // keys in write order
    int failFrom = -1;                 // index of the first write that fails; -1 never

    int SetString(const char* section, const char* key, const char* value, int create, int storeRelative,
                  int reserved) override {
        return Record(key,
                      [&] { return C_CUIniFile::SetString(section, key, value, create, storeRelative, reserved); });
    }
    int SetInt(const char* section, const char* key, int value, int create) override {
        return Record(key, [&] { return C_CUIniFile::SetInt(section, key, value, create); });
    }
    int SetDouble(const char* section, const char* key, double value, int create) override {
        return Record(key, [&] { return C_CUIniFile::SetDouble(section, key, value, create); });
    }

    std::string Value(const char* key) {
        const char* v = GetString("VexilonPinMapInfo", key, 0, 0);
        return v ? v : "<missing>";
    }

private:
    template <typename F>
    int Record(const char* key, F write) {
        if (m_inside) return write();
        if (failFrom >= 0 && static_cast<int>(written.size()) >= failFrom) return 0;
        written.emplace_back(key);
        m_inside = true;
        int result = write();
        m_inside = false;
        return result;
    }
    bool m_inside = false;
};
