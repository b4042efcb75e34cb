// Install conditions: the tests that setup runs before it copies anything. The platform
// test asks the system for its platform; the controller test installs the small
// controller-check driver VPciChk.sys for a moment (service and device "VelPciCheck") and
// asks it whether one of the supported SCSI host adapters is in the machine.
//
//     DWORD dwPlatformId;
//     if (GetPlatformId(&dwPlatformId) && dwPlatformId == VER_PLATFORM_WIN32_NT)
//         bPresent = RunControllerCheck();
#pragma once

#include "win32/win32.h"

#include <cstddef>

// The controller query's request and answer, 88 bytes, little-endian. The caller sets
// nCount and the first nCount (vendor, device) pairs; the driver writes bFound, 1 when a
// controller of one of those pairs is present.
struct CONTROLLER_QUERY {
    BYTE nCount;
    BYTE abReserved1[3];
    DWORD dwVendorId[10]; // entry i pairs with dwDeviceId[i]
    DWORD dwDeviceId[10];
    BYTE bFound;
    BYTE abReserved2[3];
};
static_assert(sizeof(CONTROLLER_QUERY) == 88, "the driver reads an 88-byte record");
static_assert(offsetof(CONTROLLER_QUERY, nCount) == 0);
static_assert(offsetof(CONTROLLER_QUERY, dwVendorId) == 4);
static_assert(offsetof(CONTROLLER_QUERY, dwDeviceId) == 44);
static_assert(offsetof(CONTROLLER_QUERY, bFound) == 84);

// The controller query: the driver receives the caller's buffer address directly.
#define IOCTL_CONTROLLER_QUERY CTL_CODE(FILE_DEVICE_UNKNOWN, 0xA00, METHOD_NEITHER, FILE_ANY_ACCESS)
static_assert(IOCTL_CONTROLLER_QUERY == 2238467);

// One supported host adapter.
struct CONTROLLER_ID {
    DWORD dwVendorId;
    DWORD dwDeviceId;
};

// The supported host adapters, in the order the query lists them.
#define SUPPORTED_CONTROLLER_COUNT 7
extern const CONTROLLER_ID g_aSupportedControllers[SUPPORTED_CONTROLLER_COUNT];

// The platform id of GetVersionExA (VER_PLATFORM_WIN32_NT, ...); FALSE when the version
// cannot be asked for, leaving *pdwPlatformId as it was.
BOOL GetPlatformId(LPDWORD pdwPlatformId);

// Asks the running controller-check driver whether a supported controller is present:
// FALSE when its device cannot be opened or the query fails. Waits without a time-out for
// a driver that accepts the query and answers it later.
BOOL QueryControllerPresent();

// Installs the controller-check driver (VPciChk.sys, from the current directory or a drive
// root, into the drivers directory; service VelPciCheck), asks it, and removes the service
// and the file again. TRUE when a supported controller is present. Problems with the
// driver's file are told in a message box; the check then answers FALSE.
BOOL RunControllerCheck();
