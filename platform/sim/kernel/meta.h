// What the simulator keeps about the entries of one host folder that a Linux file system
// cannot hold for it: the Windows attributes, the short name once given, and creation
// and last-access times once set. It lives in the folder's own ".nt:meta" file, one line
// per entry ("name TAB attributes TAB short name TAB creation TAB access"), and only
// entries with something to say are listed: a file without a line has the archive
// attribute, a folder the directory attribute alone, and both take their times from the
// host's last-write time.
#pragma once

#include "win32/win32.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct EntryMeta {
    std::optional<DWORD> attributes; // READONLY, HIDDEN, SYSTEM, ARCHIVE, TEMPORARY bits
    std::string shortName;
    std::optional<std::uint64_t> creationTime; // FILETIME value
    std::optional<std::uint64_t> accessTime;

    bool empty() const { return !attributes && shortName.empty() && !creationTime && !accessTime; }
};

class FolderMeta {
public:
    // Loads the folder's meta file; a missing or unreadable file gives no entries.
    explicit FolderMeta(std::filesystem::path hostDir);

    const EntryMeta* Find(const std::string& hostName) const;
    EntryMeta& At(const std::string& hostName);
    void Erase(const std::string& hostName);

    // Gives every entry of the folder that needs a short name the one it shows now, so
    // that later changes to the folder cannot move it. Call before the folder changes.
    void FreezeShortNames();

    // Writes the file back (removes it when nothing is left). Returns false on failure.
    bool Save();

    // The short names of the folder's current entries: host name -> short name, for the
    // entries that have one.
    std::map<std::string, std::string> ShortNames() const;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::map<std::string, EntryMeta> entries_;
    bool dirty_ = false;
};

// The attributes a Windows program sees for an entry.
DWORD EffectiveAttributes(const EntryMeta* meta, bool isDirectory);

// The host names of a folder's entries (without "." and "..", and without the meta
// file), in directory order.
std::vector<std::string> ListFolder(const std::filesystem::path& hostDir);

} // namespace sim
