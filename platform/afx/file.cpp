#include "afx/file.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies text into a buffer of nSize characters, cut to fit and always terminated.
void CopyText(LPTSTR lpszOut, std::size_t nSize, LPCTSTR lpszText) {
    const std::size_t nLength = std::min(std::strlen(lpszText), nSize - 1);
    std::memcpy(lpszOut, lpszText, nLength);
    lpszOut[nLength] = '\0';
}

// The full path of a file with its last part spelled as the disk spells it (as the real
// library's AfxFullPath gives it). On failure, the name as given.
bool FullPath(LPCTSTR lpszFileName, CString& strFullPath) {
    char szPath[_MAX_PATH];
    LPSTR lpszFilePart = NULL;
    const DWORD nLength = ::GetFullPathNameA(lpszFileName, _MAX_PATH, szPath, &lpszFilePart);
    if (nLength == 0 || nLength >= _MAX_PATH) {
        strFullPath = lpszFileName;
        return false;
    }
    strFullPath = szPath;
    // A search pattern would find some other file; only a plain name is looked up.
    if (lpszFilePart == NULL || std::strpbrk(szPath, "*?") != NULL)
        return true;
    WIN32_FIND_DATAA findData;
    const HANDLE hFind = ::FindFirstFileA(szPath, &findData);
    if (hFind == INVALID_HANDLE_VALUE)
        return true;
    ::FindClose(hFind);
    const std::size_t nPrefix = static_cast<std::size_t>(lpszFilePart - szPath);
    findData.cFileName[MAX_PATH - 1] = '\0';
    if (nPrefix + std::strlen(findData.cFileName) < _MAX_PATH) {
        CopyText(lpszFilePart, _MAX_PATH - nPrefix, findData.cFileName);
        strFullPath = szPath;
    }
    return true;
}

[[noreturn]] void ThrowSystemError(DWORD dwError, LPCTSTR lpszFileName) {
    const LONG lOsError = static_cast<LONG>(dwError);
    AfxThrowFileException(CFileException::OsErrorToException(lOsError), lOsError, lpszFileName);
}

// A CTime as a UTC file time, by way of the local calendar time as the real library
// converts it.
bool TimeToFileTime(const CTime& time, FILETIME& fileTime) {
    SYSTEMTIME sysTime;
    FILETIME localTime;
    return time.GetAsSystemTime(sysTime) && ::SystemTimeToFileTime(&sysTime, &localTime) &&
           ::LocalFileTimeToFileTime(&localTime, &fileTime);
}

// Closes a handle on every way out.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE h) : m_h(h) {}
    ~ScopedHandle() {
        if (m_h != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_h);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE get() const { return m_h; }
    // Closes now and reports whether the system did.
    bool Close() {
        const HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return ::CloseHandle(h) != FALSE;
    }

private:
    HANDLE m_h;
};

} // namespace

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}

CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags)
    : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// The real library calls Close here, which may throw out of a destructor; this one
// closes as Abort does.
CFile::~CFile() {
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete)
        CFile::Abort();
}

void CFile::ThrowLastError() const {
    ThrowSystemError(::GetLastError(), m_strFileName);
}

// A closed CFile has no handle to give the system; the error is the one the system
// gives for a bad handle.
void CFile::CheckOpen() const {
    ASSERT(m_hFile != INVALID_HANDLE_VALUE);
    if (m_hFile == INVALID_HANDLE_VALUE)
        ThrowSystemError(ERROR_INVALID_HANDLE, m_strFileName);
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    ASSERT(lpszFileName != NULL);
    ASSERT((nOpenFlags & typeText) == 0);
    // A file this object opened is closed first; an attached handle stays its owner's.
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete)
        CFile::Abort();
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();

    auto fail = [&](DWORD dwError) {
        if (pError != NULL) {
            pError->m_lOsError = static_cast<LONG>(dwError);
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            // The name as the caller gave it, not the expanded one.
            pError->m_strFileName = lpszFileName;
        }
        m_strFileName.Empty();
        return FALSE;
    };
    if (lpszFileName == NULL)
        return fail(ERROR_INVALID_PARAMETER);

    DWORD dwAccess = 0;
    switch (nOpenFlags & 3) {
    case modeRead:
        dwAccess = GENERIC_READ;
        break;
    case modeWrite:
        dwAccess = GENERIC_WRITE;
        break;
    case modeReadWrite:
        dwAccess = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        ASSERT(FALSE);
        return fail(ERROR_INVALID_PARAMETER);
    }

    DWORD dwShareMode = 0;
    switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive:
        dwShareMode = 0;
        break;
    case shareDenyWrite:
        dwShareMode = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        dwShareMode = FILE_SHARE_WRITE;
        break;
    case shareDenyNone:
        dwShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default:
        ASSERT(FALSE);
        return fail(ERROR_INVALID_PARAMETER);
    }

    SECURITY_ATTRIBUTES sa;
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = NULL;
    sa.bInheritHandle = (nOpenFlags & modeNoInherit) == 0;

    DWORD dwCreateFlag = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        dwCreateFlag = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    FullPath(lpszFileName, m_strFileName);
    const HANDLE hFile = ::CreateFileA(lpszFileName, dwAccess, dwShareMode, &sa, dwCreateFlag,
                                       FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return fail(::GetLastError());
    m_hFile = hFile;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    CheckOpen();
    if (nCount == 0)
        return 0;
    ASSERT(lpBuf != NULL);
    DWORD dwRead = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &dwRead, NULL))
        ThrowLastError();
    return static_cast<UINT>(dwRead);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    CheckOpen();
    if (nCount == 0)
        return;
    ASSERT(lpBuf != NULL);
    DWORD dwWritten = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &dwWritten, NULL))
        ThrowLastError();
    if (dwWritten != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
    CheckOpen();
    ASSERT(nFrom == begin || nFrom == end || nFrom == current);
    const DWORD dwNew = ::SetFilePointer(m_hFile, lOff, NULL, nFrom);
    if (dwNew == INVALID_SET_FILE_POINTER)
        ThrowLastError();
    return static_cast<LONG>(dwNew);
}

void CFile::SeekToBegin() {
    Seek(0, begin);
}

DWORD CFile::SeekToEnd() {
    return static_cast<DWORD>(Seek(0, end));
}

DWORD CFile::GetPosition() const {
    CheckOpen();
    const DWORD dwPos = ::SetFilePointer(m_hFile, 0, NULL, FILE_CURRENT);
    if (dwPos == INVALID_SET_FILE_POINTER)
        ThrowLastError();
    return dwPos;
}

DWORD CFile::GetLength() const {
    CheckOpen();
    // A size of 0xFFFFFFFF is told from a failure by the last error.
    ::SetLastError(NO_ERROR);
    const DWORD dwSize = ::GetFileSize(m_hFile, NULL);
    if (dwSize == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        ThrowLastError();
    return dwSize;
}

void CFile::SetLength(DWORD dwNewLen) {
    CheckOpen();
    Seek(static_cast<LONG>(dwNewLen), begin);
    if (!::SetEndOfFile(m_hFile))
        ThrowLastError();
}

void CFile::Flush() {
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    if (!::FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::Close() {
    DWORD dwError = NO_ERROR;
    if (m_hFile != INVALID_HANDLE_VALUE && !::CloseHandle(m_hFile))
        dwError = ::GetLastError();
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    const CString strFileName = m_strFileName;
    m_strFileName.Empty();
    if (dwError != NO_ERROR)
        ThrowSystemError(dwError, strFileName);
}

void CFile::Abort() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CFile* CFile::Duplicate() const {
    CheckOpen();
    HANDLE hDuplicate = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), m_hFile, ::GetCurrentProcess(), &hDuplicate, 0,
                           FALSE, DUPLICATE_SAME_ACCESS))
        ThrowLastError();
    CFile* pFile = new CFile(hDuplicate);
    pFile->m_bCloseOnDelete = m_bCloseOnDelete;
    pFile->m_strFileName = m_strFileName;
    return pFile;
}

CString CFile::GetFileName() const {
    const int nSeparator =
        std::max({m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'),
                  m_strFileName.ReverseFind(':')});
    return m_strFileName.Mid(nSeparator + 1);
}

// The system's GetFileTitle leaves the extension on when the user has Explorer show
// extensions; this one always takes it off.
CString CFile::GetFileTitle() const {
    const CString strName = GetFileName();
    const int nDot = strName.ReverseFind('.');
    return nDot > 0 ? strName.Left(nDot) : strName;
}

CString CFile::GetFilePath() const {
    return m_strFileName;
}

void CFile::SetFilePath(LPCTSTR lpszNewName) {
    ASSERT(lpszNewName != NULL);
    m_strFileName = lpszNewName;
}

// m_attribute holds the CFile::Attribute bits only; the system's "normal" bit, which
// has no counterpart there, is taken off. A creation or access time the file system
// does not keep (0) is given the last-write time.
BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    rStatus = CFileStatus();
    CopyText(rStatus.m_szFullName, sizeof(rStatus.m_szFullName), m_strFileName);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return TRUE;
    FILETIME ftCreate, ftAccess, ftModify;
    if (!::GetFileTime(m_hFile, &ftCreate, &ftAccess, &ftModify))
        return FALSE;
    ::SetLastError(NO_ERROR);
    const DWORD dwSize = ::GetFileSize(m_hFile, NULL);
    if (dwSize == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return FALSE;
    rStatus.m_size = static_cast<LONG>(dwSize);
    if (!m_strFileName.IsEmpty()) {
        const DWORD dwAttribute = ::GetFileAttributesA(m_strFileName);
        if (dwAttribute != INVALID_FILE_ATTRIBUTES)
            rStatus.m_attribute = static_cast<BYTE>(dwAttribute & ~FILE_ATTRIBUTE_NORMAL);
    }
    rStatus.m_ctime = CTime(ftCreate);
    rStatus.m_atime = CTime(ftAccess);
    rStatus.m_mtime = CTime(ftModify);
    if (rStatus.m_ctime.GetTime() == 0)
        rStatus.m_ctime = rStatus.m_mtime;
    if (rStatus.m_atime.GetTime() == 0)
        rStatus.m_atime = rStatus.m_mtime;
    return TRUE;
}

BOOL PASCAL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
    rStatus = CFileStatus();
    if (lpszFileName == NULL)
        return FALSE;
    CString strFullPath;
    if (!FullPath(lpszFileName, strFullPath))
        return FALSE;
    CopyText(rStatus.m_szFullName, sizeof(rStatus.m_szFullName), strFullPath);
    WIN32_FIND_DATAA findData;
    const HANDLE hFind = ::FindFirstFileA(lpszFileName, &findData);
    if (hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    ::FindClose(hFind);
    rStatus.m_attribute = static_cast<BYTE>(findData.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
    rStatus.m_size = static_cast<LONG>(findData.nFileSizeLow);
    rStatus.m_ctime = CTime(findData.ftCreationTime);
    rStatus.m_atime = CTime(findData.ftLastAccessTime);
    rStatus.m_mtime = CTime(findData.ftLastWriteTime);
    if (rStatus.m_ctime.GetTime() == 0)
        rStatus.m_ctime = rStatus.m_mtime;
    if (rStatus.m_atime.GetTime() == 0)
        rStatus.m_atime = rStatus.m_mtime;
    return TRUE;
}

// Read-only comes off before the times are set (a read-only file cannot be opened to
// set them) and goes on after. As in the real library, the times of a file that is and
// stays read-only cannot be set: opening it for writing is refused (accessDenied). Each
// of the three times is set when it is not 0, where the real library sets the access
// and creation times only together with a last-write time. Only the bits that
// SetFileAttributes can set are compared and set.
void PASCAL CFile::SetStatus(LPCTSTR lpszFileName, const CFileStatus& status) {
    ASSERT(lpszFileName != NULL);
    if (lpszFileName == NULL)
        ThrowSystemError(ERROR_INVALID_PARAMETER, lpszFileName);
    const DWORD dwCurrent = ::GetFileAttributesA(lpszFileName);
    if (dwCurrent == INVALID_FILE_ATTRIBUTES)
        ThrowSystemError(::GetLastError(), lpszFileName);
    constexpr DWORD kSettable = readOnly | hidden | system | archive;
    const DWORD dwWanted = status.m_attribute & kSettable;
    const bool bChange = (dwCurrent & kSettable) != dwWanted;
    // Windows wants "normal" rather than no attributes at all.
    const DWORD dwSet = dwWanted != 0 ? dwWanted : FILE_ATTRIBUTE_NORMAL;
    const bool bWasReadOnly = (dwCurrent & FILE_ATTRIBUTE_READONLY) != 0;

    if (bChange && bWasReadOnly && !::SetFileAttributesA(lpszFileName, dwSet))
        ThrowSystemError(::GetLastError(), lpszFileName);

    FILETIME creationTime, lastAccessTime, lastWriteTime;
    const FILETIME* lpCreationTime = NULL;
    const FILETIME* lpLastAccessTime = NULL;
    const FILETIME* lpLastWriteTime = NULL;
    if (status.m_mtime.GetTime() != 0 && TimeToFileTime(status.m_mtime, lastWriteTime))
        lpLastWriteTime = &lastWriteTime;
    if (status.m_atime.GetTime() != 0 && TimeToFileTime(status.m_atime, lastAccessTime))
        lpLastAccessTime = &lastAccessTime;
    if (status.m_ctime.GetTime() != 0 && TimeToFileTime(status.m_ctime, creationTime))
        lpCreationTime = &creationTime;
    if (lpCreationTime != NULL || lpLastAccessTime != NULL || lpLastWriteTime != NULL) {
        ScopedHandle file(::CreateFileA(lpszFileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                        NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
        if (file.get() == INVALID_HANDLE_VALUE)
            ThrowSystemError(::GetLastError(), lpszFileName);
        if (!::SetFileTime(file.get(), lpCreationTime, lpLastAccessTime, lpLastWriteTime))
            ThrowSystemError(::GetLastError(), lpszFileName);
        if (!file.Close())
            ThrowSystemError(::GetLastError(), lpszFileName);
    }

    if (bChange && !bWasReadOnly && !::SetFileAttributesA(lpszFileName, dwSet))
        ThrowSystemError(::GetLastError(), lpszFileName);
}

void PASCAL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    if (!::MoveFileA(lpszOldName, lpszNewName))
        ThrowSystemError(::GetLastError(), lpszOldName);
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName) {
    if (!::DeleteFileA(lpszFileName))
        ThrowSystemError(::GetLastError(), lpszFileName);
}
