#include "aspi/drvsvc.h"

#include <cstring>

namespace {

// Opens the service with all access, asks `call` of it and closes it again; FALSE without
// calling when the service cannot be opened (it does not exist).
template <class CALL>
BOOL OnService(SC_HANDLE hManager, LPCSTR lpszName, CALL call) {
    SC_HANDLE hService = ::OpenServiceA(hManager, lpszName, SERVICE_ALL_ACCESS);
    if (hService == NULL)
        return FALSE;
    const BOOL bResult = call(hService);
    ::CloseServiceHandle(hService);
    return bResult;
}

} // namespace

BOOL CreateDriverService(SC_HANDLE hManager, LPCSTR lpszName, LPCSTR lpszDriverPath) {
    SC_HANDLE hService = ::CreateServiceA(
        hManager, lpszName, lpszName, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
        SERVICE_ERROR_NORMAL, lpszDriverPath, NULL, NULL, NULL, NULL, NULL);
    // No error counts as success, ERROR_SERVICE_EXISTS included: an existing registration
    // stays as it is.
    if (hService == NULL)
        return FALSE;
    ::CloseServiceHandle(hService);
    return TRUE;
}

BOOL StartDriverService(SC_HANDLE hManager, LPCSTR lpszName) {
    return OnService(hManager, lpszName,
                     [](SC_HANDLE hService) { return ::StartServiceA(hService, 0, NULL); });
}

// The device path is built in a buffer of 64 characters; a name that does not fit (more
// than 59 characters) is refused rather than cut, so no other device is ever opened.
BOOL OpenDriverDevice(LPCSTR lpszName) {
    static const char kPrefix[] = "\\\\.\\";
    char szPath[64];
    const size_t nPrefix = sizeof(kPrefix) - 1;
    const size_t nName = std::strlen(lpszName);
    if (nPrefix + nName >= sizeof(szPath))
        return FALSE;
    std::memcpy(szPath, kPrefix, nPrefix);
    std::memcpy(szPath + nPrefix, lpszName, nName + 1);
    HANDLE hDevice = ::CreateFileA(szPath, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, NULL);
    if (hDevice == INVALID_HANDLE_VALUE)
        return FALSE;
    ::CloseHandle(hDevice);
    return TRUE;
}

BOOL StopDriverService(SC_HANDLE hManager, LPCSTR lpszName) {
    return OnService(hManager, lpszName, [](SC_HANDLE hService) {
        SERVICE_STATUS status; // filled in, not read
        return ::ControlService(hService, SERVICE_CONTROL_STOP, &status);
    });
}

BOOL DeleteDriverService(SC_HANDLE hManager, LPCSTR lpszName) {
    return OnService(hManager, lpszName,
                     [](SC_HANDLE hService) { return ::DeleteService(hService); });
}
