// Moving files and folders now, shared by MoveFileA, MoveFileExA and the boot-time
// processing of pending renames and wininit.ini (moves.cpp).
#pragma once

#include "win32/win32.h"

#include <string_view>

namespace sim {

enum class ExistingTarget {
    Refuse,  // an existing target fails the move with ERROR_ALREADY_EXISTS
    Replace, // an existing file is replaced (not a folder, not a read-only or held file)
};

enum class OtherDrive {
    Copy,   // a file may move to another drive, copied and then deleted
    Refuse, // ERROR_NOT_SAME_DEVICE
};

// Moves the file or folder `from` to `to` on the attached machine. Returns 0 or the
// Win32 error code; sets no last error. A folder never moves to another drive.
DWORD MoveEntry(std::string_view from, std::string_view to, ExistingTarget existing,
                OtherDrive otherDrive);

} // namespace sim
