// Install conditions: the platform and the controller check.
#include "aspi/conditions.h"

#include "aspi/aspicomp.h"
#include "aspi/drvsvc.h"

#include <cstring>

// The supported host adapters are a setting of this build: six share one vendor, the
// fourth is another vendor's.
const CONTROLLER_ID g_aSupportedControllers[SUPPORTED_CONTROLLER_COUNT] = {
    {0x1D4A, 0x0310}, {0x1D4A, 0x0320}, {0x1D4A, 0x0330}, {0x10B5, 0x9054},
    {0x1D4A, 0x0410}, {0x1D4A, 0x0420}, {0x1D4A, 0x0430},
};

namespace {

const char szCheckService[] = "VelPciCheck";
const char szCheckDevice[] = "\\\\.\\VelPciCheck";
const char szCheckFile[] = "\\VPciChk.sys";
const char szCheckPath[] = "\\drivers\\VPciChk.sys";

} // namespace

BOOL GetPlatformId(LPDWORD pdwPlatformId) {
    OSVERSIONINFOA osvi;
    std::memset(&osvi, 0, sizeof osvi);
    osvi.dwOSVersionInfoSize = sizeof osvi;
    if (!::GetVersionExA(&osvi))
        return FALSE;
    *pdwPlatformId = osvi.dwPlatformId;
    return TRUE;
}

BOOL QueryControllerPresent() {
    HANDLE hDevice = ::CreateFileA(szCheckDevice, 0, 0, NULL, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, NULL);
    if (hDevice == INVALID_HANDLE_VALUE)
        return FALSE;
    HANDLE hEvent = ::CreateEventA(NULL, TRUE, FALSE, NULL);
    if (hEvent == NULL) {
        ::CloseHandle(hDevice);
        return FALSE;
    }
    // The whole record starts zeroed: no stray bytes of the stack go to the driver, and a
    // driver that answers without writing bFound leaves it 0, not whatever was there.
    CONTROLLER_QUERY query;
    std::memset(&query, 0, sizeof query);
    query.nCount = SUPPORTED_CONTROLLER_COUNT;
    for (int i = 0; i < SUPPORTED_CONTROLLER_COUNT; i++) {
        query.dwVendorId[i] = g_aSupportedControllers[i].dwVendorId;
        query.dwDeviceId[i] = g_aSupportedControllers[i].dwDeviceId;
    }
    OVERLAPPED overlapped;
    std::memset(&overlapped, 0, sizeof overlapped);
    overlapped.hEvent = hEvent;

    // The request states the whole record both ways: a driver that takes the address as
    // the record reads and writes no more than the caller has, and one that checks the
    // lengths (as a real driver must) is satisfied.
    DWORD dwReturned = 0;
    BOOL bAnswer = TRUE;
    if (!::DeviceIoControl(hDevice, IOCTL_CONTROLLER_QUERY, &query, sizeof query, &query,
                           sizeof query, &dwReturned, &overlapped)) {
        if (::GetLastError() == ERROR_IO_PENDING)
            bAnswer = ::WaitForSingleObject(hEvent, INFINITE) == WAIT_OBJECT_0;
        else
            bAnswer = FALSE;
    }
    ::CloseHandle(hEvent);
    ::CloseHandle(hDevice);
    return bAnswer && query.bFound == 1;
}

BOOL RunControllerCheck() {
    // Without the system directory the driver has no defined place: the check cannot be
    // made and answers FALSE after the message.
    char szSystem[MAX_PATH];
    const UINT nLength = ::GetSystemDirectoryA(szSystem, 256);
    if (nLength == 0 || nLength >= 256 || nLength + sizeof(szCheckPath) > MAX_PATH) {
        ShowAspiMessage("Unable to determine system directory!");
        return FALSE;
    }
    SC_HANDLE hManager = ::OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);

    char szTarget[MAX_PATH];
    std::strcpy(szTarget, szSystem); // fits: checked above
    std::strcat(szTarget, szCheckPath);
    if (!CopyFromInstallSource(szCheckFile, szTarget))
        ShowAspiMessage("Error Code: %d, Could not load the VELTRA Setup driver!",
                        (int)::GetLastError());

    // A registration left by an earlier run goes first; then the driver is registered,
    // started and probed. None of the results decides anything: the query does.
    if (hManager != NULL) {
        StopDriverService(hManager, szCheckService);
        DeleteDriverService(hManager, szCheckService);
        CreateDriverService(hManager, szCheckService, szTarget);
        StartDriverService(hManager, szCheckService);
        OpenDriverDevice(szCheckService);
    }
    const BOOL bPresent = QueryControllerPresent();

    // The check driver goes again whatever it answered: a probe must not stay registered
    // as an automatically started driver, nor its file in the drivers directory.
    if (hManager != NULL) {
        StopDriverService(hManager, szCheckService);
        DeleteDriverService(hManager, szCheckService);
        ::CloseServiceHandle(hManager);
    }
    ::DeleteFileA(szTarget);
    return bPresent;
}
