// The installation status report to the systems-management software: a status MIF
// written through "InstallStatusMIF" of the optional library "ismif32.dll".
#pragma once

#include "win32/win32.h"

// The entry point of the status library.
typedef BOOL(WINAPI* PFNINSTALLSTATUSMIF)(LPSTR szMifName, LPSTR szManufacturer, LPSTR szProduct,
                                          LPSTR szVersion, LPSTR szLocale, LPSTR szSerialNumber,
                                          LPSTR szStatusMessage, BOOL bSuccess);

// Loads the library, reports the outcome and frees the library again. Returns the
// library's answer; FALSE when the library or its entry point is missing. The serial
// number may be NULL.
BOOL WriteInstallStatusMif(LPCSTR pszMifName, LPCSTR pszManufacturer, LPCSTR pszProduct,
                           LPCSTR pszVersion, LPCSTR pszLocale, LPCSTR pszSerialNumber,
                           LPCSTR pszStatusMessage, BOOL bSuccess);
