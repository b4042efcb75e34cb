// The class library's exceptions. They are thrown by pointer and the catcher deletes
// them with Delete(), which leaves alone the few that live in static storage:
//
//     try {
//         file.Write(data, size);
//     } catch (CFileException* e) {
//         if (e->m_cause == CFileException::diskFull) ...
//         e->Delete();
//     }
//
// AfxThrowMemoryException, AfxThrowResourceException and AfxThrowNotSupportedException
// throw one static object each (m_bAutoDelete is FALSE), because an out-of-memory
// condition must not need memory to be reported; the others throw a new object.
#pragma once

#include "afx/cstring.h"
#include "afx/object.h"

// Help context numbers of the file and archive messages (cause + base).
#define AFX_IDP_FILE_NONE 0xF120
#define AFX_IDP_ARCH_NONE 0xF140

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    CException();
    explicit CException(BOOL bAutoDelete);
    ~CException() override = default;

    // Deletes the exception if it was made on the heap (m_bAutoDelete).
    void Delete();

    // Copies a description into lpszError, cut to nMaxError - 1 characters and always
    // terminated; nothing is written when nMaxError is 0. FALSE when there is none.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL);

    // Shows the description in a message box (AfxMessageBox), or the string nMessageID
    // when there is none; the result is the box's answer. Part of the window layer
    // (winapp.cpp).
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

    BOOL m_bAutoDelete;
};

// The base of the exceptions that carry no data, only a message.
class CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    CSimpleException();
    explicit CSimpleException(BOOL bAutoDelete);

    // The string resource nResourceID when there is one, else the class's own text.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) override;

protected:
    UINT m_nResourceID = 0;
    virtual LPCTSTR GetDefaultMessage() const;
};

class CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException();
    CMemoryException(BOOL bAutoDelete, UINT nResourceID);

protected:
    LPCTSTR GetDefaultMessage() const override;
};

class CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException();
    CNotSupportedException(BOOL bAutoDelete, UINT nResourceID);

protected:
    LPCTSTR GetDefaultMessage() const override;
};

class CResourceException : public CSimpleException {
    DECLARE_DYNAMIC(CResourceException)
public:
    CResourceException();
    CResourceException(BOOL bAutoDelete, UINT nResourceID);

protected:
    LPCTSTR GetDefaultMessage() const override;
};

// Thrown after the program has told the user about a problem; catchers only clean up.
class CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException();
    CUserException(BOOL bAutoDelete, UINT nResourceID);

protected:
    LPCTSTR GetDefaultMessage() const override;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    CFileException(int cause = CFileException::none, LONG lOsError = -1,
                   LPCTSTR lpszArchiveName = NULL);

    // "<file> was not found." and the like, with the file name or "an unnamed file".
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) override;

    // The cause that stands for a system error code or a run-time library errno value.
    static int PASCAL OsErrorToException(LONG lOsError);
    static int PASCAL ErrnoToException(int nErrno);

    // Throw a CFileException for the error; nothing happens when the error is 0.
    static void PASCAL ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = NULL);
    static void PASCAL ThrowErrno(int nErrno, LPCTSTR lpszFileName = NULL);

    int m_cause;
    LONG m_lOsError; // the system error code, -1 when not known
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    CArchiveException(int cause = CArchiveException::none, LPCTSTR lpszArchiveName = NULL);

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowResourceException();
[[noreturn]] void AFXAPI AfxThrowUserException();
[[noreturn]] void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1,
                                               LPCTSTR lpszFileName = NULL);
[[noreturn]] void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = NULL);
