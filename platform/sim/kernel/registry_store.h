// The simulated machine's registry as data: a tree of keys and values, kept in the
// machine folder's registry.reg in REGEDIT4 form.
//
// Other modules of the simulator (delayed moves, the restart, the service control
// manager) read and change the registry through this interface rather than through the
// Reg* calls, by full key path:
//
//     namespace reg = sim::registry;
//     const auto v = reg::GetValue("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
//                                  "Session Manager", "PendingFileRenameOperations");
//     std::vector<std::string> moves = v ? reg::MultiSzStrings(v->data) : {};
//     moves.push_back("\\??\\C:\\TEMP\\new.dll");
//     moves.push_back("\\??\\C:\\WINNT\\system32\\x.dll");
//     reg::SetValue(path, "PendingFileRenameOperations", REG_MULTI_SZ, reg::MultiSzData(moves));
//
// The free functions act on the attached machine: the store is read from registry.reg at
// first use and again whenever the file has changed since (another process wrote it), and
// every change is written back (see SaveAttached). A full key path starts with one of the roots
// HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_USER or HKEY_CLASSES_ROOT (the last is
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes, as on NT 4.0); the short forms HKLM, HKU, HKCU and
// HKCR are accepted too. Key and value names ignore letter case and keep the case they
// were created with.
//
// registry.reg, as written:
//
//     REGEDIT4
//
//     [HKEY_LOCAL_MACHINE\SOFTWARE]
//
//     [HKEY_LOCAL_MACHINE\SOFTWARE\Vendor]
//     @="the default value"
//     "Text"="C:\\path with \"quotes\""
//     "Count"=dword:0000000a
//     "Bytes"=hex:01,02,03
//     "Expand"=hex(2):25,53,59,53,54,45,4d,52,4f,4f,54,25,00
//     "List"=hex(7):61,00,62,00,00
//
// Every key is a section (empty keys included), sections depth-first with subkeys in NT's
// order (upper-case name order); values in the order they were set. REG_SZ text with a
// single terminating zero and no line breaks is written as a string, REG_DWORD of four
// bytes as dword:, everything else as hex(type): bytes (hex: for REG_BINARY), long lines
// continued with a backslash as regedit does. A file is read whole or not at all: a line
// that cannot be read (a missing quote, a key without its "]", bytes that are no text)
// refuses the file with its line, and the machine with it (sim::Attach).
#pragma once

#include "win32/win32.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sim::registry {

struct Value {
    std::string name; // "" is the key's default value
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// A key's values are found by name through an index, so that setting one costs the same
// however many the key holds; change them only through SetValue and RemoveValue.
struct Key {
    std::string name;                                     // as created
    std::map<std::string, std::unique_ptr<Key>> subkeys;  // by upper-case name: NT's order
    std::vector<Value> values;                            // in the order they were set
    std::unordered_map<std::string, std::size_t> valueAt; // upper-case name -> place in values

    Key* Subkey(std::string_view name) const;
    Key& AddSubkey(std::string_view name); // the existing one when there is one
    bool RemoveSubkey(std::string_view name);
    const Value* FindValue(std::string_view name) const;
    Value* FindValue(std::string_view name);
    void SetValue(std::string_view name, DWORD type, std::vector<BYTE> data);
    bool RemoveValue(std::string_view name);
};

enum class Hive { LocalMachine, Users, CurrentUser };

// A key's place: its hive and the names below it.
struct KeyPath {
    Hive hive = Hive::LocalMachine;
    std::vector<std::string> names;
};

// Parses a full key path ("HKEY_LOCAL_MACHINE\\SOFTWARE\\x"); nullopt when the root is not
// one of the above or a name is empty.
std::optional<KeyPath> ParseKeyPath(std::string_view fullPath);
std::string HiveName(Hive hive);
std::string FormatKeyPath(const KeyPath& path); // with the names as stored when they exist

// Why REGEDIT4 text cannot be read: "line N: ...".
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Store {
public:
    Store();

    // Throws ParseError for text that cannot be read whole.
    static Store Parse(std::string_view regedit4);
    std::string Text() const;

    Key& Root(Hive hive) { return *roots_[static_cast<int>(hive)]; }
    const Key& Root(Hive hive) const { return *roots_[static_cast<int>(hive)]; }

    Key* Find(const KeyPath& path) const;
    Key& Create(const KeyPath& path);
    // Removes a key and everything below it; false when it is missing or a hive root.
    bool RemoveTree(const KeyPath& path);

    // The names of `path` as stored (for display), falling back to the given ones.
    KeyPath StoredNames(const KeyPath& path) const;

private:
    std::unique_ptr<Key> roots_[3];
};

// ---- The attached machine's registry ------------------------------------------------------

// Reads the attached machine's registry.reg now; throws MachineError (sim/sim.h) naming
// the file and line when it cannot be read whole. Attaching does this.
void Reload();
// The attached machine's store, up to date with registry.reg. When the file has been
// changed since into one that cannot be read, the store stays as it was read before, a
// message says so once, and nothing is written over the file.
Store& Attached();
// Records a change of the attached store. The store becomes durable as NT's hives do:
// lazily, the whole file written anew and renamed over the old one (so it is always
// either as it was or as it became) by the first registry call a second or more after
// the first change not yet written, at FlushAttached (RegFlushKey), and when the machine
// is let go (sim::Detach, the end of the process). Returns false when the file must not
// be written: it could not be read, or a view attached the machine.
bool SaveAttached();
// Writes the changes not yet written now. Returns false when the file cannot be written,
// or must not be.
bool FlushAttached();

// Counts changes to the key tree's shape (keys added or removed, a store read in): an
// enumeration may keep its place between calls while the count stays.
std::uint64_t ShapeGeneration();

// Loads and saves a machine folder's registry without attaching to it. A missing file is
// an empty registry; one that cannot be read whole throws MachineError.
Store LoadMachine(const std::filesystem::path& machineDir);
bool SaveMachine(const std::filesystem::path& machineDir, const Store& store);

std::optional<Value> GetValue(std::string_view keyPath, std::string_view valueName);
// Creates the key (and the keys above it) when needed. False when the path is not valid
// or registry.reg cannot be written.
bool SetValue(std::string_view keyPath, std::string_view valueName, DWORD type,
              std::vector<BYTE> data);
bool DeleteValue(std::string_view keyPath, std::string_view valueName);
bool KeyExists(std::string_view keyPath);
bool CreateKey(std::string_view keyPath);
// Deletes a key with everything below it (unlike RegDeleteKeyA).
bool DeleteKeyTree(std::string_view keyPath);
// Names of the subkeys in NT's order, and the values in their order.
std::vector<std::string> SubkeyNames(std::string_view keyPath);
std::vector<Value> Values(std::string_view keyPath);

// ---- Value data ---------------------------------------------------------------------------

std::vector<BYTE> SzData(std::string_view text); // with the terminating zero
std::vector<BYTE> DwordData(DWORD value);
std::vector<BYTE> MultiSzData(const std::vector<std::string>& strings);
// The text of REG_SZ data up to its first zero (or its end).
std::string SzString(const std::vector<BYTE>& data);
// The strings of REG_MULTI_SZ data, up to the empty string that ends the list.
std::vector<std::string> MultiSzStrings(const std::vector<BYTE>& data);
// The DWORD of 4-byte data; nullopt for other sizes.
std::optional<DWORD> DwordValue(const std::vector<BYTE>& data);

} // namespace sim::registry
