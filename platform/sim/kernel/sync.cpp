// Events, waiting on them, and the results of overlapped requests.
#include "sim/kernel/sync.h"

#include "sim/kernel/device_io.h"
#include "sim/kernel/handles.h"
#include "sim/kernel/machine.h"
#include "sim/sim.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace sim {
namespace {

class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled)
        : manualReset(manualReset), signalled(signalled) {}
    const bool manualReset;
    bool signalled;
};

EventObject* EventOf(HANDLE h) {
    return LookupHandleAs<EventObject>(h);
}

// The clock's advance by timed-out waits, for the machine attached now.
struct WaitedClock {
    std::uint64_t attach = 0;
    std::uint64_t milliseconds = 0;
};

WaitedClock& Clock() {
    static WaitedClock clock;
    if (clock.attach != AttachCount())
        clock = {AttachCount(), 0};
    return clock;
}

std::string HandleText(HANDLE h) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lX",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(h)));
    return text;
}

// What a wait on the event waits for, for the message of a wait that cannot end.
std::string DescribeEventWait(HANDLE h, const EventObject& e) {
    std::string what = std::string(e.manualReset ? "a manual-reset" : "an auto-reset") +
                       " event (handle " + HandleText(h) + ") that is not signalled";
    const std::vector<std::string> pending = devices::DescribePendingRequests(h);
    if (pending.empty())
        return what + ", and no pending device request will signal it";
    what += "; the device requests that would signal it stay pending:";
    for (const std::string& p : pending)
        what += "\n    " + p;
    return what;
}

// A signalled event ends a wait; an auto-reset event is reset by it.
bool TakeSignal(EventObject& e) {
    if (!e.signalled)
        return false;
    if (!e.manualReset)
        e.signalled = false;
    return true;
}

} // namespace

void EndProgramThatWaits(const char* why, const std::string& in, int exitCode) {
    std::fprintf(stderr, "simulated machine: %s\n  %s\n", why, in.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    Detach();
    std::_Exit(exitCode);
}

void EndWaitingForever(const std::string& what) {
    EndProgramThatWaits("the program waits without a time-out for something that can never "
                        "happen (the machine runs nothing else meanwhile)",
                        "waiting for: " + what, kWaitsForeverExitCode);
}

std::uint64_t WaitedMilliseconds() {
    return Clock().milliseconds;
}

void PassTimeOut(std::uint32_t milliseconds) {
    Clock().milliseconds += milliseconds;
}

} // namespace sim

using namespace sim;

extern "C" {

// Only unnamed events: a name, which would make the event visible to other processes, is
// not supported and fails with ERROR_NOT_SUPPORTED and a message (an empty name is no name,
// as on NT). The security attributes are ignored: no other process can inherit the handle.
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName) {
    (void)lpEventAttributes;
    if (lpName && *lpName) {
        std::fprintf(stderr,
                     "simulated machine: CreateEventA: a named event (\"%s\") is not "
                     "supported\n",
                     lpName);
        ::SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE h =
        InsertHandle(std::make_unique<EventObject>(bManualReset != FALSE, bInitialState != FALSE));
    ::SetLastError(NO_ERROR);
    return h;
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
    EventObject* e = EventOf(hEvent);
    if (!e)
        return Fail(ERROR_INVALID_HANDLE);
    e->signalled = true;
    return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
    EventObject* e = EventOf(hEvent);
    if (!e)
        return Fail(ERROR_INVALID_HANDLE);
    e->signalled = false;
    return TRUE;
}

// Events are the only objects that can be waited for here. Other handles fail with
// ERROR_INVALID_HANDLE: for handles NT cannot wait on either (keys, searches, closed or
// made-up values) that is NT's answer; files, devices and the current process, which NT
// can wait on, are not supported (a message says so).
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    EventObject* e = EventOf(hHandle);
    if (!e) {
        if (LookupHandle(hHandle) || hHandle == reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
            std::fprintf(stderr,
                         "simulated machine: WaitForSingleObject: waiting on handle %s, "
                         "which is no event, is not supported\n",
                         HandleText(hHandle).c_str());
        ::SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (TakeSignal(*e))
        return WAIT_OBJECT_0;
    // Nothing runs while the program waits but the device requests that are due.
    devices::RunPendingRequests();
    e = EventOf(hHandle);
    if (!e) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (TakeSignal(*e))
        return WAIT_OBJECT_0;
    if (dwMilliseconds == INFINITE)
        EndWaitingForever("WaitForSingleObject on " + DescribeEventWait(hHandle, *e));
    // Nothing else can signal the event: the time-out passes at once.
    Clock().milliseconds += dwMilliseconds;
    return WAIT_TIMEOUT;
}

// Nothing runs meanwhile that the program could wait for, so the time passes at once:
// GetTickCount moves on by it, as after a wait that timed out. Sleep(INFINITE) can never
// end and stops the program as a wait without a time-out does.
void WINAPI Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == INFINITE)
        EndWaitingForever("Sleep(INFINITE)");
    Clock().milliseconds += dwMilliseconds;
}

// Reads the result from the OVERLAPPED as Windows does. With bWait, a request still
// pending is waited for on the OVERLAPPED's event, or, without one, until the device
// requests that are due have run (on NT: on the file handle). The handle itself is not
// looked at.
BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
    (void)hFile;
    if (!lpOverlapped || !lpNumberOfBytesTransferred)
        return Fail(ERROR_INVALID_PARAMETER);
    if (lpOverlapped->Internal == devices::kStatusPending) {
        if (!bWait)
            return Fail(ERROR_IO_INCOMPLETE);
        const HANDLE event = reinterpret_cast<HANDLE>(
            reinterpret_cast<ULONG_PTR>(lpOverlapped->hEvent) & ~static_cast<ULONG_PTR>(1));
        if (event) {
            if (::WaitForSingleObject(event, INFINITE) == WAIT_FAILED)
                return FALSE;
        } else {
            devices::RunPendingRequests();
            if (lpOverlapped->Internal == devices::kStatusPending)
                EndWaitingForever("GetOverlappedResult on a request without an event that its "
                                  "driver does not complete");
        }
        // The event was set by the program itself while the request is still pending.
        if (lpOverlapped->Internal == devices::kStatusPending)
            return Fail(ERROR_IO_INCOMPLETE);
    }
    *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
    // Success and informational codes (the high bit clear) succeed; warnings and errors fail.
    if (lpOverlapped->Internal & 0x80000000u)
        return Fail(devices::ErrorFromStatus(lpOverlapped->Internal));
    return TRUE;
}

} // extern "C"
