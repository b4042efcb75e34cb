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

// Whether `host` was deleted while open in this process and waits for its last handle
// to close (opens and attribute reads meanwhile fail with ERROR_ACCESS_DENIED).
bool IsDeletePending(const std::filesystem::path& host);

// Deletes `host` when its last handle closes, when it is open in this process; false,
// changing nothing, when it is not open.
bool MarkDeletePending(const std::filesystem::path& host);

// Writes back what open files changed (free space, the archive attribute).
void FlushOpenFileState();

} // namespace sim
