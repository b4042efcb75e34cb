// The installation status report.
#include "statusmif.h"

// The library is loaded only for the report: most machines have no systems-management
// client, and a missing library is no failure of the setup.
BOOL WriteInstallStatusMif(LPCSTR pszMifName, LPCSTR pszManufacturer, LPCSTR pszProduct,
                           LPCSTR pszVersion, LPCSTR pszLocale, LPCSTR pszSerialNumber,
                           LPCSTR pszStatusMessage, BOOL bSuccess) {
    HMODULE hLibrary = LoadLibraryA("ismif32.dll");
    if (hLibrary == NULL)
        return FALSE;

    // GetProcAddress gives a FARPROC; the cast through void (*)(void) tells the compiler
    // that the entry point is taken at its real type.
    PFNINSTALLSTATUSMIF pfnInstallStatusMif =
        (PFNINSTALLSTATUSMIF)(void (*)(void))GetProcAddress(hLibrary, "InstallStatusMIF");
    if (pfnInstallStatusMif == NULL) {
        FreeLibrary(hLibrary);
        return FALSE;
    }

    // The library's parameters are LPSTR, but it only reads the texts.
    BOOL bResult = pfnInstallStatusMif((LPSTR)pszMifName, (LPSTR)pszManufacturer, (LPSTR)pszProduct,
                                       (LPSTR)pszVersion, (LPSTR)pszLocale, (LPSTR)pszSerialNumber,
                                       (LPSTR)pszStatusMessage, bSuccess);
    FreeLibrary(hLibrary);
    return bResult;
}
