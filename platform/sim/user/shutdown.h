// The end of the session that ExitWindowsEx asked for (shutdown.cpp).
#pragma once

namespace sim::user {

// When a session end is pending: asks the top-level windows, and unless one refuses ends
// their session and the process. Called where the program reads its messages.
void DeliverEndSession();

} // namespace sim::user
