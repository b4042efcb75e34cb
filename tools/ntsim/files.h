// What the files views of `ntsim show` and `ntsim diff` share: the drives and a folder's
// entries read through the simulated calls, and a file's attributes and time as both
// show them.
#pragma once

#include "win32/win32.h"

#include <string>
#include <vector>

namespace ntsim {

// A drive the machine has, as GetDriveType and GetDiskFreeSpace tell it.
struct Drive {
    std::string root; // `C:\`
    const char* type; // `fixed`, `removable`, `cdrom`, ...
    unsigned long long freeBytes;
    unsigned long long totalBytes;
    unsigned long long cluster; // bytes
};

// The drives from A: to Z:.
std::vector<Drive> Drives();

// The entries of `pattern` (`C:\WINNT\*.*`) but "." and "..", in the order the file
// system gives them; none when the folder cannot be listed.
std::vector<WIN32_FIND_DATAA> FolderEntries(const std::string& pattern);

// An entry's size from its two halves.
unsigned long long EntrySize(const WIN32_FIND_DATAA& e);

// The local time as `YYYY-MM-DD hh:mm:ss`.
std::string FormatTime(const FILETIME& ft);

// `RHSA`, a dash for each attribute not set.
std::string FormatAttributes(DWORD a);

} // namespace ntsim
