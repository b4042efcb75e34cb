/*
 * Forwards the kernel's device calls through one process-wide table of function pointers, and
 * translates between Win32 errors and NTSTATUS values. SetDeviceIo fills the table; until then
 * opens, reads and writes fail with an error set here, and the queries answer false, zero or an
 * empty list. Both translations use the same list of pairs, so a listed error comes back unchanged
 * from its status.
 */
#include "sim/kernel/device_io.h"

#include <optional>
#include <utility>

namespace sim::devices {
namespace {

// Built on first use, so registering works even while other files' static objects are still being
// constructed.
std::optional<DeviceIo>& Io() {
    static std::optional<DeviceIo> io;
    return io;
}

// NT's status codes for the Win32 errors the models answer with.
constexpr std::pair<DWORD, ULONG_PTR> kStatuses[] = {
    {ERROR_INVALID_FUNCTION, 0xC0000010},    // STATUS_INVALID_DEVICE_REQUEST
    {ERROR_NOACCESS, 0xC0000005},            // STATUS_ACCESS_VIOLATION
    {ERROR_INVALID_PARAMETER, 0xC000000D},   // STATUS_INVALID_PARAMETER
    {ERROR_DEV_NOT_EXIST, 0xC00000C0},       // STATUS_DEVICE_DOES_NOT_EXIST
    {ERROR_NOT_READY, 0xC00000A3},           // STATUS_DEVICE_NOT_READY
    {ERROR_OPERATION_ABORTED, 0xC0000120},   // STATUS_CANCELLED
    {ERROR_INSUFFICIENT_BUFFER, 0xC0000023}, // STATUS_BUFFER_TOO_SMALL
};
constexpr ULONG_PTR kWin32Facility = 0xC0070000; // FACILITY_NTWIN32, severity error

} // namespace

void SetDeviceIo(const DeviceIo& io) {
    Io() = io;
}

HANDLE OpenDevice(const std::string& name, DWORD access, DWORD share, DWORD flags,
                  DWORD disposition) {
    if (!Io()) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return Io()->open(name, access, share, flags, disposition);
}

bool IsDeviceHandle(HANDLE handle) {
    return Io() && Io()->isDevice(handle);
}

BOOL ReadDevice(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    if (!Io()) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Io()->read(handle, buffer, size, read, overlapped);
}

BOOL WriteDevice(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written,
                 LPOVERLAPPED overlapped) {
    if (!Io()) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Io()->write(handle, buffer, size, written, overlapped);
}

int RunPendingRequests() {
    return Io() ? Io()->runPending() : 0;
}

std::vector<std::string> DescribePendingRequests(HANDLE event) {
    return Io() ? Io()->describePending(event) : std::vector<std::string>{};
}

ULONG_PTR StatusFromError(DWORD error) {
    if (error == NO_ERROR)
        return 0;
    for (const auto& [e, status] : kStatuses)
        if (e == error)
            return status;
    // An unlisted error goes into the low 16 bits: ERROR_FILE_NOT_FOUND (2) becomes 0xC0070002,
    // which ErrorFromStatus turns back into 2. Higher bits of the error are dropped.
    return kWin32Facility | (error & 0xFFFF);
}

DWORD ErrorFromStatus(ULONG_PTR status) {
    if (status == 0)
        return NO_ERROR;
    for (const auto& [e, st] : kStatuses)
        if (st == status)
            return e;
    // Tried after the list, so a status that has its own pair is never unpacked by its bits.
    if ((status & 0xFFFF0000) == kWin32Facility)
        return static_cast<DWORD>(status & 0xFFFF);
    return ERROR_GEN_FAILURE; // STATUS_UNSUCCESSFUL and the codes no model gives
}

} // namespace sim::devices
