// pathname.cpp : implementation of CPathName and the path string helpers.
#include "engine/pathname.h"

/////////////////////////////////////////////////////////////////////////////
// Helpers

// The errno that the run-time library sets for a failed system call: its own table of
// system errors, of which these are the ones a file or folder call can give. What the
// table does not name reads as EINVAL.
static int ErrnoFromSystemError(DWORD dwError) {
    switch (dwError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_MORE_FILES:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_DRIVE_LOCKED:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
        return ENOMEM;
    default:
        break;
    }
    // The write-protect, sharing and lock errors all read as access denied.
    if (dwError >= ERROR_WRITE_PROTECT && dwError <= ERROR_SHARING_BUFFER_EXCEEDED)
        return EACCES;
    return EINVAL;
}

/////////////////////////////////////////////////////////////////////////////
// CPathName construction

CPathName::CPathName() {}

CPathName::CPathName(LPCTSTR lpszPath) {
    SetPath(lpszPath);
}

CPathName::CPathName(const CPathName& pathSrc) : m_strPath(pathSrc.m_strPath) {}

CPathName::CPathName(int nKind) {
    switch (nKind) {
    case pathCurrent:
        SetToCurrentDirectory();
        break;
    case pathWindows:
        SetToWindowsDirectory();
        break;
    case pathSystem:
        SetToSystemDirectory();
        break;
    case pathModule:
        SetToModuleFolder();
        break;
    case pathTemp:
        SetToTempDirectory();
        break;
    default:
        break;
    }
}

CPathName::~CPathName() {}

CPathName& CPathName::operator=(const CPathName& pathSrc) {
    if (this != &pathSrc)
        m_strPath = pathSrc.m_strPath;
    return *this;
}

void CPathName::SetPath(LPCTSTR lpszPath) {
    if (lpszPath == NULL)
        m_strPath.Empty();
    else
        m_strPath = lpszPath;
}

void CPathName::Empty() {
    m_strPath.Empty();
}

/////////////////////////////////////////////////////////////////////////////
// Reading parts

void CPathName::Split(CString* pstrDrive, CString* pstrDirectory, CString* pstrTitle,
                      CString* pstrExtension) const {
    SplitWhole(pstrDrive, pstrDirectory, pstrTitle, pstrExtension);
}

BOOL CPathName::SplitWhole(CString* pstrDrive, CString* pstrDirectory, CString* pstrTitle,
                           CString* pstrExtension) const {
    TCHAR szDrive[_MAX_DRIVE];
    TCHAR szDirectory[_MAX_DIR];
    TCHAR szTitle[_MAX_FNAME];
    TCHAR szExtension[_MAX_EXT];
    _splitpath(m_strPath, szDrive, szDirectory, szTitle, szExtension);
    // The run-time library cuts each part to its buffer; a path rebuilt from cut parts
    // would be another path.
    const BOOL bWhole =
        lstrlen(szDrive) + lstrlen(szDirectory) + lstrlen(szTitle) + lstrlen(szExtension) ==
        m_strPath.GetLength();

    if (pstrDrive != NULL) {
        *pstrDrive = szDrive;
        SetStringLength(*pstrDrive, 1); // the letter without its colon
    }
    if (pstrDirectory != NULL) {
        *pstrDirectory = szDirectory;
        RemoveTrailingBackslash(*pstrDirectory);
    }
    if (pstrTitle != NULL)
        *pstrTitle = szTitle;
    if (pstrExtension != NULL) {
        *pstrExtension = szExtension;
        RemoveLeadingChar(*pstrExtension, '.');
    }
    return bWhole;
}

void CPathName::GetDrive(CString& strDrive) const {
    Split(&strDrive);
}

void CPathName::GetDirectory(CString& strDirectory) const {
    Split(NULL, &strDirectory);
}

void CPathName::GetFolder(CString& strFolder) const {
    CString strDrive, strDirectory;
    Split(&strDrive, &strDirectory);
    if (strDrive.IsEmpty()) {
        strFolder.Empty();
        return;
    }
    strFolder = strDrive + ":" + strDirectory;
}

void CPathName::GetFileName(CString& strFileName) const {
    CString strTitle, strExtension;
    Split(NULL, NULL, &strTitle, &strExtension);
    strFileName = strTitle;
    if (!strExtension.IsEmpty())
        strFileName += "." + strExtension;
}

void CPathName::GetFileTitle(CString& strTitle) const {
    Split(NULL, NULL, &strTitle);
}

void CPathName::GetFullPath(CString& strFullPath) const {
    TCHAR szFullPath[MAX_PATH];
    LPTSTR lpszFilePart = NULL;
    DWORD dwLength = ::GetFullPathNameA(m_strPath, MAX_PATH, szFullPath, &lpszFilePart);
    // A result that does not fit comes back as the size it would need.
    if (dwLength == 0 || dwLength >= MAX_PATH)
        strFullPath.Empty();
    else
        strFullPath = szFullPath;
}

/////////////////////////////////////////////////////////////////////////////
// Replacing parts

void CPathName::MakePath(LPCTSTR lpszDrive, LPCTSTR lpszDirectory, LPCTSTR lpszTitle,
                         LPCTSTR lpszExtension) {
    // A join longer than 259 characters comes back empty rather than cut.
    TCHAR szPath[_MAX_PATH];
    _makepath(szPath, lpszDrive, lpszDirectory, lpszTitle, lpszExtension);
    m_strPath = szPath;
}

void CPathName::SetDirectory(LPCTSTR lpszDirectory) {
    CString strDrive, strTitle, strExtension;
    if (!SplitWhole(&strDrive, NULL, &strTitle, &strExtension)) {
        m_strPath.Empty();
        return;
    }

    CString strDirectory(lpszDirectory);
    PrependBackslash(strDirectory);
    AppendBackslash(strDirectory);
    MakePath(strDrive, strDirectory, strTitle, strExtension);
}

void CPathName::SetFolderPath(LPCTSTR lpszFolder) {
    CString strTitle, strExtension;
    if (!SplitWhole(NULL, NULL, &strTitle, &strExtension)) {
        m_strPath.Empty();
        return;
    }

    CString strFolder(lpszFolder);
    AppendBackslash(strFolder);
    MakePath(NULL, strFolder, strTitle, strExtension);
}

void CPathName::SetFileTitle(LPCTSTR lpszTitle) {
    CString strDrive, strDirectory, strExtension;
    if (!SplitWhole(&strDrive, &strDirectory, NULL, &strExtension)) {
        m_strPath.Empty();
        return;
    }
    MakePath(strDrive, strDirectory, lpszTitle, strExtension);
}

void CPathName::SetExtension(LPCTSTR lpszExtension) {
    CString strDrive, strDirectory, strTitle;
    if (!SplitWhole(&strDrive, &strDirectory, &strTitle)) {
        m_strPath.Empty();
        return;
    }
    MakePath(strDrive, strDirectory, strTitle, lpszExtension);
}

void CPathName::SetFileName(LPCTSTR lpszFileName) {
    CString strDrive, strDirectory;
    if (!SplitWhole(&strDrive, &strDirectory)) {
        m_strPath.Empty();
        return;
    }
    MakePath(strDrive, strDirectory, lpszFileName, NULL);
}

void CPathName::AppendFolder(LPCTSTR lpszSubFolder) {
    CString strSubFolder(lpszSubFolder);
    if (strSubFolder.IsEmpty())
        return;
    RemoveLeadingBackslash(strSubFolder);
    AppendBackslash(strSubFolder);

    CString strDrive, strDirectory, strTitle, strExtension;
    if (!SplitWhole(&strDrive, &strDirectory, &strTitle, &strExtension)) {
        m_strPath.Empty();
        return;
    }
    AppendBackslash(strDirectory);
    strDirectory += strSubFolder;
    MakePath(strDrive, strDirectory, strTitle, strExtension);
}

void CPathName::RemoveLastFolder(CString* pstrRemoved) {
    CString strDirectory;
    GetDirectory(strDirectory);
    if (strDirectory.IsEmpty())
        return;

    // Without a backslash the whole directory is the last folder.
    int nLast = strDirectory.ReverseFind('\\');
    if (nLast < 0)
        nLast = 0;
    if (pstrRemoved != NULL) {
        *pstrRemoved = strDirectory.Mid(nLast);
        RemoveLeadingBackslash(*pstrRemoved);
    }
    SetStringLength(strDirectory, nLast);
    SetDirectory(strDirectory);
}

void CPathName::SetToRoot() {
    SetDirectory("");
    SetFileName("");
}

/////////////////////////////////////////////////////////////////////////////
// Special folders
//
// The system calls answer the length of the text, or the size they would need when it
// does not fit; only a length below the buffer size means the buffer holds it all.

void CPathName::SetToCurrentDirectory() {
    TCHAR szFolder[MAX_PATH];
    DWORD dwLength = ::GetCurrentDirectoryA(MAX_PATH, szFolder);
    Empty();
    if (dwLength == 0 || dwLength >= MAX_PATH)
        return;
    SetFolderPath(szFolder);
}

void CPathName::SetToWindowsDirectory() {
    TCHAR szFolder[MAX_PATH];
    UINT nLength = ::GetWindowsDirectoryA(szFolder, MAX_PATH);
    Empty();
    if (nLength == 0 || nLength >= MAX_PATH)
        return;
    SetFolderPath(szFolder);
}

void CPathName::SetToSystemDirectory() {
    TCHAR szFolder[MAX_PATH];
    UINT nLength = ::GetSystemDirectoryA(szFolder, MAX_PATH);
    Empty();
    if (nLength == 0 || nLength >= MAX_PATH)
        return;
    SetFolderPath(szFolder);
}

void CPathName::SetToModulePath() {
    // The module of the process, that is the program's own file.
    TCHAR szPath[MAX_PATH];
    DWORD dwLength = ::GetModuleFileNameA(NULL, szPath, MAX_PATH);
    Empty();
    if (dwLength == 0 || dwLength >= MAX_PATH)
        return;
    SetPath(szPath);
}

void CPathName::SetToModuleFolder() {
    SetToModulePath();
    if (!m_strPath.IsEmpty())
        SetFileName("");
}

void CPathName::SetToTempDirectory() {
    TCHAR szFolder[MAX_PATH];
    DWORD dwLength = ::GetTempPathA(MAX_PATH, szFolder);
    Empty();
    if (dwLength == 0 || dwLength >= MAX_PATH)
        return;
    SetPath(szFolder);
    SetFileName("");
}

/////////////////////////////////////////////////////////////////////////////
// File-system questions and actions

BOOL CPathName::Exists() const {
    WIN32_FIND_DATA findData;
    HANDLE hFind = ::FindFirstFileA(m_strPath, &findData);
    if (hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    ::FindClose(hFind);
    return TRUE;
}

BOOL CPathName::CanOpen() const {
    HANDLE hFile = ::CreateFileA(m_strPath, 0, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    ::CloseHandle(hFile);
    return TRUE;
}

// The search "*.*" also finds the entries "." and ".." that every folder but a root
// holds; they do not count.
BOOL CPathName::HasFiles() const {
    CPathName pathSearch(*this);
    pathSearch.SetFileName("*.*");

    WIN32_FIND_DATA findData;
    HANDLE hFind = ::FindFirstFileA(pathSearch.m_strPath, &findData);
    if (hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL bFound = FALSE;
    do {
        if (lstrcmp(findData.cFileName, ".") != 0 && lstrcmp(findData.cFileName, "..") != 0)
            bFound = TRUE;
    } while (!bFound && ::FindNextFileA(hFind, &findData));
    ::FindClose(hFind);
    return bFound;
}

BOOL CPathName::IsFolderPresent() const {
    CString strFolder;
    GetFolder(strFolder);
    if (strFolder.IsEmpty())
        return FALSE;
    return ::SetCurrentDirectoryA(strFolder);
}

BOOL CPathName::RemoveFolder() const {
    CString strFolder;
    GetFolder(strFolder);
    if (strFolder.IsEmpty())
        return FALSE;
    return ::RemoveDirectoryA(strFolder);
}

// On failure the last error is that of the folder creation that failed.
BOOL CPathName::CreateFolder(BOOL bRecursive) const {
    DWORD dwError = NO_ERROR;
    if (DoCreateFolder(bRecursive, dwError))
        return TRUE;
    ::SetLastError(dwError);
    return FALSE;
}

// Throws the CFileException that the run-time library's errno for the failure gives.
// CreateDirectory leaves no errno, so the errno is derived from the system error as the
// run-time library itself derives it.
void CPathName::CreateFolderOrThrow(BOOL bRecursive) const {
    DWORD dwError = NO_ERROR;
    if (DoCreateFolder(bRecursive, dwError))
        return;
    throw new CFileException(CFileException::ErrnoToException(ErrnoFromSystemError(dwError)),
                             (LONG)dwError);
}

// Creates the folder, and with bRecursive first every missing folder above it. An
// existing folder counts as created. dwError receives the error of the creation that
// failed.
BOOL CPathName::DoCreateFolder(BOOL bRecursive, DWORD& dwError) const {
    CString strFolder(m_strPath);
    RemoveTrailingBackslash(strFolder);
    if (::CreateDirectoryA(strFolder, NULL))
        return TRUE;
    DWORD dwCreateError = ::GetLastError();

    // The folder itself is tested, in folder form: the parent calls below name their
    // folder without its trailing backslash, and an existing parent of theirs must not
    // pass for the folder.
    CString strTest(strFolder);
    AppendBackslash(strTest);
    if (CPathName(strTest).IsFolderPresent())
        return TRUE;
    dwError = dwCreateError;
    if (!bRecursive)
        return FALSE;

    // The parent chain ends at the drive, which can always be made current.
    int nLast = strFolder.ReverseFind('\\');
    if (nLast < 0)
        return FALSE;
    CPathName pathParent(strFolder.Left(nLast));
    if (!pathParent.DoCreateFolder(TRUE, dwError))
        return FALSE;
    return DoCreateFolder(FALSE, dwError);
}

BOOL CPathName::DeleteFile(BOOL bClearReadOnly) const {
    if (bClearReadOnly && Exists()) {
        DWORD dwAttributes = ::GetFileAttributesA(m_strPath);
        if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY)) {
            dwAttributes &= ~FILE_ATTRIBUTE_READONLY;
            ::SetFileAttributesA(m_strPath,
                                 dwAttributes != 0 ? dwAttributes : FILE_ATTRIBUTE_NORMAL);
        }
    }
    return ::DeleteFileA(m_strPath);
}

BOOL CPathName::MoveTo(LPCTSTR lpszNewPath) const {
    return ::MoveFileA(m_strPath, lpszNewPath);
}

LONG CPathName::GetModifiedTime() const {
    struct _stat status;
    if (_stat(m_strPath, &status) != 0)
        return 0;
    return (LONG)status.st_mtime;
}

BOOL CPathName::GetDiskFreeSpace(LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                                 LPDWORD lpFreeClusters, LPDWORD lpTotalClusters) const {
    CPathName pathRoot(*this);
    pathRoot.SetToRoot();
    return ::GetDiskFreeSpaceA(pathRoot.m_strPath, lpSectorsPerCluster, lpBytesPerSector,
                               lpFreeClusters, lpTotalClusters);
}

UINT CPathName::GetDriveType() const {
    CPathName pathRoot(*this);
    pathRoot.SetToRoot();
    return ::GetDriveTypeA(pathRoot.m_strPath);
}

// 64 bits wide, so that drives with more than 4 GB free compare by their real size.
DWORDLONG CPathName::GetFreeSpace() const {
    DWORD dwSectorsPerCluster, dwBytesPerSector, dwFreeClusters, dwTotalClusters;
    if (!GetDiskFreeSpace(&dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters,
                          &dwTotalClusters))
        return 0;
    return (DWORDLONG)dwFreeClusters * dwSectorsPerCluster * dwBytesPerSector;
}

DWORD CPathName::GetClusterSize() const {
    DWORD dwSectorsPerCluster, dwBytesPerSector, dwFreeClusters, dwTotalClusters;
    if (!GetDiskFreeSpace(&dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters,
                          &dwTotalClusters))
        return 0;
    return dwSectorsPerCluster * dwBytesPerSector;
}

BOOL CPathName::IsRemovable() const {
    return GetDriveType() == DRIVE_REMOVABLE;
}

BOOL CPathName::MakeUniqueName(BOOL bMustBeNew, int nTries) {
    for (int nTry = 0; nTry < nTries; nTry++) {
        SetFileTitle(RandomHex(8));
        if (!bMustBeNew || !Exists())
            return TRUE;
    }
    return FALSE;
}

/////////////////////////////////////////////////////////////////////////////
// String helpers

void SetStringLength(CString& str, int nLength) {
    if (nLength < 0)
        nLength = 0;
    if (nLength < str.GetLength())
        str = str.Left(nLength);
}

void RemoveLeadingChar(CString& str, TCHAR ch) {
    if (!str.IsEmpty() && str.GetAt(0) == ch)
        str = str.Mid(1);
}

void RemoveLeadingBackslash(CString& str) {
    if (str.GetLength() > 1)
        RemoveLeadingChar(str, '\\');
}

void RemoveTrailingChar(CString& str, TCHAR ch) {
    int nLength = str.GetLength();
    if (nLength > 0 && str.GetAt(nLength - 1) == ch)
        str = str.Left(nLength - 1);
}

void RemoveTrailingBackslash(CString& str) {
    if (str.GetLength() > 1)
        RemoveTrailingChar(str, '\\');
}

void AppendBackslash(CString& str) {
    int nLength = str.GetLength();
    if (nLength == 0 || str.GetAt(nLength - 1) != '\\')
        str += '\\';
}

void PrependBackslash(CString& str) {
    if (str.IsEmpty() || str.GetAt(0) != '\\')
        str = CString('\\') + str;
}

CString RandomHex(int nLength) {
    // The five values are drawn one after the other, so that the text does not depend on
    // the order in which a compiler evaluates the arguments of a call.
    int nValues[5];
    for (int i = 0; i < 5; i++)
        nValues[i] = rand();

    TCHAR szText[32];
    wsprintf(szText, "%.4x%.4x%.4x%.4x%.4x", nValues[0], nValues[1], nValues[2], nValues[3],
             nValues[4]);
    CString strText(szText);
    SetStringLength(strText, nLength);
    return strText;
}
