#include "afx/exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Copies as much of lpszText as fits, always terminated; with nMaxError 0 nothing.
void CopyMessage(LPTSTR lpszError, UINT nMaxError, LPCTSTR lpszText) {
    if (lpszError == NULL || nMaxError == 0)
        return;
    const std::size_t nLength = std::min<std::size_t>(std::strlen(lpszText), nMaxError - 1);
    std::memcpy(lpszError, lpszText, nLength);
    lpszError[nLength] = '\0';
}

// Puts the file name where the message text has %1.
CString InsertFileName(LPCTSTR lpszText, const CString& strFileName) {
    CString strMessage(lpszText);
    strMessage.Replace("%1", strFileName.IsEmpty() ? "an unnamed file" : (LPCTSTR)strFileName);
    return strMessage;
}

} // namespace

// ---- CException -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CException, CObject)

CException::CException() : m_bAutoDelete(TRUE) {}

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

void CException::Delete() {
    if (m_bAutoDelete > 0)
        delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    CopyMessage(lpszError, nMaxError, "");
    return FALSE;
}

// ---- Exceptions without data ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSimpleException, CException)

CSimpleException::CSimpleException() = default;

CSimpleException::CSimpleException(BOOL bAutoDelete) : CException(bAutoDelete) {}

LPCTSTR CSimpleException::GetDefaultMessage() const {
    return "An unknown error has occurred.";
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    CString strMessage;
    if (m_nResourceID == 0 || !strMessage.LoadString(m_nResourceID))
        strMessage = GetDefaultMessage();
    CopyMessage(lpszError, nMaxError, strMessage);
    return TRUE;
}

IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)

CMemoryException::CMemoryException() = default;

CMemoryException::CMemoryException(BOOL bAutoDelete, UINT nResourceID)
    : CSimpleException(bAutoDelete) {
    m_nResourceID = nResourceID;
}

LPCTSTR CMemoryException::GetDefaultMessage() const {
    return "Out of memory.";
}

IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)

CNotSupportedException::CNotSupportedException() = default;

CNotSupportedException::CNotSupportedException(BOOL bAutoDelete, UINT nResourceID)
    : CSimpleException(bAutoDelete) {
    m_nResourceID = nResourceID;
}

LPCTSTR CNotSupportedException::GetDefaultMessage() const {
    return "An unsupported operation was attempted.";
}

IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)

CResourceException::CResourceException() = default;

CResourceException::CResourceException(BOOL bAutoDelete, UINT nResourceID)
    : CSimpleException(bAutoDelete) {
    m_nResourceID = nResourceID;
}

LPCTSTR CResourceException::GetDefaultMessage() const {
    return "A required resource was unavailable.";
}

IMPLEMENT_DYNAMIC(CUserException, CSimpleException)

CUserException::CUserException() = default;

CUserException::CUserException(BOOL bAutoDelete, UINT nResourceID) : CSimpleException(bAutoDelete) {
    m_nResourceID = nResourceID;
}

LPCTSTR CUserException::GetDefaultMessage() const {
    return "The operation was stopped.";
}

// ---- CFileException ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    static const LPCTSTR kMessages[] = {
        "No error occurred.",
        "An unexpected error occurred while accessing %1.",
        "%1 was not found.",
        "%1 contains an invalid path.",
        "%1 could not be opened because there are too many open files.",
        "Access to %1 was denied.",
        "An invalid file handle was associated with %1.",
        "%1 could not be removed because it is the current directory.",
        "%1 could not be created because the directory is full.",
        "Seek failed on %1.",
        "A hardware I/O error was reported while accessing %1.",
        "A sharing violation occurred while accessing %1.",
        "A locking violation occurred while accessing %1.",
        "Disk full while accessing %1.",
        "An attempt was made to access %1 past its end.",
    };
    const int nCause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : generic;
    if (pnHelpContext != NULL)
        *pnHelpContext = static_cast<UINT>(nCause) + AFX_IDP_FILE_NONE;
    CopyMessage(lpszError, nMaxError, InsertFileName(kMessages[nCause], m_strFileName));
    return TRUE;
}

int PASCAL CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_SHARING_BUFFER_EXCEEDED:
    case ERROR_NO_MORE_SEARCH_HANDLES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_ALREADY_EXISTS:
    case ERROR_NETWORK_ACCESS_DENIED:
        return accessDenied;
    case ERROR_BAD_FORMAT:
    case ERROR_NOT_DOS_DISK:
    case ERROR_INVALID_TARGET_HANDLE:
    case ERROR_BAD_EXE_FORMAT:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
        return removeCurrentDir;
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return hardIO;
    case ERROR_BAD_LENGTH:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return badSeek;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
        return lockViolation;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_NO_SPOOL_SPACE:
        return directoryFull;
    default:
        return generic;
    }
}

int PASCAL CFileException::ErrnoToException(int nErrno) {
    switch (nErrno) {
    case EPERM:
    case EACCES:
        return accessDenied;
    case ENOENT:
    case ENFILE:
        return fileNotFound;
    case EBADF:
        return invalidFile;
    case EMFILE:
        return tooManyOpenFiles;
    case ENOSPC:
        return diskFull;
    case EINVAL:
    case EIO:
        return hardIO;
    case EDEADLK:
        return sharingViolation;
    default:
        return generic;
    }
}

void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// The real library passes the run-time library's _doserrno along as the system error;
// there is none here, so m_lOsError is -1 (not known).
void PASCAL CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
    if (nErrno != 0)
        AfxThrowFileException(ErrnoToException(nErrno), -1, lpszFileName);
}

// ---- CArchiveException ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CArchiveException, CException)

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName) {}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    static const LPCTSTR kMessages[] = {
        "No error occurred.",
        "An unexpected error occurred while reading or writing %1.",
        "An attempt was made to write to %1 while it was open for reading.",
        "An attempt was made to read %1 past its end.",
        "An attempt was made to read %1 while it was open for writing.",
        "%1 has a bad format.",
        "%1 contains an unexpected object.",
        "%1 contains an unexpected version of an object.",
    };
    const int nCause = (m_cause >= none && m_cause <= badSchema) ? m_cause : generic;
    if (pnHelpContext != NULL)
        *pnHelpContext = static_cast<UINT>(nCause) + AFX_IDP_ARCH_NONE;
    CopyMessage(lpszError, nMaxError, InsertFileName(kMessages[nCause], m_strFileName));
    return TRUE;
}

// ---- Throwing ---------------------------------------------------------------------------

void AFXAPI AfxThrowMemoryException() {
    static CMemoryException s_memoryException(FALSE, 0);
    throw &s_memoryException;
}

void AFXAPI AfxThrowNotSupportedException() {
    static CNotSupportedException s_notSupportedException(FALSE, 0);
    throw &s_notSupportedException;
}

void AFXAPI AfxThrowResourceException() {
    static CResourceException s_resourceException(FALSE, 0);
    throw &s_resourceException;
}

void AFXAPI AfxThrowUserException() {
    throw new CUserException;
}

void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
    throw new CArchiveException(cause, lpszArchiveName);
}
