// CStdioFile, a CFile read and written through a buffer, in text or binary mode.
//
// Text mode (typeText, or neither typeText nor typeBinary) translates as the Windows
// run-time library does: CR LF reads as LF (a CR on its own stays), LF writes as CR LF,
// and a Ctrl-Z (0x1A) ends the text when reading, until the next Seek. Positions are
// offsets in the file, so a line read as "abc\n" advances the position by 5 when the
// file holds "abc\r\n".
//
// Reading and writing may be mixed freely: a Seek, a Read after writes, and GetLength
// write the buffer out first, and GetPosition is the position of the next byte the
// program reads or writes. Written data reaches the file when the buffer fills, and at
// Flush, Seek, GetLength and Close; a failure to write then (a full disk) throws the
// CFileException for the system error.
#pragma once

#include "afx/file.h"

// The buffered stream of an open CStdioFile (in afx/stdiofile.cpp).
struct AFX_STDIO_STREAM;

class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Writes out the buffer and closes the file, ignoring errors.
    ~CStdioFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    LONG Seek(LONG lOff, UINT nFrom) override;
    DWORD GetPosition() const override;
    DWORD GetLength() const override;
    // Writes the buffer out to the file.
    void Flush() override;
    void Close() override;
    // Writes out what it can of the buffer, closes and never throws.
    void Abort() override;
    // Not supported: throws CNotSupportedException.
    CFile* Duplicate() const override;

    // Writes the text as it is; add "\n" for a line end.
    virtual void WriteString(LPCTSTR lpsz);
    // Reads up to and including the next '\n', at most nMax - 1 characters, and always
    // terminates. NULL when the file has nothing more to read.
    virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    // Reads the next line without its '\n' (in binary mode a CR before it stays). FALSE
    // when the file has nothing more to read.
    virtual BOOL ReadString(CString& rString);

    AFX_STDIO_STREAM* m_pStream; // NULL when no file is open
};
