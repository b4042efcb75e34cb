// `ntsim show DIR registry` and `ntsim show DIR services`: the attached machine's
// registry and driver services, as a person wants to read them. The readers and the
// formatting of values are shared with `ntsim diff`.
#pragma once

#include "win32/win32.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ntsim {

// One value of a key, as RegEnumValueA gives it.
struct Entry {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// The names of a key's subkeys, in the registry's order.
std::vector<std::string> Subkeys(HKEY key);
// The values of a key, in the order they were set.
std::vector<Entry> Values(HKEY key);

// "REG_SZ", "REG_DWORD", ...; "type N" for others.
std::string TypeName(DWORD type);
// A value's data as a person reads it: text in quotes, a DWORD as `0x0000000a (10)`, a
// multi-string as `"a", "b"`, other data as hex bytes.
std::string FormatData(const Entry& e);
// A DWORD with the meaning `names` gives it (`2 (automatic)`), other data as FormatData.
std::string Described(const Entry* e, const std::vector<std::pair<DWORD, const char*>>& names);

// A driver service: its name as the key stores it, and Type, Start, ErrorControl,
// ImagePath, DisplayName and State (running or stopped, and marked for delete), each with
// its text.
struct Service {
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields;
};
std::vector<Service> ReadServices(const std::filesystem::path& machineDir);

// Every key under each root, with its values (type and data), read through the Reg*
// calls so that what is shown is what a program sees.
int ShowRegistry();

// Each key under HKLM\SYSTEM\CurrentControlSet\Services with its Type, Start,
// ErrorControl, ImagePath and DisplayName, and whether runtime.ini has it running.
int ShowServices(const std::filesystem::path& machineDir);

} // namespace ntsim
