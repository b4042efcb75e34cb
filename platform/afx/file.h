// CFile, unbuffered binary access to a file through the system's file handles, and
// CFileStatus, what GetStatus tells about a file.
//
// Every operation that fails throws a CFileException whose cause comes from the system
// error code, with that code in m_lOsError and the file's name in m_strFileName. Open is
// the exception: it reports the failure through its CFileException argument and returns
// FALSE.
#pragma once

#include "afx/cstring.h"
#include "afx/exceptions.h"
#include "afx/object.h"
#include "afx/time.h"

struct CFileStatus {
    CTime m_ctime; // creation
    CTime m_mtime; // last write
    CTime m_atime; // last access
    LONG m_size;
    BYTE m_attribute; // CFile::Attribute bits
    BYTE _m_padding;
    TCHAR m_szFullName[_MAX_PATH];
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,   // CStdioFile only
        typeBinary = 0x8000, // CStdioFile only
    };
    enum Attribute {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    static const HANDLE hFileNull; // INVALID_HANDLE_VALUE: no file open

    CFile();
    // Takes a handle that stays the caller's: the destructor does not close it.
    CFile(HANDLE hFile);
    // Opens the file or throws the CFileException that Open reports.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Closes the file when the object opened it, ignoring errors.
    ~CFile() override;

    operator HANDLE() const { return m_hFile; }

    // Opens lpszFileName (modeCreate: CREATE_ALWAYS, or OPEN_ALWAYS with modeNoTruncate;
    // else OPEN_EXISTING). On failure fills *pError, when given, with the cause, the
    // system error and the name as passed, and returns FALSE. Never throws.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);

    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writing fewer bytes than asked means the disk is full: CFileException::diskFull.
    virtual void Write(const void* lpBuf, UINT nCount);
    // The new position from the start of the file.
    virtual LONG Seek(LONG lOff, UINT nFrom);
    void SeekToBegin();
    DWORD SeekToEnd();
    virtual DWORD GetPosition() const;
    virtual DWORD GetLength() const;
    virtual void SetLength(DWORD dwNewLen);
    virtual void Flush();
    // Closes the file; throws when the system fails to close it.
    virtual void Close();
    // Closes the file, if open, and never throws.
    virtual void Abort();
    // Another CFile on a duplicate of the handle.
    virtual CFile* Duplicate() const;

    // The name ("SETUP.INF"), the name without its extension ("SETUP") and the full path.
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(LPCTSTR lpszNewName);

    // Times, size and attributes of the open file; FALSE when the system cannot tell.
    BOOL GetStatus(CFileStatus& rStatus) const;
    // The same for a file by name; FALSE when it does not exist.
    static BOOL PASCAL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);
    // Sets the attributes and the times of status that are not 0.
    static void PASCAL SetStatus(LPCTSTR lpszFileName, const CFileStatus& status);
    static void PASCAL Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    static void PASCAL Remove(LPCTSTR lpszFileName);

    HANDLE m_hFile;
    BOOL m_bCloseOnDelete;
    CString m_strFileName; // the full path

protected:
    // Throws for the system's last error, naming this file.
    [[noreturn]] void ThrowLastError() const;
    // Throws, as the system would, when no file is open.
    void CheckOpen() const;
};
