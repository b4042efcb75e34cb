// Restarting a simulated machine, and what waits for the next start.
//
// A restart does what the machine's systems do when they go down and start again:
//   1. Programs stop: the [locks] of machine.ini are emptied and runtime.ini is cleared.
//   2. NT's session manager carries out the delayed moves (MoveFileExA with
//      MOVEFILE_DELAY_UNTIL_REBOOT), in the order they were asked for, and forgets them.
//   3. Windows 95's WININIT carries out the [rename] section of wininit.ini in the Windows
//      folder and renames the file to wininit.bak, replacing an old one.
//   4. The service control manager removes the services marked for delete and starts
//      the drivers with automatic start: sim::StartAutomaticDrivers (sim/services.h), on
//      the machine attached again after Restart returns (ntsim restart does this).
// Operations that fail are reported and skipped, as at a real start; the others go on.
//
//     for (const sim::BootAction& a : sim::Restart("/path/to/machine")) ...
#pragma once

#include "win32/win32.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

enum class PendingOrigin {
    DelayedMove, // PendingFileRenameOperations
    Wininit,     // the [rename] section of wininit.ini
};

enum class PendingKind {
    Move,    // source becomes target; an existing target stays and the move fails
    Replace, // source becomes target, replacing an existing file
    Delete,  // source is deleted (a folder only when empty)
};

struct PendingOperation {
    PendingOrigin origin = PendingOrigin::DelayedMove;
    PendingKind kind = PendingKind::Move;
    std::string source; // Windows path as recorded
    std::string target; // Windows path as recorded; empty for Delete
    // ERROR_INVALID_NAME for a wininit.ini entry that a restart refuses (a line break in a
    // path, or a path that is no Windows path); else 0.
    DWORD refused = 0;
};

// What waits for the next start on the attached machine, in the order a restart carries
// it out: the delayed moves first, then the [rename] entries of wininit.ini.
std::vector<PendingOperation> PendingOperations();

struct BootAction {
    PendingOperation operation;
    DWORD error = 0; // 0 when carried out, else the Win32 error that stopped it
};

// Restarts the machine in `dir` and returns what the start carried out. The process is
// detached from any machine first and is left detached, as a restart ends every program.
// Throws MachineError (sim/sim.h) when `dir` is no machine.
std::vector<BootAction> Restart(const std::filesystem::path& dir);

} // namespace sim
