// What the simulator keeps about the entries of one host folder that a Linux file system
// cannot hold for it: the Windows attributes, the short name once given, and creation
// and last-access times once set. It lives in the folder's own ".nt:meta" file, one line
// per change ("name TAB attributes TAB short name TAB creation TAB access"); a later line
// for a name replaces the earlier ones, and a line of "-" fields alone says the name has
// nothing left to say. A file without a line has the archive attribute, a folder the
// directory attribute alone, and both take their times from the host's last-write time.
//
// A folder is read once per process into an index held in memory: its entries by
// upper-case name and by short name, their short names and what the meta file says.
// Every change through the system calls updates the index in place and appends its line
// to the meta file with one write, so neither the folder nor its meta file is read again
// or rewritten whole per call; the file is compacted (written anew and renamed over
// itself) only when its stale lines outnumber the live ones. The index is checked
// against the folder's and the meta file's host times before use, so that changes made
// behind the process's back are read in again. A line cut short by a process killed as
// it wrote it is ignored, and dropped before the next line is appended.
#pragma once

#include "win32/win32.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct EntryMeta {
    std::optional<DWORD> attributes; // READONLY, HIDDEN, SYSTEM, ARCHIVE, TEMPORARY bits
    std::string shortName;
    std::optional<std::uint64_t> creationTime; // FILETIME value
    std::optional<std::uint64_t> accessTime;

    bool empty() const { return !attributes && shortName.empty() && !creationTime && !accessTime; }
};

// One entry of a folder as the host lists it.
struct ListedEntry {
    std::string hostName;
    bool isDirectory = false;
};

class FolderIndex;

class FolderMeta {
public:
    // The folder's index, read in when this process has none or the folder changed
    // behind its back. A missing or unreadable meta file gives no entries.
    explicit FolderMeta(std::filesystem::path hostDir);
    // The same, for a caller that has just listed the folder itself: a listing that
    // differs from the index reads the folder in again, from `listing`. `hasMetaFile`
    // says whether the listing showed the meta file.
    FolderMeta(std::filesystem::path hostDir, const std::vector<ListedEntry>& listing,
               bool hasMetaFile);

    // The folder's index when this process holds one that is up to date and shows the
    // entries of `listing`; none otherwise (nothing is read).
    static std::optional<FolderMeta> IfCurrent(std::filesystem::path hostDir,
                                               const std::vector<ListedEntry>& listing);

    const EntryMeta* Find(const std::string& hostName) const;
    // The entry's meta, to change; written by Save.
    EntryMeta& At(const std::string& hostName);

    // A new entry is in the folder (created, or renamed or copied there): it gets its
    // short name, the lowest free one. Call after the host change, before Save.
    void Added(const std::string& hostName, bool isDirectory);
    // An entry is gone from the folder: its meta and its short name go with it.
    void Erase(const std::string& hostName);

    // Gives every entry of the folder that needs a short name the one it shows now, so
    // that later changes to the folder cannot move it. Call before the folder changes.
    // Returns false when the meta file could not be written.
    bool FreezeShortNames();

    // Writes the changed entries' lines. Returns false on failure.
    bool Save();

    // The short name of an entry ("" for one with an 8.3 name or none).
    std::string ShortNameOf(const std::string& hostName) const;
    // The host name of the entry that the ANSI `name` names, letter case ignored, short
    // names accepted; "" when there is none.
    std::string Lookup(std::string_view name) const;
    // The entries of the folder, in no particular order.
    std::vector<ListedEntry> Entries() const;

    const std::filesystem::path& dir() const { return dir_; }

private:
    FolderMeta(std::filesystem::path hostDir, std::shared_ptr<FolderIndex> index)
        : dir_(std::move(hostDir)), index_(std::move(index)) {}

    std::filesystem::path dir_;
    std::shared_ptr<FolderIndex> index_;
    std::set<std::string> changed_;
};

// The attributes a Windows program sees for an entry.
DWORD EffectiveAttributes(const EntryMeta* meta, bool isDirectory);

// The host names of a folder's entries (without "." and "..", and without the meta
// file), in directory order.
std::vector<std::string> ListFolder(const std::filesystem::path& hostDir);

} // namespace sim
