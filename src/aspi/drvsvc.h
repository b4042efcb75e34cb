// Driver services: registering, starting, stopping and removing kernel-mode drivers
// through the Service Control Manager, and the probe that proves a started driver has
// created its device. Setup touches services nowhere else.
//
// The caller opens the manager itself (OpenSCManagerA, local machine, default database,
// SC_MANAGER_ALL_ACCESS) and passes its handle; each operation opens and closes its own
// service handle. The service name is also the display name and, for the probe, the
// device name. Every operation only answers TRUE or FALSE: it shows nothing and raises
// nothing, and the callers go on either way, so an existing, running or missing service
// never stops an installation or a removal.
#pragma once

#include "win32/win32.h"

// Registers `lpszName` as an automatically started kernel driver whose image is
// `lpszDriverPath` (a full path). FALSE when the service exists already, which leaves
// the existing registration as it is.
BOOL CreateDriverService(SC_HANDLE hManager, LPCSTR lpszName, LPCSTR lpszDriverPath);

// Starts the driver; FALSE when the service does not exist or does not start (a running
// one included).
BOOL StartDriverService(SC_HANDLE hManager, LPCSTR lpszName);

// Opens "\\.\<name>" and closes it at once: TRUE when the device is there.
BOOL OpenDriverDevice(LPCSTR lpszName);

// Stops the driver; FALSE when the service does not exist or is not running.
BOOL StopDriverService(SC_HANDLE hManager, LPCSTR lpszName);

// Removes the registration (at once when the driver is stopped); FALSE when the service
// does not exist.
BOOL DeleteDriverService(SC_HANDLE hManager, LPCSTR lpszName);
