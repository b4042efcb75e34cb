// What the tests read back of the machine: a service's registration, the message boxes
// shown.
#pragma once

#include "sim/kernel/journal.h"
#include "win32/win32.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace aspi_test {

// A value of the service's key as text (a number in decimal); none when the key or the
// value is missing.
inline std::optional<std::string> ServiceValue(const std::string& name, const char* value) {
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\" + name;
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return std::nullopt;
    char data[512] = {};
    DWORD dwType = 0, cb = sizeof data - 1;
    const LONG lResult =
        RegQueryValueExA(hKey, value, NULL, &dwType, reinterpret_cast<BYTE*>(data), &cb);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS)
        return std::nullopt;
    DWORD dwData = 0;
    std::memcpy(&dwData, data, sizeof dwData);
    return dwType == REG_DWORD ? std::to_string(dwData) : std::string(data);
}

// The message boxes shown so far, from the journal: caption, text, style and answer.
inline std::vector<std::vector<std::string>> MessageBoxes() {
    std::vector<std::vector<std::string>> boxes;
    for (const sim::JournalEntry& e : sim::ReadJournal())
        if (e.kind == "msgbox")
            boxes.push_back(e.fields);
    return boxes;
}

} // namespace aspi_test
