// The process's access token, as far as programs of this machine use it: the privileges
// the user holds, and whether the process has enabled them. The user (Administrator)
// holds the shutdown privilege, disabled until the process enables it, as NT gives it;
// machine.ini [system] ShutdownPrivilege=0 takes it away.
#pragma once

namespace sim {

// Whether the process has enabled SE_SHUTDOWN_NAME since it attached.
bool ShutdownPrivilegeEnabled();

} // namespace sim
