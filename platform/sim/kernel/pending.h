// Where the machine keeps its delayed moves: where NT keeps them, the REG_MULTI_SZ value
// PendingFileRenameOperations of
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager. It holds pairs of
// strings: the source "\??\C:\from" and the target "\??\C:\to", "!\??\C:\to" when an
// existing target is to be replaced, or "" when the source is to be deleted. An empty
// target is an empty string inside the list, so the value is read by its length, pair by
// pair, not up to the first empty string.
#pragma once

#include <string>
#include <vector>

namespace sim::pending {

inline constexpr const char* kKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr const char* kValue = "PendingFileRenameOperations";

// The strings of the attached machine's value, in order; none when nothing is pending.
std::vector<std::string> Load();

// Replaces the value; an empty list removes it. The strings must hold no zero byte.
// Returns false when it cannot be written.
bool Save(const std::vector<std::string>& strings);

} // namespace sim::pending
