// The ASPI components: the driver, the uninstall programs, the interface DLL and the
// saving and restoring of the DLLs found on the fixed drives.
#include "aspi/aspicomp.h"

#include "afx/winapp.h"
#include "aspi/drvsvc.h"
#include "engine/distsource.h"

#include <cstdarg>
#include <cstring>

// The site that hears of failed steps; NULL until the application registers.
static CAspiReportSite* s_pReportSite = NULL;

const char* const g_apszDrives[26] = {
    "a:", "b:", "c:", "d:", "e:", "f:", "g:", "h:", "i:", "j:", "k:", "l:", "m:",
    "n:", "o:", "p:", "q:", "r:", "s:", "t:", "u:", "v:", "w:", "x:", "y:", "z:"};

namespace {

const char szDriverFile[] = "\\VeAspi32.sys";
const char szDriverName[] = "VeAspi32.sys";
const char szDriverPath[] = "\\drivers\\VeAspi32.sys";
const char szDriverService[] = "VelAspi32";
const char szStdDriverPath[] = "\\drivers\\Aspi32.sys";
const char szStdDriverName[] = "Aspi32.sys";
const char szStdDriverService[] = "Aspi32";
const char szDistributionDll[] = "\\VAspi32.dll";
const char szSavedDll[] = "\\" ASPI_SAVED_DLL_NAME;
const char szNoSystemDir[] = "Unable to determine system directory!";

// The longest name a step appends to the system directory.
const int nLongestSystemName = sizeof(szDriverPath) - 1;

// Where CopyFromSource starts: the first folder of the search order (the current one).
const int nCurrentDirectory = 0;

// pszFirst followed by pszSecond in a path buffer of MAX_PATH characters. When the first
// ends with a backslash and the second begins with one ("A:\" and "\VAspi32.dll"), only
// one is kept. FALSE, with an empty result, when the path does not fit: a path is never
// cut into another one.
BOOL BuildPath(LPSTR pszPath, LPCSTR pszFirst, LPCSTR pszSecond) {
    const size_t nFirst = std::strlen(pszFirst);
    if (nFirst > 0 && pszFirst[nFirst - 1] == '\\' && pszSecond[0] == '\\')
        pszSecond++;
    const size_t nSecond = std::strlen(pszSecond);
    pszPath[0] = '\0';
    if (nFirst + nSecond >= MAX_PATH)
        return FALSE;
    std::memcpy(pszPath, pszFirst, nFirst);
    std::memcpy(pszPath + nFirst, pszSecond, nSecond + 1);
    return TRUE;
}

// The system directory, asked for with a buffer of nAsk characters. A directory that
// cannot be determined, or one too long for the names the steps append to it, is told to
// the user; the caller's step then ends, as its paths would have no defined folder.
BOOL GetSystemFolder(LPSTR pszSystem, UINT nAsk) {
    const UINT nLength = ::GetSystemDirectoryA(pszSystem, nAsk);
    if (nLength == 0 || nLength >= nAsk || nLength + nLongestSystemName >= MAX_PATH) {
        ShowAspiMessage(szNoSystemDir);
        return FALSE;
    }
    return TRUE;
}

// The two steps that touch services open the manager (no manager, as on Windows 95:
// NULL, and the service calls are passed over) and ask for the system directory with a
// buffer of MAX_PATH. FALSE, with the manager closed again, when the directory cannot be
// determined.
BOOL OpenManagerAndSystemFolder(SC_HANDLE* phManager, LPSTR pszSystem) {
    *phManager = ::OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (GetSystemFolder(pszSystem, MAX_PATH))
        return TRUE;
    if (*phManager != NULL)
        ::CloseServiceHandle(*phManager);
    *phManager = NULL;
    return FALSE;
}

// Whether a directory search for the path finds an entry of that name (letter case
// ignored); a match of the short name alone does not count.
BOOL FindEntryNamed(LPCSTR pszPath, LPCSTR pszName) {
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(pszPath, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    const BOOL bFound = ::lstrcmpiA(fd.cFileName, pszName) == 0;
    ::FindClose(hFind);
    return bFound;
}

// One folder of the search order (GetDistributionFolders' distFixedSteps).
BOOL CopyFromOne(LPCSTR pszFileName, LPCSTR pszDestination, LPCSTR pszFolder) {
    char szSource[MAX_PATH];
    if (!BuildPath(szSource, pszFolder, pszFileName)) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    return ::CopyFileA(szSource, pszDestination, FALSE);
}

// The search order, starting from its folder nFirst and going on with the others from
// the first (nFirst itself is not tried twice). *pnServed, when given, tells which
// folder served.
BOOL CopyFromSource(LPCSTR pszFileName, LPCSTR pszDestination, int nFirst, int* pnServed) {
    CStringArray folders;
    GetDistributionFolders(distFixedSteps, NULL, 0, folders);
    const int nCount = static_cast<int>(folders.GetSize());
    for (int n = -1; n < nCount; n++) {
        const int i = n < 0 ? nFirst : n;
        if ((n >= 0 && i == nFirst) || i < 0 || i >= nCount)
            continue;
        if (CopyFromOne(pszFileName, pszDestination, folders[i])) {
            if (pnServed != NULL)
                *pnServed = i;
            return TRUE;
        }
    }
    return FALSE;
}

// Whether the installed driver gives way to the distribution's. Only the major and minor
// version count, compared as unsigned numbers, and an equal or higher installed version
// stays. When a version cannot be read the rule leans to what is known: an installed file
// without version information is no driver release we can keep, so it is replaced; a
// versioned installed driver is kept when the distribution's version is unknown (its file
// has none, or no comparison copy could be made), rather than being replaced blindly.
BOOL MustReplaceDriver(BOOL bInstalled, DWORD dwInstalled, BOOL bNew, DWORD dwNew) {
    if (!bInstalled)
        return TRUE;
    if (!bNew)
        return FALSE;
    return dwInstalled < dwNew;
}

// Copies a file of the distribution into the system directory; a failure is told with the
// last error and the destination.
void CopyToSystemFolder(LPCSTR pszSystem, LPCSTR pszFileName, LPCSTR pszTargetName,
                        LPCSTR pszFailure) {
    char szTarget[MAX_PATH];
    BuildPath(szTarget, pszSystem, pszTargetName); // fits: GetSystemFolder left room
    if (!CopyFromInstallSource(pszFileName, szTarget))
        ShowAspiMessage(pszFailure, (int)::GetLastError(), szTarget);
}

// Whether a path contains "windows\system", letter case ignored.
BOOL IsWindowsSystemPath(LPCSTR pszPath) {
    char szLower[MAX_PATH];
    std::strcpy(szLower, pszPath); // pszPath was built in a MAX_PATH buffer
    ::CharLowerA(szLower);
    return std::strstr(szLower, "windows\\system") != NULL;
}

// The version resource of a file as a block of *pdwSize bytes, to be freed with delete[];
// NULL when the file has none. The size asked for leaves room for the system's own use;
// only the resource itself, as long as its first WORD says, is the file's.
BYTE* ReadVersionBlock(LPCSTR pszPath, DWORD* pdwSize) {
    DWORD dwHandle = 0;
    const DWORD dwSize = ::GetFileVersionInfoSizeA(pszPath, &dwHandle);
    if (dwSize < sizeof(WORD))
        return NULL;
    BYTE* pBlock = new BYTE[dwSize];
    if (!::GetFileVersionInfoA(pszPath, dwHandle, dwSize, pBlock)) {
        delete[] pBlock;
        return NULL;
    }
    const DWORD dwLength = pBlock[0] | ((DWORD)pBlock[1] << 8);
    *pdwSize = dwLength < dwSize ? dwLength : dwSize;
    return pBlock;
}

// Whether two files hold the same bytes. A file that cannot be read is never the same.
BOOL SameFileContents(LPCSTR pszFirst, LPCSTR pszSecond) {
    HANDLE hFirst = ::CreateFileA(pszFirst, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFirst == INVALID_HANDLE_VALUE)
        return FALSE;
    HANDLE hSecond = ::CreateFileA(pszSecond, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, NULL);
    if (hSecond == INVALID_HANDLE_VALUE) {
        ::CloseHandle(hFirst);
        return FALSE;
    }
    BOOL bSame = TRUE;
    for (;;) {
        BYTE abFirst[4096];
        BYTE abSecond[4096];
        DWORD dwFirst = 0;
        DWORD dwSecond = 0;
        if (!::ReadFile(hFirst, abFirst, sizeof(abFirst), &dwFirst, NULL) ||
            !::ReadFile(hSecond, abSecond, sizeof(abSecond), &dwSecond, NULL) ||
            dwFirst != dwSecond || std::memcmp(abFirst, abSecond, dwFirst) != 0) {
            bSame = FALSE;
            break;
        }
        if (dwFirst == 0)
            break;
    }
    ::CloseHandle(hSecond);
    ::CloseHandle(hFirst);
    return bSame;
}

// Whether a path names an existing file (a folder of that name is no file).
BOOL FileExists(LPCSTR pszPath) {
    const DWORD dwAttributes = ::GetFileAttributesA(pszPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES &&
           (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Copies pszOld to pszNew, replacing it, and checks the copy byte for byte: a copy that
// differs is deleted again. FALSE, with the error of the failed copy (ERROR_WRITE_FAULT
// for a copy that differs), when no sound copy exists.
BOOL CopyChecked(LPCSTR pszOld, LPCSTR pszNew) {
    if (!::CopyFileA(pszOld, pszNew, FALSE))
        return FALSE;
    if (SameFileContents(pszOld, pszNew))
        return TRUE;
    ::DeleteFileA(pszNew);
    ::SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}

// What the walk over a folder tree knows besides the two names: the system directory
// (with its final backslash; empty when unknown), whose DLL is saved and put back whatever
// the Windows folder is called, and, when saving, the version resource of the DLL this
// setup installs, which is never saved as an original.
struct CRenameWalk {
    LPCSTR pszFindName;
    LPCSTR pszNewName;
    char szSystemPrefix[MAX_PATH];
    BYTE* pOurBlock;
    DWORD dwOurBlock;
};

// The version resource of the distribution's VAspi32.dll, read from a copy in the
// temporary folder under a name no file has (deleted again, so nothing of the user's is
// touched); NULL when there is no copy or it has none.
BYTE* ReadOurVersionBlock(DWORD* pdwSize) {
    char szTemp[MAX_PATH];
    const DWORD nLength = ::GetTempPathA(MAX_PATH, szTemp);
    if (nLength == 0 || nLength >= MAX_PATH)
        return NULL;
    char szCopy[MAX_PATH];
    BOOL bFree = FALSE;
    const DWORD dwStart = ::GetTickCount();
    for (DWORD i = 0; i < 100 && !bFree; i++) {
        char szName[16];
        ::wsprintfA(szName, "\\VA%06lX.TMP", (dwStart + i) & 0xFFFFFF);
        bFree = BuildPath(szCopy, szTemp, szName) &&
                ::GetFileAttributesA(szCopy) == INVALID_FILE_ATTRIBUTES;
    }
    if (!bFree)
        return NULL;
    BYTE* pBlock = NULL;
    if (CopyFromInstallSource(szDistributionDll, szCopy))
        pBlock = ReadVersionBlock(szCopy, pdwSize);
    ::DeleteFileA(szCopy);
    return pBlock;
}

// Whether a file is the DLL this setup installs: its version resource is ours, byte for
// byte.
BOOL IsOurDll(LPCSTR pszPath, const BYTE* pOurBlock, DWORD dwOurBlock) {
    if (pOurBlock == NULL)
        return FALSE;
    DWORD dwSize = 0;
    BYTE* pBlock = ReadVersionBlock(pszPath, &dwSize);
    const BOOL bOurs =
        pBlock != NULL && dwSize == dwOurBlock && std::memcmp(pBlock, pOurBlock, dwSize) == 0;
    delete[] pBlock;
    return bOurs;
}

void BeginWalk(CRenameWalk* pWalk, LPCSTR lpszFindName, LPCSTR lpszNewName) {
    pWalk->pszFindName = lpszFindName;
    pWalk->pszNewName = lpszNewName;
    pWalk->pOurBlock = NULL;
    pWalk->dwOurBlock = 0;
    char szSystem[MAX_PATH];
    const UINT nLength = ::GetSystemDirectoryA(szSystem, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH || !BuildPath(pWalk->szSystemPrefix, szSystem, "\\"))
        pWalk->szSystemPrefix[0] = '\0';
    if (::lstrcmpiA(lpszNewName, ASPI_SAVED_DLL_NAME) == 0)
        pWalk->pOurBlock = ReadOurVersionBlock(&pWalk->dwOurBlock);
}

void EndWalk(CRenameWalk* pWalk) {
    delete[] pWalk->pOurBlock;
    pWalk->pOurBlock = NULL;
}

// One hit in the folder P (ending with a backslash): P + find name is copied to
// P + new name and then deleted.
void RenameHit(const CRenameWalk& walk, LPCSTR pszPrefix) {
    char szOld[MAX_PATH];
    char szNew[MAX_PATH];
    // A hit whose old or new path does not fit the buffers is left where it is.
    if (!BuildPath(szOld, pszPrefix, walk.pszFindName) ||
        !BuildPath(szNew, pszPrefix, walk.pszNewName))
        return;
    // Folders under "windows\system" are left alone, except the system directory itself:
    // its DLL is the one InstallAspiDll replaces, so it is saved and put back wherever the
    // Windows folder is.
    if (IsWindowsSystemPath(szOld) && ::lstrcmpiA(pszPrefix, walk.szSystemPrefix) != 0)
        return;
    const BOOL bSaving = ::lstrcmpiA(walk.pszNewName, ASPI_SAVED_DLL_NAME) == 0;
    if (bSaving) {
        // A folder that holds a saved copy already (an earlier installation's) keeps it,
        // and the hit stays too: copying over it would lose the DLL that was there first.
        if (::GetFileAttributesA(szNew) != INVALID_FILE_ATTRIBUTES)
            return;
        // The DLL an earlier run of this setup put there is no original.
        if (IsOurDll(szOld, walk.pOurBlock, walk.dwOurBlock))
            return;
    }
    // The found file goes only once a sound copy of it is made.
    if (!CopyChecked(szOld, szNew)) {
        // One path in the text: the message buffer holds 512 characters.
        ShowAspiMessage("Error Code: %d, Could not copy the file %s to %s !", (int)::GetLastError(),
                        szOld, walk.pszNewName);
        return;
    }
    ::DeleteFileA(szOld);
}

void WalkTree(const CRenameWalk& walk, LPCSTR lpszFolder) {
    // A folder too deep for the buffers is not searched: its paths would be cut.
    char szPrefix[MAX_PATH];
    char szPath[MAX_PATH];
    if (!BuildPath(szPrefix, lpszFolder, "\\") || !BuildPath(szPath, szPrefix, "*.*"))
        return;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(szPath, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if (::lstrcmpiA(fd.cFileName, walk.pszFindName) == 0) {
            // A folder named like the DLL is no copy of it: neither entered nor touched.
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                RenameHit(walk, szPrefix);
            continue;
        }
        if (std::strcmp(fd.cFileName, ".") == 0 || std::strcmp(fd.cFileName, "..") == 0)
            continue;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            BuildPath(szPath, szPrefix, fd.cFileName))
            WalkTree(walk, szPath);
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
}

} // namespace

// The callers' formats are fixed and short, their %s arguments paths of at most
// MAX_PATH - 1 characters and their %d error codes, so the texts fit the buffer.
void ShowAspiMessage(LPCSTR pszFormat, ...) {
    char szText[512];
    va_list args;
    va_start(args, pszFormat);
    ::wvsprintfA(szText, pszFormat, args);
    va_end(args);
    HWND hOwner = s_pReportSite != NULL ? s_pReportSite->GetReportOwner() : NULL;
    ::MessageBoxA(hOwner, szText, AfxGetAppName(), MB_ICONEXCLAMATION | MB_OK);
    if (s_pReportSite != NULL)
        s_pReportSite->OnStepFailed(szText);
}

void SetAspiReportSite(CAspiReportSite* pSite) {
    s_pReportSite = pSite;
}

BOOL GetFileVersionMS(LPCSTR lpszPath, LPDWORD lpdwVersionMS) {
    DWORD dwHandle = 0;
    const DWORD dwSize = ::GetFileVersionInfoSizeA(lpszPath, &dwHandle);
    if (dwSize == 0)
        return FALSE;
    BYTE* pBlock = new BYTE[dwSize];
    BOOL bResult = FALSE;
    if (::GetFileVersionInfoA(lpszPath, dwHandle, dwSize, pBlock)) {
        VS_FIXEDFILEINFO* pInfo = NULL;
        UINT uLength = 0;
        if (::VerQueryValueA(pBlock, "\\", (LPVOID*)&pInfo, &uLength) && pInfo != NULL &&
            uLength >= sizeof(VS_FIXEDFILEINFO)) {
            *lpdwVersionMS = pInfo->dwFileVersionMS;
            bResult = TRUE;
        }
    }
    delete[] pBlock;
    return bResult;
}

BOOL CopyFromInstallSource(LPCSTR lpszFileName, LPCSTR lpszDestination) {
    return CopyFromSource(lpszFileName, lpszDestination, nCurrentDirectory, NULL);
}

void InstallAspiDriver() {
    char szSystem[MAX_PATH];
    SC_HANDLE hManager = NULL;
    if (!OpenManagerAndSystemFolder(&hManager, szSystem))
        return;
    char szTarget[MAX_PATH];
    char szCompare[MAX_PATH];
    BuildPath(szTarget, szSystem, szDriverPath);
    BuildPath(szCompare, szSystem, szDriverFile);

    // An installed driver is compared with the distribution's through a copy of the
    // latter beside the drivers directory; the final copy starts from the same source.
    BOOL bWrite = TRUE;
    int nSource = nCurrentDirectory;
    if (FindEntryNamed(szTarget, szDriverName)) {
        const BOOL bCompared = CopyFromSource(szDriverFile, szCompare, nCurrentDirectory, &nSource);
        DWORD dwInstalled = 0;
        DWORD dwNew = 0;
        const BOOL bInstalled = GetFileVersionMS(szTarget, &dwInstalled);
        const BOOL bNew = bCompared && GetFileVersionMS(szCompare, &dwNew);
        bWrite = MustReplaceDriver(bInstalled, dwInstalled, bNew, dwNew);
    }
    if (bWrite && !CopyFromSource(szDriverFile, szTarget, nSource, NULL))
        ShowAspiMessage("Error Code: %d, Could not find Veltra VeAspi32.sys!",
                        (int)::GetLastError());
    ::DeleteFileA(szCompare);

    // The results are not looked at: the services never stop the installation.
    if (hManager != NULL) {
        CreateDriverService(hManager, szDriverService, szTarget);
        StartDriverService(hManager, szDriverService);
        OpenDriverDevice(szDriverService);
        StopDriverService(hManager, szStdDriverService);
        DeleteDriverService(hManager, szStdDriverService);
        ::CloseServiceHandle(hManager);
    }
}

void InstallUninstallPrograms() {
    char szSystem[MAX_PATH];
    if (!GetSystemFolder(szSystem, 256))
        return;
    // The second copy is made whatever became of the first.
    CopyToSystemFolder(szSystem, "\\_instpgm.exe", "\\_instpgm.exe",
                       "Error Code: %d, Could not copy the file _instpgm.exe to %s !");
    CopyToSystemFolder(szSystem, "\\_vwdinst.exe", "\\_vwdinst.exe",
                       "Error Code: %d, Could not copy the file _vwdinst.exe to %s !");
}

void InstallAspiDll() {
    char szSystem[MAX_PATH];
    if (!GetSystemFolder(szSystem, 256))
        return;
    // The DLL that is there is replaced only once its saved copy exists, unless it is the
    // one this setup installs. The walk over the fixed drives saved it already; when it
    // could not, one more try is made here, and a DLL that cannot be saved stays.
    char szTarget[MAX_PATH];
    char szSaved[MAX_PATH];
    BuildPath(szTarget, szSystem, "\\wnAspi32.dll"); // fits: GetSystemFolder left room
    BuildPath(szSaved, szSystem, szSavedDll);
    if (FileExists(szTarget) && !FileExists(szSaved)) {
        DWORD dwOurBlock = 0;
        BYTE* pOurBlock = ReadOurVersionBlock(&dwOurBlock);
        const BOOL bOurs = IsOurDll(szTarget, pOurBlock, dwOurBlock);
        delete[] pOurBlock;
        if (!bOurs && !CopyChecked(szTarget, szSaved)) {
            ShowAspiMessage("Error Code: %d, Could not save the file %s as " ASPI_SAVED_DLL_NAME
                            ", so it is not replaced !",
                            (int)::GetLastError(), szTarget);
            return;
        }
    }
    CopyToSystemFolder(szSystem, szDistributionDll, "\\wnAspi32.dll",
                       "Error Code: %d, Could not copy the file wnAspi32.dll to %s !");
}

void RenameFilesInTree(LPCSTR lpszFolder, LPCSTR lpszFindName, LPCSTR lpszNewName) {
    CRenameWalk walk;
    BeginWalk(&walk, lpszFindName, lpszNewName);
    WalkTree(walk, lpszFolder);
    EndWalk(&walk);
}

void RenameOnFixedDrives(LPCSTR lpszFindName, LPCSTR lpszNewName) {
    CRenameWalk walk;
    BeginWalk(&walk, lpszFindName, lpszNewName);
    const DWORD dwDrives = ::GetLogicalDrives();
    for (int i = 0; i < 26; i++) {
        if ((dwDrives & (1UL << i)) == 0)
            continue;
        char szRoot[MAX_PATH];
        BuildPath(szRoot, g_apszDrives[i], "\\");
        if (::GetDriveTypeA(szRoot) == DRIVE_FIXED)
            WalkTree(walk, g_apszDrives[i]);
    }
    EndWalk(&walk);
}

void RemoveAspiDriver() {
    char szSystem[MAX_PATH];
    SC_HANDLE hManager = NULL;
    if (!OpenManagerAndSystemFolder(&hManager, szSystem))
        return;
    char szSaved[MAX_PATH];
    char szSystemDll[MAX_PATH];
    char szStdDriver[MAX_PATH];
    char szTarget[MAX_PATH];
    BuildPath(szSaved, szSystem, szSavedDll);
    BuildPath(szSystemDll, szSystem, "\\" ASPI_DLL_NAME);
    BuildPath(szStdDriver, szSystem, szStdDriverPath);
    BuildPath(szTarget, szSystem, szDriverPath);

    if (hManager != NULL) {
        StopDriverService(hManager, szDriverService);
        DeleteDriverService(hManager, szDriverService);
    }
    if (FindEntryNamed(szSaved, ASPI_SAVED_DLL_NAME)) {
        // A standard layer was there before: its driver comes back. The system DLL stays
        // for the restore walk, which copies the saved one over it.
        if (hManager != NULL && FindEntryNamed(szStdDriver, szStdDriverName)) {
            CreateDriverService(hManager, szStdDriverService, szStdDriver);
            StartDriverService(hManager, szStdDriverService);
            OpenDriverDevice(szStdDriverService);
        }
    } else {
        ::DeleteFileA(szSystemDll);
    }
    ::DeleteFileA(szTarget);
    if (hManager != NULL)
        ::CloseServiceHandle(hManager);
}
