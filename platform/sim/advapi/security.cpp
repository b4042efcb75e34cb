// OpenProcessToken, LookupPrivilegeValueA and AdjustTokenPrivileges over the one token
// of the process. Windows 95 has no security: every call fails with
// ERROR_CALL_NOT_IMPLEMENTED.
#include "sim/advapi/security.h"

#include "sim/kernel/handles.h"
#include "sim/kernel/machine.h"

#include <cstring>
#include <memory>

namespace sim {
namespace {

// NT's number of the shutdown privilege (SE_SHUTDOWN_PRIVILEGE).
constexpr DWORD kShutdownLuid = 19;

struct TokenState {
    std::uint64_t attach = 0;
    bool shutdownEnabled = false;
};

TokenState& Token() {
    static TokenState state;
    // A new attach is a new process: its token starts with the privilege disabled.
    if (state.attach != AttachCount()) {
        state.attach = AttachCount();
        state.shutdownEnabled = false;
    }
    return state;
}

class TokenHandle : public KernelObject {
public:
    explicit TokenHandle(DWORD access) : access(access) {}
    DWORD access;
};

bool IsNt() {
    return CurrentMachine().system().platformId == VER_PLATFORM_WIN32_NT;
}

// machine.ini [system] ShutdownPrivilege=0 makes the user one without the right to shut
// the system down (as a policy can make any user on NT).
bool UserHoldsShutdown() {
    return CurrentMachine().config().GetOr("system", "ShutdownPrivilege", "1") != "0";
}

bool IsCurrentProcess(HANDLE h) {
    return h == reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

} // namespace

bool ShutdownPrivilegeEnabled() {
    return Token().shutdownEnabled;
}

} // namespace sim

using namespace sim;

extern "C" {

BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
    if (!IsNt())
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    if (!IsCurrentProcess(ProcessHandle))
        return Fail(ERROR_INVALID_HANDLE);
    if (TokenHandle == nullptr)
        return Fail(ERROR_NOACCESS);
    *TokenHandle = InsertHandle(std::make_unique<sim::TokenHandle>(DesiredAccess));
    return TRUE;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid) {
    if (!IsNt())
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    if (lpSystemName != nullptr && lpSystemName[0] != '\0')
        return Fail(RPC_S_SERVER_UNAVAILABLE);
    if (lpName == nullptr || lpLuid == nullptr)
        return Fail(ERROR_NOACCESS);
    // Privilege names ignore letter case, as NT's lookup does.
    if (::lstrcmpiA(lpName, SE_SHUTDOWN_NAME) != 0)
        return Fail(ERROR_NO_SUCH_PRIVILEGE);
    lpLuid->LowPart = kShutdownLuid;
    lpLuid->HighPart = 0;
    return TRUE;
}

// Success leaves ERROR_SUCCESS as the last error, or ERROR_NOT_ALL_ASSIGNED when a
// privilege asked for is one the user does not hold, as NT reports it.
BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges,
                                  PTOKEN_PRIVILEGES NewState, DWORD BufferLength,
                                  PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) {
    if (!IsNt())
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    sim::TokenHandle* token = LookupHandleAs<sim::TokenHandle>(TokenHandle);
    if (token == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if ((token->access & TOKEN_ADJUST_PRIVILEGES) == 0 ||
        (PreviousState != nullptr && (token->access & TOKEN_QUERY) == 0))
        return Fail(ERROR_ACCESS_DENIED);
    if (!DisableAllPrivileges && NewState == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);

    TokenState& state = Token();
    const bool wasEnabled = state.shutdownEnabled;
    bool allAssigned = true;
    if (DisableAllPrivileges) {
        state.shutdownEnabled = false;
    } else {
        for (DWORD i = 0; i < NewState->PrivilegeCount; i++) {
            const LUID_AND_ATTRIBUTES& p = NewState->Privileges[i];
            if (p.Luid.LowPart != kShutdownLuid || p.Luid.HighPart != 0 || !UserHoldsShutdown()) {
                allAssigned = false;
                continue;
            }
            state.shutdownEnabled = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        }
    }

    // The previous state lists the privileges that changed.
    if (PreviousState != nullptr) {
        const bool changed = wasEnabled != state.shutdownEnabled;
        const DWORD needed = changed ? sizeof(TOKEN_PRIVILEGES) : sizeof(DWORD);
        if (ReturnLength != nullptr)
            *ReturnLength = needed;
        if (BufferLength < needed) {
            state.shutdownEnabled = wasEnabled;
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        PreviousState->PrivilegeCount = changed ? 1 : 0;
        if (changed) {
            PreviousState->Privileges[0].Luid = LUID{kShutdownLuid, 0};
            PreviousState->Privileges[0].Attributes = wasEnabled ? SE_PRIVILEGE_ENABLED : 0;
        }
    }
    ::SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}

} // extern "C"
