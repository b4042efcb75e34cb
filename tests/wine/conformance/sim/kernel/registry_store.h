// The simulated machine's registry store, as the registry table names it, for its build
// against a real Win32. The read-backs (KeyExists, GetValue) read the system's registry
// through the Reg* calls. A real registry has no registry.reg: loading or saving that file
// fails the test that does it (those tests are left out of the Wine run).
#pragma once

#include "win32/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::registry {

struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Opens a key named "ROOT\\path", ROOT long (HKEY_LOCAL_MACHINE) or short (HKLM).
inline HKEY OpenPath(std::string_view keyPath) {
    struct Root {
        std::string_view longName, shortName;
        HKEY key;
    };
    const Root roots[] = {{"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
                          {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
                          {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
                          {"HKEY_USERS", "HKU", HKEY_USERS}};
    const std::size_t slash = keyPath.find('\\');
    const std::string_view rootName = keyPath.substr(0, slash);
    const std::string sub =
        slash == std::string_view::npos ? std::string() : std::string(keyPath.substr(slash + 1));
    for (const Root& r : roots) {
        if (rootName != r.longName && rootName != r.shortName)
            continue;
        HKEY h = nullptr;
        return RegOpenKeyExA(r.key, sub.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS ? h : nullptr;
    }
    return nullptr;
}

inline bool KeyExists(std::string_view keyPath) {
    HKEY h = OpenPath(keyPath);
    if (h)
        RegCloseKey(h);
    return h != nullptr;
}

inline std::optional<Value> GetValue(std::string_view keyPath, std::string_view valueName) {
    HKEY h = OpenPath(keyPath);
    if (!h)
        return std::nullopt;
    const std::string name(valueName);
    Value v;
    DWORD size = 0;
    std::optional<Value> result;
    if (RegQueryValueExA(h, name.c_str(), nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.data.resize(size);
        if (RegQueryValueExA(h, name.c_str(), nullptr, &v.type, v.data.data(), &size) ==
            ERROR_SUCCESS) {
            v.data.resize(size);
            result = v;
        }
    }
    RegCloseKey(h);
    return result;
}

// The names of a key's subkeys in the order the system enumerates them.
inline std::vector<std::string> SubkeyNames(std::string_view keyPath) {
    std::vector<std::string> names;
    HKEY h = OpenPath(keyPath);
    if (!h)
        return names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(h, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(h);
    return names;
}

// The text of a REG_SZ value, up to its first zero.
inline std::string SzString(const std::vector<BYTE>& data) {
    std::string s(data.begin(), data.end());
    return s.substr(0, s.find('\0'));
}

struct KeyPath {};

struct Key {
    void SetValue(const std::string&, DWORD, const std::vector<BYTE>&) {}
};

struct Store {
    Key* Find(const KeyPath&) { return &key; }
    Key key;
};

inline Store LoadMachine(const std::filesystem::path&) {
    ADD_FAILURE() << "registry.reg belongs to the simulated machine";
    return {};
}

inline bool SaveMachine(const std::filesystem::path&, const Store&) {
    ADD_FAILURE() << "registry.reg belongs to the simulated machine";
    return false;
}

inline std::optional<KeyPath> ParseKeyPath(const std::string&) {
    return KeyPath{};
}

inline std::vector<BYTE> DwordData(DWORD) {
    return {};
}

} // namespace sim::registry
