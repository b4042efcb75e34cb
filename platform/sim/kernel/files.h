// Open files of the process: sharing between handles and against the paths that other
// programs hold open ([locks] in machine.ini).
#pragma once

#include "win32/win32.h"

#include <filesystem>

namespace sim {

// The access bits that read, write or delete data, of a mask after GENERIC_* are mapped.
constexpr DWORD kReadBits = FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD kWriteBits = FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kDataBits = kReadBits | kWriteBits | DELETE;

// The data access bits of a desired access mask after GENERIC_* are mapped.
DWORD MapGenericAccess(DWORD access);

// NT's sharing rule between two opens of one object (mapped access, share mode): whether
// either forbids the other. Opens that ask for no data access are never in conflict.
bool SharingConflicts(DWORD access, DWORD share, DWORD otherAccess, DWORD otherShare);

// ERROR_SHARING_VIOLATION when opening `host` with `access` and `share` conflicts with a
// handle open in this process or with a program holding it ([locks]); else 0.
DWORD CheckSharing(const std::filesystem::path& host, DWORD access, DWORD share);

// Writes back what open files changed (free space, the archive attribute).
void FlushOpenFileState();

} // namespace sim
