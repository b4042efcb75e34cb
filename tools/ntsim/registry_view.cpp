/*
 * Reads registry keys and driver services through the Reg* calls and turns them into text, for
 * printing here and for callers that want the data itself. Subkeys and Values copy a key's
 * contents into vectors, so callers may open and close other keys while they walk the result.
 * FormatData and Described turn one Entry into text, and ShowKey and ReadServices build on all of
 * these. The calls take no machine argument, so a machine must be attached first; ReadServices
 * also needs its folder, because the running state comes from runtime.ini and not from the
 * registry.
 */
#include "registry_view.h"

#include "sim/kernel/ini.h"
#include "win32/win32.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace ntsim {

std::vector<std::string> Subkeys(HKEY key) {
    std::vector<std::string> names;
    char name[512];
    // The loop has no count to go by: it ends at the first index the call refuses, which is the
    // normal end after the last subkey.
    for (DWORD i = 0;; ++i) {
        // Set again on each round, because the call takes the buffer's size in this variable and
        // leaves the name's length there. Without that, a short name would shrink the buffer for
        // the next one.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

std::vector<Entry> Values(HKEY key) {
    std::vector<Entry> values;
    // The longest name and the largest data are asked for first, so one pair of buffers fits each
    // value of the key. If the query fails, the result is empty, just as for a key without values.
    DWORD maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return values;
    // The reported name length leaves out the terminating zero, which the enumeration writes too,
    // hence the extra character. The extra data byte keeps the buffer from being empty when the
    // values hold no data.
    std::vector<char> name(maxName + 1);
    std::vector<BYTE> data(maxData + 1);
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        Entry e;
        if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &e.type, data.data(),
                          &dataSize) != ERROR_SUCCESS)
            break;
        // Both sizes now hold what was really written, so the name loses its terminator and the
        // data keeps its exact bytes, including a string's stored zero.
        e.name.assign(name.data(), nameSize);
        e.data.assign(data.begin(), data.begin() + dataSize);
        values.push_back(std::move(e));
    }
    return values;
}

std::string TypeName(DWORD type) {
    switch (type) {
    case REG_NONE:
        return "REG_NONE";
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    default:
        return "type " + std::to_string(type);
    }
}

namespace {

std::string Text(const std::vector<BYTE>& data) {
    std::string s(data.begin(), data.end());
    // Stored strings normally carry their terminating zero, which must not reach the output. Data
    // without a zero is taken whole.
    const auto zero = s.find('\0');
    return zero == std::string::npos ? s : s.substr(0, zero);
}

} // namespace

std::string FormatData(const Entry& e) {
    // An empty string value, with no bytes at all, falls through to the end and prints `(no
    // data)`; one that holds just its zero prints `""`.
    if ((e.type == REG_SZ || e.type == REG_EXPAND_SZ) && !e.data.empty())
        return "\"" + Text(e.data) + "\"";
    // A DWORD of another length is not decoded but shown as hex bytes below.
    if (e.type == REG_DWORD && e.data.size() == 4) {
        // Lowest byte first: 0a 00 00 00 gives `0x0000000a (10)`. The top byte is widened before
        // its shift because 0x80 or more moved up 24 bits does not fit a signed int.
        const DWORD v =
            e.data[0] | e.data[1] << 8 | e.data[2] << 16 | static_cast<DWORD>(e.data[3]) << 24;
        char text[32];
        std::snprintf(text, sizeof text, "0x%08x (%u)", v, v);
        return text;
    }
    if (e.type == REG_MULTI_SZ) {
        std::string out;
        std::size_t pos = 0;
        // Strings follow each other, each with its own zero, and an empty one ends the list: `a 0
        // b 0 0` gives `"a", "b"`. The size checks also stop the walk when the closing zeros are
        // absent.
        while (pos < e.data.size() && e.data[pos] != 0) {
            std::size_t end = pos;
            while (end < e.data.size() && e.data[end] != 0)
                ++end;
            out += (out.empty() ? "" : ", ") + std::string("\"") +
                   std::string(e.data.begin() + static_cast<std::ptrdiff_t>(pos),
                               e.data.begin() + static_cast<std::ptrdiff_t>(end)) +
                   "\"";
            pos = end + 1;
        }
        return out.empty() ? "(empty list)" : out;
    }
    std::string out;
    for (BYTE b : e.data) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x", b);
        out += (out.empty() ? "" : " ") + std::string(text);
    }
    return out.empty() ? "(no data)" : out;
}

namespace {

// Prints a key, its values, then its subkeys depth first, with the full path on each key's line. A
// subkey that cannot be opened is left out along with what lies below it. Each handle stays open
// while its subtree is printed; the caller keeps ownership of `key`.
void ShowKey(HKEY key, const std::string& path) {
    std::cout << path << "\n";
    for (const Entry& e : Values(key))
        std::cout << "    " << (e.name.empty() ? "(default)" : e.name) << " = " << TypeName(e.type)
                  << " " << FormatData(e) << "\n";
    for (const std::string& name : Subkeys(key)) {
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        ShowKey(sub, path + "\\" + name);
        RegCloseKey(sub);
    }
}

} // namespace

std::string Described(const Entry* e, const std::vector<std::pair<DWORD, const char*>>& names) {
    if (!e)
        return "(none)";
    // The names apply to a well-formed DWORD alone; a Start stored as text is shown as that text.
    if (e->type != REG_DWORD || e->data.size() != 4)
        return FormatData(*e);
    const DWORD v =
        e->data[0] | e->data[1] << 8 | e->data[2] << 16 | static_cast<DWORD>(e->data[3]) << 24;
    for (const auto& [value, name] : names)
        if (value == v)
            return std::to_string(v) + " (" + name + ")";
    // A number without a name still shows, as plain decimal: 7 gives `7`.
    return std::to_string(v);
}

int ShowRegistry() {
    const std::pair<HKEY, const char*> roots[] = {
        {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
        {HKEY_USERS, "HKEY_USERS"},
        {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    };
    for (const auto& [root, name] : roots)
        ShowKey(root, name);
    return 0;
}

std::vector<Service> ReadServices(const std::filesystem::path& machineDir) {
    std::vector<Service> result;
    HKEY services = nullptr;
    // No services key means no services; the caller cannot tell this from an empty key.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services", 0, KEY_READ,
                      &services) != ERROR_SUCCESS)
        return result;
    sim::IniFile runtime;
    runtime.Load(machineDir / "runtime.ini");
    for (const std::string& name : Subkeys(services)) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(services, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        const std::vector<Entry> values = Values(key);
        RegCloseKey(key);
        // Ignores case, as the registry does for value names. The pointer leads into `values`, so
        // it must not outlive this round of the loop.
        auto find = [&](const char* wanted) -> const Entry* {
            for (const Entry& e : values)
                if (lstrcmpiA(e.name.c_str(), wanted) == 0)
                    return &e;
            return nullptr;
        };
        Service service;
        service.name = name;
        service.fields = {
            {"Type", Described(find("Type"), {{1, "kernel driver"},
                                              {2, "file system driver"},
                                              {16, "own process"},
                                              {32, "shared process"}})},
            {"Start", Described(find("Start"), {{0, "boot"},
                                                {1, "system"},
                                                {2, "automatic"},
                                                {3, "on demand"},
                                                {4, "disabled"}})},
            {"ErrorControl",
             Described(find("ErrorControl"),
                       {{0, "ignore"}, {1, "normal"}, {2, "severe"}, {3, "critical"}})},
            {"ImagePath", Described(find("ImagePath"), {})},
            {"DisplayName", Described(find("DisplayName"), {})},
        };
        // Anything but exactly `running`, including no entry for the service, counts as stopped.
        std::string state =
            runtime.GetOr("services", name, "") == "running" ? "running" : "stopped";
        // Described without names gives the bare decimal number, so a DWORD of 0 does not mark the
        // service.
        if (const Entry* flag = find("DeleteFlag");
            flag && flag->type == REG_DWORD && Described(flag, {}) != "0")
            state += ", marked for delete";
        service.fields.emplace_back("State", state);
        result.push_back(std::move(service));
    }
    RegCloseKey(services);
    return result;
}

int ShowServices(const std::filesystem::path& machineDir) {
    // Opened just to tell a missing key, which gets a line of its own, from one without services,
    // which prints nothing.
    HKEY services = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services", 0, KEY_READ,
                      &services) != ERROR_SUCCESS) {
        std::cout << "(no services key)\n";
        return 0;
    }
    RegCloseKey(services);
    for (const Service& service : ReadServices(machineDir)) {
        std::cout << service.name << "\n";
        for (const auto& [label, text] : service.fields) {
            std::string padded = label;
            // Pads to a column: `ErrorControl`, the longest label at 12 characters, keeps two
            // blanks before its text. A label over 14 would be cut.
            padded.resize(14, ' ');
            std::cout << "    " << padded << text << "\n";
        }
    }
    return 0;
}

} // namespace ntsim
