// ExitWindowsEx: the end of the session. The call only records the request and returns;
// the system then asks the program's top-level windows (WM_QUERYENDSESSION) the next
// time the program reads its messages, tells them the session ends (WM_ENDSESSION) and
// ends the process, as NT ends the programs of a session that closes. A window that
// answers FALSE cancels it. `ntsim restart` is what carries out a restart afterwards.
#include "sim/user/shutdown.h"
#include "sim/advapi/security.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/machine.h"
#include "sim/sim.h"
#include "sim/user.h"
#include "sim/user/state.h"

#include <cstdio>
#include <cstdlib>

namespace sim::user {
namespace {

struct EndSession {
    std::uint64_t attach = 0;
    bool pending = false;
    UINT flags = 0;
};

EndSession& Pending() {
    static EndSession state;
    if (state.attach != AttachCount()) {
        state = EndSession{};
        state.attach = AttachCount();
    }
    return state;
}

} // namespace

const char* RequestKind(UINT flags) {
    if (flags & EWX_REBOOT)
        return "restart-request";
    if (flags & (EWX_SHUTDOWN | EWX_POWEROFF))
        return "shutdown-request";
    return "logoff-request";
}

void DeliverEndSession() {
    EndSession& state = Pending();
    if (!state.pending)
        return;
    state.pending = false;
    const std::vector<HWND> windows = ChildHandles(S().desktop);
    if ((state.flags & EWX_FORCE) == 0) {
        for (HWND hwnd : windows) {
            if (Find(hwnd) == nullptr)
                continue;
            if (SendMessageA(hwnd, WM_QUERYENDSESSION, 0, 0) == 0) {
                Journal("end-session-refused", Describe(hwnd));
                return;
            }
        }
    }
    for (HWND hwnd : windows)
        if (Find(hwnd) != nullptr)
            SendMessageA(hwnd, WM_ENDSESSION, TRUE, 0);
    Journal("session-end", RequestKind(state.flags));
    std::fflush(stdout);
    std::fflush(stderr);
    Detach();
    std::_Exit(0);
}

} // namespace sim::user

using namespace sim;

extern "C" BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD /*dwReserved*/) {
    const bool nt = CurrentMachine().system().platformId == VER_PLATFORM_WIN32_NT;
    if (nt && (uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) != 0 &&
        !ShutdownPrivilegeEnabled())
        return Fail(ERROR_PRIVILEGE_NOT_HELD);
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%08X", uFlags);
    Journal(user::RequestKind(uFlags), flags);
    user::EndSession& state = user::Pending();
    state.pending = true;
    state.flags = uFlags;
    return TRUE;
}
