// The registry classes and the application's entries in the registry.
#include "system/registry.h"

#include "afx/winapp.h"
#include "setupinfo/setupinfo.h"

#include <cstring>

// Reads and writes setup's registry entries through small objects that each stand for one value,
// and builds the App Paths and Uninstall entries from them. CRegistryKey holds the open handle and
// the last result. The string and DWORD classes add a place and a value: Load leaves the key open,
// SetValue marks a change, and Save reuses that key or creates it. Writing is left to the
// destructors, so the end of a scope is when a change reaches the registry. RegisterApplication
// and UnregisterApplication at the end combine the two entries.
IMPLEMENT_DYNAMIC(CRegistryKey, CObject)
IMPLEMENT_DYNAMIC(CRegistryString, CRegistryKey)
IMPLEMENT_DYNAMIC(CRegistryDword, CRegistryKey)
IMPLEMENT_DYNAMIC(CSharedDllCount, CRegistryDword)

namespace {

// Starts with a backslash because it is appended to the system directory: "C:\WINDOWS\SYSTEM"
// becomes "C:\WINDOWS\SYSTEM\_instpgm /U".
const char szUninstallProgram[] = "\\_instpgm /U";
const char szNoSystemDir[] = "Unable to determine system directory!";

// The system directory is asked for with a buffer of this many characters.
const UINT nSystemDirBuffer = 256;

// The key of the App Paths entry for the program's file name; FALSE when the path has
// no file name, whose key would be the shared App Paths key itself.
BOOL GetAppPathKey(const CPathName& programPath, CString& strKey) {
    CString strFileName;
    programPath.GetFileName(strFileName);
    if (strFileName.IsEmpty())
        return FALSE;
    // For "C:\App\tool.exe" the key ends in "\App Paths\tool.exe"; the folder plays no part in it,
    // so registering and unregistering agree on the key even when only the file name is known.
    strKey = REGKEY_APP_PATHS "\\" + strFileName;
    return TRUE;
}

// The key of an Uninstall entry; FALSE unless the name is exactly one key below
// Uninstall. An empty name, or one of backslashes alone, would be Uninstall itself.
BOOL GetUninstallKey(LPCTSTR lpszKeyName, CString& strKey) {
    // The NULL test must come first, as the next one reads the first character. A backslash
    // anywhere is refused: "A\B" would name a key two levels below Uninstall.
    if (lpszKeyName == NULL || *lpszKeyName == '\0' || std::strchr(lpszKeyName, '\\') != NULL)
        return FALSE;
    strKey = REGKEY_UNINSTALL "\\";
    strKey += lpszKeyName;
    return TRUE;
}

} // namespace

// ---- CRegistryKey --------------------------------------------------------------------------

CRegistryKey::CRegistryKey() : m_hKey(NULL), m_lResult(ERROR_SUCCESS) {}

// Derived destructors have closed the key by now in the usual case; Close then finds NULL and does
// nothing.
CRegistryKey::~CRegistryKey() {
    Close();
}

// Records failures found by this class as well, such as a wrong value type after a registry call
// that itself succeeded.
BOOL CRegistryKey::Result(LONG lResult) {
    m_lResult = lResult;
    return lResult == ERROR_SUCCESS;
}

BOOL CRegistryKey::Open(HKEY hRoot, LPCTSTR lpszSubKey, REGSAM samDesired) {
    Close();
    return Result(::RegOpenKeyExA(hRoot, lpszSubKey, 0, samDesired, &m_hKey));
}

BOOL CRegistryKey::Create(HKEY hRoot, LPCTSTR lpszSubKey, LPTSTR lpszClass, REGSAM samDesired) {
    Close();
    DWORD dwDisposition = 0;
    return Result(::RegCreateKeyExA(hRoot, lpszSubKey, 0, lpszClass, REG_OPTION_NON_VOLATILE,
                                    samDesired, NULL, &m_hKey, &dwDisposition));
}

BOOL CRegistryKey::DeleteKey(HKEY hRoot, LPCTSTR lpszSubKey) {
    return Result(::RegDeleteKeyA(hRoot, lpszSubKey));
}

// With no key open, m_lResult keeps the result of the earlier call.
BOOL CRegistryKey::Close() {
    if (m_hKey == NULL)
        return TRUE;
    const LONG lResult = ::RegCloseKey(m_hKey);
    // Cleared whatever RegCloseKey answered, so the same handle is not closed a second time by a
    // later Open or the destructor.
    m_hKey = NULL;
    return Result(lResult);
}

BOOL CRegistryKey::DeleteValue(LPCTSTR lpszName) {
    return Result(::RegDeleteValueA(m_hKey, lpszName));
}

// The size asked for first is that of the data as stored. A text stored without its
// zero, or changed between the two calls, is still read within the buffer: it is one
// character longer than the data and ends with a zero whatever the data holds.
BOOL CRegistryKey::QueryString(LPCTSTR lpszName, CString& strValue) {
    DWORD dwType = REG_NONE;
    DWORD cbData = 0;
    if (!Result(::RegQueryValueExA(m_hKey, lpszName, NULL, &dwType, NULL, &cbData)))
        return FALSE;
    if (dwType != REG_SZ)
        return Result(ERROR_INVALID_DATATYPE);

    CString strRead;
    // GetBuffer provides room for one character beyond the length asked for. Text "abc" stored
    // without its zero gives cbData 3, so index 3 is still inside the buffer and takes the closing
    // zero.
    LPTSTR pszBuffer = strRead.GetBuffer(static_cast<int>(cbData));
    std::memset(pszBuffer, 0, cbData + 1);
    DWORD cbRead = cbData;
    const LONG lResult = ::RegQueryValueExA(m_hKey, lpszName, NULL, &dwType,
                                            reinterpret_cast<LPBYTE>(pszBuffer), &cbRead);
    pszBuffer[cbData] = '\0';
    // ReleaseBuffer measures the text up to its first zero, so it relies on the line above; it
    // runs before the result is tested so that strRead is a proper string on the failure path too.
    strRead.ReleaseBuffer();
    if (!Result(lResult))
        return FALSE;
    // Tested again because the value may have been replaced by one of another type between the two
    // calls.
    if (dwType != REG_SZ)
        return Result(ERROR_INVALID_DATATYPE);
    strValue = strRead;
    return TRUE;
}

BOOL CRegistryKey::SetString(LPCTSTR lpszName, LPCTSTR lpszValue) {
    // The size counts the terminating zero: "abc" is stored as 4 bytes. lpszValue must not be
    // NULL.
    const DWORD cbData = static_cast<DWORD>(std::strlen(lpszValue) + 1);
    return Result(::RegSetValueExA(m_hKey, lpszName, 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(lpszValue), cbData));
}

// A REG_DWORD of other than four bytes is no number: a longer one does not fit the
// buffer, and a shorter one would leave part of it unread.
BOOL CRegistryKey::QueryDword(LPCTSTR lpszName, DWORD& dwValue) {
    DWORD dwType = REG_NONE;
    DWORD dwData = 0;
    DWORD cbData = sizeof(dwData);
    // Kept in a local first, so that ERROR_MORE_DATA can be reported as a wrong type instead of
    // being recorded as it is.
    const LONG lResult = ::RegQueryValueExA(m_hKey, lpszName, NULL, &dwType,
                                            reinterpret_cast<LPBYTE>(&dwData), &cbData);
    // Only a value that is no four-byte number can be too large for the buffer.
    if (lResult == ERROR_MORE_DATA)
        return Result(ERROR_INVALID_DATATYPE);
    if (!Result(lResult))
        return FALSE;
    // The size test catches a short REG_DWORD: one of 2 bytes is read without an error but leaves
    // cbData at 2.
    if (dwType != REG_DWORD || cbData != sizeof(dwData))
        return Result(ERROR_INVALID_DATATYPE);
    dwValue = dwData;
    return TRUE;
}

BOOL CRegistryKey::SetDword(LPCTSTR lpszName, DWORD dwValue) {
    return Result(::RegSetValueExA(m_hKey, lpszName, 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue)));
}

// ---- CRegistryString -----------------------------------------------------------------------

CRegistryString::CRegistryString(HKEY hRoot, LPCTSTR lpszSubKey, LPCTSTR lpszValueName,
                                 LPCTSTR lpszDefault, BOOL bReadNow, BOOL bWriteOnDestroy)
    : m_hRoot(hRoot), m_strSubKey(lpszSubKey), m_strValueName(lpszValueName),
      m_strValue(lpszDefault), m_bModified(FALSE), m_bWriteOnDestroy(bWriteOnDestroy) {
    if (bReadNow)
        Load(lpszDefault);
}

// The save has to happen here, while the place and the value still exist; the base destructor
// knows neither. Its result reaches no caller.
CRegistryString::~CRegistryString() {
    if (m_bModified && m_bWriteOnDestroy)
        Save();
    Close();
}

BOOL CRegistryString::Load(LPCTSTR lpszDefault) {
    // Set before the key is opened, so both failure paths leave the default in place.
    m_strValue = lpszDefault;
    if (!Open(m_hRoot, m_strSubKey, KEY_ALL_ACCESS))
        return FALSE;
    return QueryString(m_strValueName, m_strValue);
}

BOOL CRegistryString::Save() {
    // A key left open by Load is written to directly; otherwise Create opens the existing key or
    // makes a new one.
    if (m_hKey == NULL && !Create(m_hRoot, m_strSubKey, NULL, KEY_ALL_ACCESS))
        return FALSE;
    if (!SetString(m_strValueName, m_strValue))
        return FALSE;
    // Reached only after a successful write. After a failure the mark stays, and the destructor
    // tries once more if it is told to write.
    m_bModified = FALSE;
    return TRUE;
}

void CRegistryString::SetValue(LPCTSTR lpszValue) {
    m_strValue = lpszValue;
    // Set even when the new text equals the old one, so the value is then written again.
    m_bModified = TRUE;
}

// ---- CRegistryDword ------------------------------------------------------------------------

CRegistryDword::CRegistryDword(HKEY hRoot, LPCTSTR lpszSubKey, LPCTSTR lpszValueName,
                               DWORD dwDefault, BOOL bReadNow, BOOL bWriteOnDestroy)
    : m_hRoot(hRoot), m_strSubKey(lpszSubKey), m_strValueName(lpszValueName), m_dwValue(dwDefault),
      m_bModified(FALSE), m_bWriteOnDestroy(bWriteOnDestroy) {
    if (bReadNow)
        Load(dwDefault);
}

CRegistryDword::~CRegistryDword() {
    if (m_bModified && m_bWriteOnDestroy)
        Save();
    Close();
}

BOOL CRegistryDword::Load(DWORD dwDefault) {
    m_dwValue = dwDefault;
    if (!Open(m_hRoot, m_strSubKey, KEY_ALL_ACCESS))
        return FALSE;
    return QueryDword(m_strValueName, m_dwValue);
}

// Follows CRegistryString::Save, but does not look at m_bModified; CSharedDllCount's destructor
// depends on that.
BOOL CRegistryDword::Save() {
    if (m_hKey == NULL && !Create(m_hRoot, m_strSubKey, NULL, KEY_ALL_ACCESS))
        return FALSE;
    if (!SetDword(m_strValueName, m_dwValue))
        return FALSE;
    m_bModified = FALSE;
    return TRUE;
}

void CRegistryDword::SetValue(DWORD dwValue) {
    m_dwValue = dwValue;
    m_bModified = TRUE;
}

// ---- CSharedDllCount -----------------------------------------------------------------------

CSharedDllCount::CSharedDllCount(LPCTSTR lpszPath)
    : CRegistryDword(HKEY_LOCAL_MACHINE, REGKEY_SHARED_DLLS, lpszPath, 0, TRUE, TRUE),
      m_bCounted(m_lResult == ERROR_SUCCESS) {}

CSharedDllCount::~CSharedDllCount() {
    // Keeps the base destructor from saving after this one. Without it, a count set to 0 through
    // SetValue would be written back as 0 just after its value was deleted.
    m_bWriteOnDestroy = FALSE;
    // A missing count that is incremented once is saved as 1. A stored 1 that is decremented
    // becomes 0 and goes on to the deletion below.
    if (m_dwValue != 0) {
        Save();
        return;
    }
    if (m_bCounted && m_hKey != NULL)
        DeleteValue(m_strValueName);
    Close();
}

void CSharedDllCount::Increment() {
    // m_bModified is not set, as the destructor decides by the count alone. A wrap to 0 would make
    // it delete the value of a file still in use.
    if (m_dwValue != 0xFFFFFFFF)
        m_dwValue++;
}

void CSharedDllCount::Decrement() {
    if (m_dwValue > 0)
        m_dwValue--;
}

// ---- The application's entries -------------------------------------------------------------

BOOL RegisterAppPath(const CPathName& programPath) {
    CString strKey;
    if (!GetAppPathKey(programPath, strKey))
        return FALSE;
    HKEY hKey = NULL;
    if (::RegCreateKeyA(HKEY_LOCAL_MACHINE, strKey, &hKey) != ERROR_SUCCESS)
        return FALSE;
    const CString& strPath = programPath.GetPath();
    CString strFolder;
    programPath.GetFolder(strFolder);
    // The empty name addresses the key's default value, shown as "@" in the header.
    const LONG lPath =
        ::RegSetValueExA(hKey, "", 0, REG_SZ, reinterpret_cast<const BYTE*>((LPCTSTR)strPath),
                         static_cast<DWORD>(strPath.GetLength() + 1));
    const LONG lFolder =
        ::RegSetValueExA(hKey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>((LPCTSTR)strFolder),
                         static_cast<DWORD>(strFolder.GetLength() + 1));
    ::RegCloseKey(hKey);
    // Both writes are attempted whatever the first one gave, so FALSE can mean that one of the two
    // values is there.
    return lPath == ERROR_SUCCESS && lFolder == ERROR_SUCCESS;
}

BOOL UnregisterAppPath(const CPathName& programPath) {
    CString strKey;
    if (!GetAppPathKey(programPath, strKey))
        return FALSE;
    return ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, strKey) == ERROR_SUCCESS;
}

// The values are written when the objects go, "UninstallString" first; each creates the
// key when it is not there yet.
void RegisterUninstall(LPCTSTR lpszCommand, LPCTSTR lpszKeyName, LPCTSTR lpszDisplayName) {
    CString strKey;
    if (!GetUninstallKey(lpszKeyName, strKey))
        return;
    // TRUE, TRUE reads any existing entry at once and writes on destruction; SetValue below
    // supplies the mark without which nothing would be written.
    CRegistryString displayName(HKEY_LOCAL_MACHINE, strKey, "DisplayName", "", TRUE, TRUE);
    CRegistryString uninstallString(HKEY_LOCAL_MACHINE, strKey, "UninstallString", "", TRUE, TRUE);
    displayName.SetValue(lpszDisplayName);
    uninstallString.SetValue(lpszCommand);
}

BOOL UnregisterUninstall(LPCTSTR lpszKeyName) {
    CString strKey;
    if (!GetUninstallKey(lpszKeyName, strKey))
        return FALSE;
    CRegistryKey key;
    return key.DeleteKey(HKEY_LOCAL_MACHINE, strKey);
}

CPathName GetApplicationProgramPath(const CDestinationMap* pDestinations, LPCTSTR lpszAppFileName) {
    CPathName programPath;
    if (pDestinations == NULL || lpszAppFileName == NULL || *lpszAppFileName == '\0')
        return programPath;
    programPath.SetPath(pDestinations->GetDestinationPath(0));
    CString strFolder;
    programPath.GetFolder(strFolder);
    if (strFolder.IsEmpty()) {
        // Returned empty so that RegisterAppPath finds no file name and writes nothing. Going on
        // to SetFileName would give a file name without a folder, which is enough to form a key.
        programPath.Empty();
        return programPath;
    }
    programPath.SetFileName(lpszAppFileName);
    return programPath;
}

void RegisterApplication(const CDestinationMap* pDestinations, LPCTSTR lpszAppFileName,
                         LPCTSTR lpszProductName, HWND hWndOwner) {
    RegisterAppPath(GetApplicationProgramPath(pDestinations, lpszAppFileName));

    char szSystem[nSystemDirBuffer];
    const UINT nLength = ::GetSystemDirectoryA(szSystem, nSystemDirBuffer);
    // On success the length excludes the terminating zero, so it is at most 255 here. A buffer
    // that is too small gives the size needed, 256 or more, and 0 means failure.
    if (nLength == 0 || nLength >= nSystemDirBuffer) {
        ::MessageBoxA(hWndOwner, szNoSystemDir, AfxGetAppName(), MB_ICONEXCLAMATION | MB_OK);
        // The App Paths entry above has been attempted by now and is not taken back.
        return;
    }
    CString strCommand(szSystem);
    strCommand += szUninstallProgram;
    RegisterUninstall(strCommand, lpszProductName, lpszProductName);
}

void UnregisterApplication(LPCTSTR lpszAppFileName, LPCTSTR lpszProductName) {
    CPathName programPath;
    if (lpszAppFileName != NULL)
        programPath.SetFileName(lpszAppFileName);
    // The file name alone is enough, since the key is formed from it. A NULL name leaves the path
    // empty and no App Paths key is deleted; the Uninstall entry is handled regardless.
    UnregisterAppPath(programPath);
    UnregisterUninstall(lpszProductName);
}
