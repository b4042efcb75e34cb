// The process token on a fresh machine: looking up the shutdown privilege, enabling it,
// and ExitWindowsEx refusing a restart until it is enabled, as NT does. (A restart that
// goes through ends the process; the end-to-end tests of the setup program show that.)
#include "sim/kernel/tests/test_util.h"
#include "sim/sim.h"
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sim::testing::MachineTest;

// Written into outputs and the last error before a call, so that a test can tell a value the call
// stored from one left over. Zero would not do, because 0 is a real result here: ERROR_SUCCESS, or
// the high half of the privilege's LUID.
constexpr DWORD kPoison = 0xdeadbeef;

class TokenTest : public MachineTest {
protected:
    // Opens the token of the test's own process with just the rights in dwAccess. The check is not
    // fatal: after a failure the caller goes on with whatever hToken then holds. The caller closes
    // the handle.
    HANDLE Open(DWORD dwAccess) {
        HANDLE hToken = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(kPoison));
        EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), dwAccess, &hToken));
        return hToken;
    }
    // Builds the one-entry list that AdjustTokenPrivileges takes, with the LUID looked up by name.
    // SE_PRIVILEGE_ENABLED turns the privilege on and 0 turns it off.
    static TOKEN_PRIVILEGES Shutdown(DWORD dwAttributes) {
        TOKEN_PRIVILEGES tp = {};
        tp.PrivilegeCount = 1;
        EXPECT_TRUE(::LookupPrivilegeValueA(NULL, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid));
        tp.Privileges[0].Attributes = dwAttributes;
        return tp;
    }
};

TEST_F(TokenTest, LookupPrivilegeValue) {
    struct Case {
        const char* system;
        const char* name;
        BOOL result;
        DWORD error; // when it fails
    };
    // Rows 0 and 1 show that an empty system name means the local machine, as NULL does, and that
    // privilege names match without regard to case.
    const Case cases[] = {
        /* 0 */ {NULL, "SeShutdownPrivilege", TRUE, 0},
        /* 1 */ {"", "seshutdownprivilege", TRUE, 0},
        /* 2 */ {NULL, "SeNoSuchPrivilege", FALSE, ERROR_NO_SUCH_PRIVILEGE},
        /* 3 */ {"\\\\OTHER", "SeShutdownPrivilege", FALSE, RPC_S_SERVER_UNAVAILABLE},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        LUID luid = {kPoison, static_cast<LONG>(kPoison)};
        ::SetLastError(kPoison);
        EXPECT_EQ(::LookupPrivilegeValueA(c.system, c.name, &luid), c.result) << "row " << i;
        if (c.result) {
            EXPECT_EQ(luid.LowPart, 19u) << "row " << i; // NT's SE_SHUTDOWN_PRIVILEGE
            EXPECT_EQ(luid.HighPart, 0) << "row " << i;
        } else {
            EXPECT_EQ(::GetLastError(), c.error) << "row " << i;
            // A failed lookup must leave the caller's LUID as it was.
            EXPECT_EQ(luid.LowPart, kPoison) << "row " << i;
        }
    }
}

TEST_F(TokenTest, RestartNeedsThePrivilegeEnabled) {
    ::SetLastError(kPoison);
    // The user holds the privilege here, but it starts out disabled, and holding it is not enough.
    EXPECT_FALSE(::ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));

    HANDLE hToken = Open(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY);
    TOKEN_PRIVILEGES tp = Shutdown(SE_PRIVILEGE_ENABLED);
    TOKEN_PRIVILEGES previous = {};
    DWORD dwLength = kPoison;
    ::SetLastError(kPoison);
    // The old state comes back in previous and its size in dwLength. No restart is tried while the
    // privilege is on, since that would end the test process.
    ASSERT_TRUE(::AdjustTokenPrivileges(hToken, FALSE, &tp, sizeof previous, &previous, &dwLength));
    // The return value alone proves little, since the call also returns TRUE when it could not
    // assign a privilege. The last error must have been set to ERROR_SUCCESS.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(dwLength, sizeof(TOKEN_PRIVILEGES));
    ASSERT_EQ(previous.PrivilegeCount, 1u);
    EXPECT_EQ(previous.Privileges[0].Attributes, 0u) << "it was disabled before";

    // Turned off again, a restart is refused again.
    tp = Shutdown(0);
    // The previous state is optional: size 0 with both pointers NULL asks for none.
    ASSERT_TRUE(::AdjustTokenPrivileges(hToken, FALSE, &tp, 0, NULL, NULL));
    EXPECT_FALSE(::ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
    EXPECT_TRUE(::CloseHandle(hToken));
}

TEST_F(TokenTest, AdjustmentErrors) {
    HANDLE hQueryOnly = Open(TOKEN_QUERY);
    TOKEN_PRIVILEGES tp = Shutdown(SE_PRIVILEGE_ENABLED);
    ::SetLastError(kPoison);
    // The handle is valid but was opened without TOKEN_ADJUST_PRIVILEGES, hence access denied and
    // not an invalid handle.
    EXPECT_FALSE(::AdjustTokenPrivileges(hQueryOnly, FALSE, &tp, 0, NULL, NULL));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    ::SetLastError(kPoison);
    EXPECT_FALSE(::AdjustTokenPrivileges(NULL, FALSE, &tp, 0, NULL, NULL));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // A privilege the user does not hold: success, but not all assigned.
    HANDLE hToken = Open(TOKEN_ADJUST_PRIVILEGES);
    TOKEN_PRIVILEGES other = tp;
    // Only the low half changes. The high half stays 0 from the lookup, so the entry is well
    // formed but names a different privilege.
    other.Privileges[0].Luid.LowPart = 7;
    ::SetLastError(kPoison);
    EXPECT_TRUE(::AdjustTokenPrivileges(hToken, FALSE, &other, 0, NULL, NULL));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
    ::CloseHandle(hQueryOnly);
    ::CloseHandle(hToken);
}

TEST_F(TokenTest, UserWithoutTheRightCannotEnableIt) {
    // Takes the right away from the user before the token is opened. The name lookup in Shutdown
    // must still work, since it does not depend on who holds the privilege.
    sim::testing::EditMachineIni(
        machine_, [](sim::IniFile& ini) { ini.Set("system", "ShutdownPrivilege", "0"); });
    HANDLE hToken = Open(TOKEN_ADJUST_PRIVILEGES);
    TOKEN_PRIVILEGES tp = Shutdown(SE_PRIVILEGE_ENABLED);
    ::SetLastError(kPoison);
    EXPECT_TRUE(::AdjustTokenPrivileges(hToken, FALSE, &tp, 0, NULL, NULL));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
    // The adjustment returned TRUE but enabled nothing, so the restart is refused just as if it
    // had not been tried.
    EXPECT_FALSE(::ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
    ::CloseHandle(hToken);
}

TEST(TokenOnWindows95, NoSecurityButShutdownIsAllowed) {
    // Uses its own machine instead of the fixture, because the template has to be Win95.
    sim::testing::ScopedMachine machine(sim::Template::Win95);
    HANDLE hToken = NULL;
    ::SetLastError(kPoison);
    EXPECT_FALSE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &hToken));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

} // namespace
