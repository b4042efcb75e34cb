// Where the machine keeps its delayed moves.
//
// NT keeps them in the REG_MULTI_SZ value PendingFileRenameOperations of
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager: pairs of strings,
// the source "\??\C:\from" and the target "\??\C:\to", "!\??\C:\to" when an existing
// target is to be replaced, or "" when the source is to be deleted. This module holds
// exactly those strings. Until the simulated registry exists they live in the machine
// folder's pending-renames.txt, one string per line (CR LF), an empty line for an empty
// string; once it exists, only this module changes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sim::pending {

inline constexpr const char* kFileName = "pending-renames.txt";

// The strings of the value, in order; none when nothing is pending.
std::vector<std::string> Load(const std::filesystem::path& machineDir);

// Replaces the value; an empty list removes it. The strings must hold no line break.
// Returns false when it cannot be written.
bool Save(const std::filesystem::path& machineDir, const std::vector<std::string>& strings);

} // namespace sim::pending
