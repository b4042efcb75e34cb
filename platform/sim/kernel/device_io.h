// The kernel's door to the devices of loaded drivers.
//
// The devices (sim/devices) sit above the kernel: they keep their handles in the kernel's
// handle table, read runtime.ini and signal its events. The kernel reaches them only
// through the calls below, which forward to what sim::devices::Install registered. Until
// then no device exists: "\\.\NAME" is not found and no request is ever pending.
#pragma once

#include "win32/win32.h"

#include <string>
#include <vector>

namespace sim::devices {

// What the device layer gives the kernel; every member is set.
struct DeviceIo {
    using Open = HANDLE(const std::string& name, DWORD access, DWORD share, DWORD flags,
                        DWORD disposition);
    using IsDevice = bool(HANDLE handle);
    using Read = BOOL(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read,
                      LPOVERLAPPED overlapped);
    using Write = BOOL(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written,
                       LPOVERLAPPED overlapped);
    using RunPending = int();
    using DescribePending = std::vector<std::string>(HANDLE event);

    Open* open;
    IsDevice* isDevice;
    Read* read;
    Write* write;
    RunPending* runPending;
    DescribePending* describePending;
};

// Registers the device layer for the rest of the process.
void SetDeviceIo(const DeviceIo& io);

// CreateFileA of "\\.\NAME": a handle on the device NAME, or INVALID_HANDLE_VALUE with the
// last error set as NT sets it (ERROR_FILE_NOT_FOUND when no such device exists,
// ERROR_SHARING_VIOLATION when an open handle's sharing forbids this one). With CreateFileA's
// creation disposition: OPEN_EXISTING and OPEN_ALWAYS open the device; the dispositions
// that create or truncate fail with ERROR_INVALID_PARAMETER.
HANDLE OpenDevice(const std::string& name, DWORD access, DWORD share, DWORD flags,
                  DWORD disposition);

// ReadFile and WriteFile on a handle from OpenDevice: the driver model answers.
bool IsDeviceHandle(HANDLE handle);
BOOL ReadDevice(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteDevice(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written,
                 LPOVERLAPPED overlapped);

// Requests left pending on overlapped handles. Whenever the program waits
// (WaitForSingleObject, GetOverlappedResult with bWait), each pending request whose driver
// is still loaded is offered to its model again (Driver::Resume); a request it answers is
// completed: the OVERLAPPED gets the final status in Internal (0 for success, else an
// NTSTATUS) and the byte count in InternalHigh, and its hEvent, when it names an event, is
// signalled. Returns how many completed. A request whose driver has stopped stays pending;
// closing the device handle drops its pending requests without touching their OVERLAPPED.
int RunPendingRequests();
// The requests still pending whose hEvent is `event`, described for the message of a wait
// that can never end ("\\.\VelPciCheck: DeviceIoControl code 2238467 (0x00222803)").
std::vector<std::string> DescribePendingRequests(HANDLE event);

// The NTSTATUS an OVERLAPPED's Internal holds for a Win32 error, and back: NT's own codes
// for the errors the models give, else the NTSTATUS form of a Win32 error (0xC007xxxx).
ULONG_PTR StatusFromError(DWORD error);
DWORD ErrorFromStatus(ULONG_PTR status);
inline constexpr ULONG_PTR kStatusPending = 0x00000103; // STATUS_PENDING

} // namespace sim::devices
