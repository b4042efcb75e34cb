// Events, waiting on them, and reading the result of an overlapped request.
#include "sim/kernel/sync.h"
#include "sim/testing/machine_fixture.h"
#include "sim/user.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

static_assert(sim::kWaitsForeverExitCode == sim::user::kNoInputExitCode,
              "a program that can never go on ends the same way whatever it waits for");

class SyncTest : public sim::testing::MachineTest {};

enum class Op { Set, Reset, Wait };

struct Step {
    Op op;
    DWORD expected; // the wait's result (time-out 0); ignored for Set and Reset
};

TEST_F(SyncTest, SetResetAndWaitFollowTheKindOfEvent) {
    struct Case {
        const char* name;
        BOOL manual;
        BOOL initial;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"manual, signalled: stays signalled until reset",
         TRUE,
         TRUE,
         {{Op::Wait, WAIT_OBJECT_0},
          {Op::Wait, WAIT_OBJECT_0},
          {Op::Reset, 0},
          {Op::Wait, WAIT_TIMEOUT}}},
        {"auto, signalled: one wait takes the signal",
         FALSE,
         TRUE,
         {{Op::Wait, WAIT_OBJECT_0}, {Op::Wait, WAIT_TIMEOUT}}},
        {"manual, not signalled, then set",
         TRUE,
         FALSE,
         {{Op::Wait, WAIT_TIMEOUT},
          {Op::Set, 0},
          {Op::Wait, WAIT_OBJECT_0},
          {Op::Wait, WAIT_OBJECT_0}}},
        {"auto: two sets are one signal",
         FALSE,
         FALSE,
         {{Op::Set, 0}, {Op::Set, 0}, {Op::Wait, WAIT_OBJECT_0}, {Op::Wait, WAIT_TIMEOUT}}},
        {"auto: a reset takes the signal back",
         FALSE,
         FALSE,
         {{Op::Set, 0}, {Op::Reset, 0}, {Op::Wait, WAIT_TIMEOUT}}},
        {"manual: set again after a reset",
         TRUE,
         FALSE,
         {{Op::Set, 0}, {Op::Reset, 0}, {Op::Set, 0}, {Op::Wait, WAIT_OBJECT_0}}},
        {"reset of a reset event", FALSE, FALSE, {{Op::Reset, 0}, {Op::Wait, WAIT_TIMEOUT}}},
    };
    for (const Case& c : cases) {
        SetLastError(0xBAD);
        HANDLE h = CreateEventA(nullptr, c.manual, c.initial, nullptr);
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << c.name;
        int n = 0;
        for (const Step& s : c.steps) {
            ++n;
            switch (s.op) {
            case Op::Set:
                EXPECT_TRUE(SetEvent(h)) << c.name << ", step " << n;
                break;
            case Op::Reset:
                EXPECT_TRUE(ResetEvent(h)) << c.name << ", step " << n;
                break;
            case Op::Wait:
                EXPECT_EQ(WaitForSingleObject(h, 0), s.expected) << c.name << ", step " << n;
                break;
            }
        }
        EXPECT_TRUE(CloseHandle(h)) << c.name;
    }
}

TEST_F(SyncTest, ASignalledEventEndsAWaitWithoutTimeOut) {
    for (BOOL manual : {TRUE, FALSE}) {
        HANDLE h = CreateEventA(nullptr, manual, TRUE, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(WaitForSingleObject(h, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        CloseHandle(h);
    }
}

// Nothing can signal the event meanwhile: a finite wait times out at once, and the clock
// moves on by the time-out, as if it had passed; a new attach starts the clock afresh.
TEST_F(SyncTest, AFiniteWaitTimesOutAtOnceAndMovesTheClock) {
    HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(h, nullptr);
    // Slack for the real time the calls take; nothing here waits for it.
    constexpr DWORD kSlack = 60000;
    for (DWORD timeout : {0u, 1u, 1000u, 10000000u}) {
        const DWORD before = GetTickCount();
        EXPECT_EQ(WaitForSingleObject(h, timeout), static_cast<DWORD>(WAIT_TIMEOUT)) << timeout;
        const DWORD moved = GetTickCount() - before;
        EXPECT_GE(moved, timeout);
        EXPECT_LT(moved, timeout + kSlack);
    }
    CloseHandle(h);
    machine_.Reattach();
    EXPECT_LT(GetTickCount(), 600000u + kSlack) << "the waits of the last process do not count";
}

TEST_F(SyncTest, HandlesThatAreNoEventAreRefused) {
    HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE file = CreateFileA("C:\\TEMP\\a.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("C:\\*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
    const HANDLE handles[] = {closed,
                              file,
                              search,
                              reinterpret_cast<HANDLE>(key),
                              nullptr,
                              INVALID_HANDLE_VALUE,
                              reinterpret_cast<HANDLE>(0x12344)};
    for (HANDLE h : handles) {
        SetLastError(0xBAD);
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED) << h;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
        SetLastError(0xBAD);
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_FAILED) << h;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
        EXPECT_FALSE(SetEvent(h)) << h;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
        EXPECT_FALSE(ResetEvent(h)) << h;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
    }
    // The file is still a file: refusing to wait on it closed nothing.
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "x", 1, &written, nullptr));
    CloseHandle(file);
    FindClose(search);
    RegCloseKey(key);
}

TEST_F(SyncTest, OnlyUnnamedEventsAreMade) {
    SetLastError(0xBAD);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "SetupDone"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // An empty name is no name; security attributes are taken and not needed.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE h = CreateEventA(&sa, TRUE, TRUE, "");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(h);
}

TEST_F(SyncTest, GetOverlappedResultReadsTheRecord) {
    struct Case {
        ULONG_PTR internal;
        BOOL result;
        DWORD error; // when FALSE
    };
    const Case cases[] = {
        {0, TRUE, 0},
        {0xC0000010, FALSE, ERROR_INVALID_FUNCTION},  // STATUS_INVALID_DEVICE_REQUEST
        {0xC0000005, FALSE, ERROR_NOACCESS},          // STATUS_ACCESS_VIOLATION
        {0xC0000120, FALSE, ERROR_OPERATION_ABORTED}, // STATUS_CANCELLED
        {0xC0070020, FALSE, ERROR_SHARING_VIOLATION}, // a Win32 error as NTSTATUS
        {0x103, FALSE, ERROR_IO_INCOMPLETE},          // STATUS_PENDING, not waited for
    };
    for (const Case& c : cases) {
        OVERLAPPED ov = {};
        ov.Internal = c.internal;
        ov.InternalHigh = 7;
        DWORD bytes = 0xDEAD;
        SetLastError(0xBAD);
        const BOOL ok = GetOverlappedResult(nullptr, &ov, &bytes, FALSE);
        EXPECT_EQ(ok, c.result) << std::hex << c.internal;
        if (!ok) {
            EXPECT_EQ(GetLastError(), c.error) << std::hex << c.internal;
        }
        if (c.error != ERROR_IO_INCOMPLETE) {
            EXPECT_EQ(bytes, 7u) << "the count is given also for a failed request";
        }
    }
    // A pending request whose event the program set itself is still incomplete.
    HANDLE h = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    OVERLAPPED ov = {};
    ov.Internal = 0x103;
    ov.hEvent = h;
    DWORD bytes = 0;
    EXPECT_FALSE(GetOverlappedResult(nullptr, &ov, &bytes, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
    CloseHandle(h);
}

using SyncDeathTest = SyncTest;

// The child of the death test shares this test's machine folder, which the parent removes.
TEST_F(SyncDeathTest, AWaitWithoutTimeOutThatNothingCanEndStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "fast");
    HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EXIT(WaitForSingleObject(h, INFINITE), ::testing::ExitedWithCode(3),
                "waits without a time-out.*\n.*waiting for: WaitForSingleObject on an auto-reset "
                "event \\(handle 0x[0-9A-F]+\\) that is not signalled, and no pending device "
                "request will signal it");
    OVERLAPPED ov = {}; // a pending request without an event
    ov.Internal = 0x103;
    DWORD bytes = 0;
    EXPECT_EXIT(GetOverlappedResult(nullptr, &ov, &bytes, TRUE), ::testing::ExitedWithCode(3),
                "waiting for: GetOverlappedResult");
    CloseHandle(h);
}

} // namespace
