// registry.h : the registry entries of setup. A key wrapper, a text value and a DWORD
// value that read themselves when made and write themselves back when they go, the
// reference count of a shared file, and the application's own entries.
//
// Everything lives under HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion:
//
//   App Paths\<program file name>   @ = full path of the program      REG_SZ
//                                   Path = folder of the program      REG_SZ
//   Uninstall\<product name>        DisplayName = product name        REG_SZ
//                                   UninstallString = command line    REG_SZ
//   SharedDLLs                      <full path of a shared file> = n  REG_DWORD
//
// A value object lives for one operation:
//
//     {
//         CRegistryString name(HKEY_LOCAL_MACHINE, szKey, "DisplayName", "", TRUE, TRUE);
//         name.SetValue("WnAspi32");
//     } // written here, creating the key when it is missing
//
// Nothing here raises. Each call's result stays in m_lResult and the BOOL answers say
// whether it was ERROR_SUCCESS; the callers go on either way. The one message box is
// RegisterApplication's, for a system directory that cannot be determined.
#pragma once

#include "afx/afx.h"
#include "engine/pathname.h"
#include "win32/win32.h"

class CDestinationMap;

// The keys of the entries, below HKEY_LOCAL_MACHINE.
#define REGKEY_CURRENT_VERSION "Software\\Microsoft\\Windows\\CurrentVersion"
#define REGKEY_APP_PATHS REGKEY_CURRENT_VERSION "\\App Paths"
#define REGKEY_UNINSTALL REGKEY_CURRENT_VERSION "\\Uninstall"
#define REGKEY_SHARED_DLLS REGKEY_CURRENT_VERSION "\\SharedDLLs"

// One open key, and the result of the last call made through it.
class CRegistryKey : public CObject {
    DECLARE_DYNAMIC(CRegistryKey)
public:
    CRegistryKey();
    ~CRegistryKey() override; // closes the key when it is open

    // RegOpenKeyExA into m_hKey. A key open before is closed first.
    BOOL Open(HKEY hRoot, LPCTSTR lpszSubKey, REGSAM samDesired);
    // RegCreateKeyExA (non-volatile, no security attributes) into m_hKey; lpszClass is
    // NULL from every caller. A key open before is closed first.
    BOOL Create(HKEY hRoot, LPCTSTR lpszSubKey, LPTSTR lpszClass, REGSAM samDesired);
    // RegDeleteKeyA; the open key, if any, is not involved.
    BOOL DeleteKey(HKEY hRoot, LPCTSTR lpszSubKey);
    // RegCloseKey when a key is open; TRUE when none was.
    BOOL Close();

    // The calls on the open key.
    BOOL DeleteValue(LPCTSTR lpszName);
    // A REG_SZ value; one of any other type gives FALSE with m_lResult
    // ERROR_INVALID_DATATYPE (1804). strValue changes only when TRUE is returned.
    BOOL QueryString(LPCTSTR lpszName, CString& strValue);
    // A REG_SZ value: the text and its terminating zero.
    BOOL SetString(LPCTSTR lpszName, LPCTSTR lpszValue);
    // A REG_DWORD value of four bytes; any other value gives FALSE with m_lResult
    // ERROR_INVALID_DATATYPE (1804). dwValue changes only when TRUE is returned.
    BOOL QueryDword(LPCTSTR lpszName, DWORD& dwValue);
    BOOL SetDword(LPCTSTR lpszName, DWORD dwValue);

    HKEY m_hKey;    // NULL when closed
    LONG m_lResult; // of the last registry call

protected:
    // Records the call's result; TRUE for ERROR_SUCCESS.
    BOOL Result(LONG lResult);
};

// A REG_SZ value at a fixed place.
class CRegistryString : public CRegistryKey {
    DECLARE_DYNAMIC(CRegistryString)
public:
    // Stores the place; with bReadNow, Load(lpszDefault) at once.
    CRegistryString(HKEY hRoot, LPCTSTR lpszSubKey, LPCTSTR lpszValueName, LPCTSTR lpszDefault,
                    BOOL bReadNow, BOOL bWriteOnDestroy);
    // Saves when modified and told to write on destroy.
    ~CRegistryString() override;

    // The value becomes lpszDefault, then is read from the key (opened with
    // KEY_ALL_ACCESS). A missing key or value, or one of another type, leaves the default.
    // The result of the query.
    BOOL Load(LPCTSTR lpszDefault);
    // Writes the value, creating the key when none is open; clears m_bModified.
    BOOL Save();
    void SetValue(LPCTSTR lpszValue);
    const CString& GetValue() const { return m_strValue; }

    HKEY m_hRoot;
    CString m_strSubKey;
    CString m_strValueName;
    CString m_strValue;
    BOOL m_bModified;       // set by SetValue, cleared by Save
    BOOL m_bWriteOnDestroy; // destruction saves a modified value
};

// A REG_DWORD value at a fixed place; as CRegistryString.
class CRegistryDword : public CRegistryKey {
    DECLARE_DYNAMIC(CRegistryDword)
public:
    CRegistryDword(HKEY hRoot, LPCTSTR lpszSubKey, LPCTSTR lpszValueName, DWORD dwDefault,
                   BOOL bReadNow, BOOL bWriteOnDestroy);
    ~CRegistryDword() override;

    BOOL Load(DWORD dwDefault);
    BOOL Save();
    void SetValue(DWORD dwValue);
    DWORD GetValue() const { return m_dwValue; }

    HKEY m_hRoot;
    CString m_strSubKey;
    CString m_strValueName;
    DWORD m_dwValue;
    BOOL m_bModified;
    BOOL m_bWriteOnDestroy;
};

// How many installations use a shared file: the REG_DWORD under SharedDLLs named by the
// file's full path. Read when made; when it goes, a count above 0 is written (creating
// the key when needed) and a count of 0 removes the value.
//
//     CSharedDllCount count(szPath);
//     count.Increment(); // or Decrement()
//     // written or removed at the end of the scope
class CSharedDllCount : public CRegistryDword {
    DECLARE_DYNAMIC(CSharedDllCount)
public:
    explicit CSharedDllCount(LPCTSTR lpszPath);
    ~CSharedDllCount() override;

    // One more user; the largest count stays what it is rather than wrap to 0.
    void Increment();
    // One user fewer; 0 stays 0.
    void Decrement();
    BOOL IsUsed() const { return m_dwValue != 0; }

private:
    // The value was there as a count when read. Only such a value is removed at 0: a
    // missing value, or one of another type (read as missing), is left as it is.
    BOOL m_bCounted;
};

// The App Paths entry of the program lpszProgramPath (a full path), keyed by its file
// name. A path without a file name writes nothing, as the App Paths key itself is shared
// by every program. FALSE when the entry was not written completely.
BOOL RegisterAppPath(const CPathName& programPath);
// Deletes the App Paths entry of the program's file name (none without a file name).
BOOL UnregisterAppPath(const CPathName& programPath);

// The entry lpszKeyName in the list of removable software. lpszKeyName must be one key
// name (not empty, no backslash): anything else could name the shared Uninstall key
// itself, and nothing is written or deleted for it.
void RegisterUninstall(LPCTSTR lpszCommand, LPCTSTR lpszKeyName, LPCTSTR lpszDisplayName);
BOOL UnregisterUninstall(LPCTSTR lpszKeyName);

// The program of the application: destination 0's folder with lpszAppFileName as its file
// name. Empty when the file name is empty or destination 0 has no folder with a drive:
// such a path is no place to name in App Paths.
CPathName GetApplicationProgramPath(const CDestinationMap* pDestinations, LPCTSTR lpszAppFileName);

// The registering page's work: the App Paths entry of the application's program (see
// GetApplicationProgramPath; none when it is empty) and the Uninstall entry
// lpszProductName, displayed under that name, whose command is the system directory's
// "_instpgm /U". When the system directory cannot be determined the user is told
// (exclamation icon, OK, owned by hWndOwner, the application's name as the caption) and
// no Uninstall entry is written, as its command would name no program.
void RegisterApplication(const CDestinationMap* pDestinations, LPCTSTR lpszAppFileName,
                         LPCTSTR lpszProductName, HWND hWndOwner);
// The unregistering page's work: the App Paths entry of lpszAppFileName (the key is the
// file name alone) and the Uninstall entry lpszProductName are deleted.
void UnregisterApplication(LPCTSTR lpszAppFileName, LPCTSTR lpszProductName);
