// Open files of the process: sharing between handles and against the paths that other
// programs hold open ([locks] in machine.ini).
#pragma once

#include "win32/win32.h"

#include <filesystem>

namespace sim {

// The data access bits of a desired access mask after GENERIC_* are mapped.
DWORD MapGenericAccess(DWORD access);

// ERROR_SHARING_VIOLATION when opening `host` with `access` and `share` conflicts with a
// handle open in this process or with a program holding it ([locks]); else 0.
DWORD CheckSharing(const std::filesystem::path& host, DWORD access, DWORD share);

// Writes back what open files changed (free space, the archive attribute).
void FlushOpenFileState();

} // namespace sim
