#include "afx/stdiofile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// The buffer holds either bytes read ahead or bytes waiting to be written, never both.
// Bytes are kept as they are in the file; text-mode translation happens as they pass
// between the buffer and the program, so that buffer offsets are file offsets.
//
// Writes go out in the C library's 4096-byte pieces. Reads fill more of the buffer:
// archives are read in 4096-byte pieces, and reading ahead 64 KiB takes one system call
// for sixteen of them.
struct AFX_STDIO_STREAM {
    static constexpr std::size_t kBufferSize = 65536;
    static constexpr std::size_t kWriteSize = 4096;
    static constexpr int kEnd = -1;   // nothing more to read
    static constexpr int kError = -2; // the system failed; dwError says why

    enum class Mode { Idle, Reading, Writing };

    AFX_STDIO_STREAM(HANDLE h, bool text) : hFile(h), bText(text), buffer(kBufferSize) {}

    // The position of the next byte the program reads or writes; kError on failure.
    std::int64_t Position() const {
        switch (mode) {
        case Mode::Reading:
            return static_cast<std::int64_t>(dwBufferPos) + static_cast<std::int64_t>(nNext);
        case Mode::Writing:
            return static_cast<std::int64_t>(dwBufferPos) + static_cast<std::int64_t>(nFill);
        case Mode::Idle:
            break;
        }
        const DWORD dwPos = ::SetFilePointer(hFile, 0, NULL, FILE_CURRENT);
        if (dwPos == INVALID_SET_FILE_POINTER)
            return kError;
        return dwPos;
    }

    // Writes out the waiting bytes. On failure they are dropped, so that closing does not
    // try them again.
    bool FlushWrites() {
        if (mode != Mode::Writing)
            return true;
        const DWORD dwCount = static_cast<DWORD>(nFill);
        DWORD dwWritten = 0;
        const BOOL bOk =
            dwCount == 0 || ::WriteFile(hFile, buffer.data(), dwCount, &dwWritten, NULL);
        nFill = 0;
        if (!bOk) {
            dwError = ::GetLastError();
            mode = Mode::Idle;
            return false;
        }
        dwBufferPos += dwWritten;
        if (dwWritten != dwCount) {
            // The system wrote part of the data and reported no error: the disk is full.
            dwError = ERROR_DISK_FULL;
            mode = Mode::Idle;
            return false;
        }
        return true;
    }

    // Ends reading or writing so that the file pointer is the stream's position.
    bool Settle() {
        if (mode == Mode::Writing) {
            const bool bOk = FlushWrites();
            mode = Mode::Idle;
            return bOk;
        }
        if (mode == Mode::Reading) {
            const std::int64_t pos = Position();
            mode = Mode::Idle;
            nFill = nNext = 0;
            if (::SetFilePointer(hFile, static_cast<LONG>(pos), NULL, FILE_BEGIN) ==
                INVALID_SET_FILE_POINTER) {
                dwError = ::GetLastError();
                return false;
            }
        }
        return true;
    }

    bool StartReading() {
        if (mode == Mode::Reading)
            return true;
        if (!Settle())
            return false;
        const std::int64_t pos = Position();
        if (pos < 0) {
            dwError = ::GetLastError();
            return false;
        }
        dwBufferPos = static_cast<DWORD>(pos);
        nFill = nNext = 0;
        mode = Mode::Reading;
        return true;
    }

    bool StartWriting() {
        if (mode == Mode::Writing)
            return true;
        if (!Settle())
            return false;
        const std::int64_t pos = Position();
        if (pos < 0) {
            dwError = ::GetLastError();
            return false;
        }
        dwBufferPos = static_cast<DWORD>(pos);
        nFill = 0;
        mode = Mode::Writing;
        return true;
    }

    // Reads more of the file after the bytes from nKeep on, which move to the front.
    // Returns the number of new bytes, or kError.
    int Refill(std::size_t nKeep) {
        const std::size_t nKept = nFill - nKeep;
        std::memmove(buffer.data(), buffer.data() + nKeep, nKept);
        dwBufferPos += static_cast<DWORD>(nKeep);
        nFill = nKept;
        nNext = 0;
        DWORD dwRead = 0;
        if (!::ReadFile(hFile, buffer.data() + nKept, static_cast<DWORD>(buffer.size() - nKept),
                        &dwRead, NULL)) {
            dwError = ::GetLastError();
            return kError;
        }
        nFill += dwRead;
        return static_cast<int>(dwRead);
    }

    // The next byte for the program, translated in text mode; kEnd or kError.
    int GetChar() {
        if (bAtCtrlZ)
            return kEnd;
        if (!StartReading())
            return kError;
        if (nNext == nFill) {
            const int nRead = Refill(nNext);
            if (nRead <= 0)
                return nRead == 0 ? kEnd : kError;
        }
        const auto ch = static_cast<unsigned char>(buffer[nNext]);
        if (!bText) {
            ++nNext;
            return ch;
        }
        if (ch == 0x1A) {
            bAtCtrlZ = true;
            return kEnd;
        }
        if (ch == '\r') {
            if (nNext + 1 == nFill && Refill(nNext) == kError)
                return kError;
            if (nNext + 1 < nFill && buffer[nNext + 1] == '\n') {
                nNext += 2;
                return '\n';
            }
        }
        ++nNext;
        return ch;
    }

    // Binary reads: whole runs of the buffer at a time, and requests of a buffer or more
    // straight from the file once the buffer is empty. The count read, or kError.
    std::int64_t ReadBinary(char* p, std::size_t n) {
        if (!StartReading())
            return kError;
        std::size_t done = 0;
        while (done < n) {
            if (nNext == nFill) {
                dwBufferPos += static_cast<DWORD>(nFill);
                nFill = nNext = 0;
                if (n - done >= buffer.size()) {
                    DWORD dwRead = 0;
                    if (!::ReadFile(hFile, p + done, static_cast<DWORD>(n - done), &dwRead, NULL)) {
                        dwError = ::GetLastError();
                        return kError;
                    }
                    dwBufferPos += dwRead;
                    done += dwRead;
                    break;
                }
                const int nRead = Refill(0);
                if (nRead == kError)
                    return kError;
                if (nRead == 0)
                    break;
            }
            const std::size_t nPiece = std::min(n - done, nFill - nNext);
            std::memcpy(p + done, buffer.data() + nNext, nPiece);
            nNext += nPiece;
            done += nPiece;
        }
        return static_cast<std::int64_t>(done);
    }

    bool PutRaw(char ch) {
        if (nFill == kWriteSize) {
            if (!FlushWrites())
                return false;
            mode = Mode::Writing;
        }
        buffer[nFill++] = ch;
        return true;
    }

    bool Write(const char* p, std::size_t n) {
        if (!StartWriting())
            return false;
        for (; n > 0; ++p, --n) {
            if (bText && *p == '\n' && !PutRaw('\r'))
                return false;
            if (!PutRaw(*p))
                return false;
        }
        return true;
    }

    // Moves to lTarget from where nFrom says; the new position, or kError.
    std::int64_t Seek(LONG lOff, UINT nFrom) {
        const std::int64_t current = Position();
        if (!Settle())
            return kError;
        bAtCtrlZ = false;
        DWORD dwNew;
        if (nFrom == FILE_CURRENT) {
            if (current < 0)
                return kError;
            const std::int64_t target = current + lOff;
            if (target < 0) {
                dwError = ERROR_NEGATIVE_SEEK;
                return kError;
            }
            dwNew = ::SetFilePointer(hFile, static_cast<LONG>(target), NULL, FILE_BEGIN);
        } else {
            dwNew = ::SetFilePointer(hFile, lOff, NULL, nFrom);
        }
        if (dwNew == INVALID_SET_FILE_POINTER) {
            dwError = ::GetLastError();
            return kError;
        }
        return dwNew;
    }

    HANDLE hFile;
    bool bText;
    std::vector<char> buffer;
    Mode mode = Mode::Idle;
    DWORD dwBufferPos = 0; // file offset of buffer[0]
    std::size_t nFill = 0; // bytes in the buffer
    std::size_t nNext = 0; // next byte to read (Reading)
    bool bAtCtrlZ = false; // text mode: a Ctrl-Z ended the text
    DWORD dwError = 0;     // the system error of the last failure
};

namespace {

[[noreturn]] void ThrowStreamError(const AFX_STDIO_STREAM& stream, const CString& strFileName) {
    const LONG lOsError = static_cast<LONG>(stream.dwError);
    AfxThrowFileException(CFileException::OsErrorToException(lOsError), lOsError, strFileName);
}

} // namespace

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CStdioFile::CStdioFile() : m_pStream(NULL) {}

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_pStream(NULL) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile() {
    if (m_pStream != NULL)
        CStdioFile::Abort();
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (m_pStream != NULL)
        CStdioFile::Abort();
    const bool bText = (nOpenFlags & typeBinary) == 0;
    if (!CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText | typeBinary), pError))
        return FALSE;
    try {
        m_pStream = new AFX_STDIO_STREAM(m_hFile, bText);
    } catch (const std::bad_alloc&) {
        CFile::Abort();
        if (pError != NULL) {
            pError->m_lOsError = ERROR_NOT_ENOUGH_MEMORY;
            pError->m_cause = CFileException::OsErrorToException(ERROR_NOT_ENOUGH_MEMORY);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    return TRUE;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    CheckOpen();
    ASSERT(m_pStream != NULL);
    if (nCount == 0 || m_pStream == NULL)
        return 0;
    ASSERT(lpBuf != NULL);
    if (!m_pStream->bText) {
        const std::int64_t nGot = m_pStream->ReadBinary(static_cast<char*>(lpBuf), nCount);
        if (nGot == AFX_STDIO_STREAM::kError)
            ThrowStreamError(*m_pStream, m_strFileName);
        return static_cast<UINT>(nGot);
    }
    auto* p = static_cast<unsigned char*>(lpBuf);
    UINT nRead = 0;
    while (nRead < nCount) {
        const int ch = m_pStream->GetChar();
        if (ch == AFX_STDIO_STREAM::kError)
            ThrowStreamError(*m_pStream, m_strFileName);
        if (ch == AFX_STDIO_STREAM::kEnd)
            break;
        p[nRead++] = static_cast<unsigned char>(ch);
    }
    return nRead;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    CheckOpen();
    ASSERT(m_pStream != NULL);
    if (nCount == 0 || m_pStream == NULL)
        return;
    ASSERT(lpBuf != NULL);
    if (!m_pStream->Write(static_cast<const char*>(lpBuf), nCount))
        ThrowStreamError(*m_pStream, m_strFileName);
}

LONG CStdioFile::Seek(LONG lOff, UINT nFrom) {
    CheckOpen();
    ASSERT(nFrom == begin || nFrom == end || nFrom == current);
    if (m_pStream == NULL)
        return CFile::Seek(lOff, nFrom);
    const std::int64_t pos = m_pStream->Seek(lOff, nFrom);
    if (pos < 0)
        ThrowStreamError(*m_pStream, m_strFileName);
    return static_cast<LONG>(pos);
}

DWORD CStdioFile::GetPosition() const {
    CheckOpen();
    if (m_pStream == NULL)
        return CFile::GetPosition();
    const std::int64_t pos = m_pStream->Position();
    if (pos < 0) {
        m_pStream->dwError = ::GetLastError();
        ThrowStreamError(*m_pStream, m_strFileName);
    }
    return static_cast<DWORD>(pos);
}

DWORD CStdioFile::GetLength() const {
    CheckOpen();
    if (m_pStream != NULL && !m_pStream->FlushWrites())
        ThrowStreamError(*m_pStream, m_strFileName);
    return CFile::GetLength();
}

void CStdioFile::Flush() {
    if (m_pStream != NULL && !m_pStream->FlushWrites())
        ThrowStreamError(*m_pStream, m_strFileName);
}

// The file is closed even when the buffer cannot be written out; the write failure is
// what the exception then reports.
void CStdioFile::Close() {
    if (m_pStream == NULL) {
        CFile::Close();
        return;
    }
    const bool bFlushed = m_pStream->FlushWrites();
    const DWORD dwError = m_pStream->dwError;
    delete m_pStream;
    m_pStream = NULL;
    if (bFlushed) {
        CFile::Close();
        return;
    }
    const CString strFileName = m_strFileName;
    CFile::Abort();
    const LONG lOsError = static_cast<LONG>(dwError);
    AfxThrowFileException(CFileException::OsErrorToException(lOsError), lOsError, strFileName);
}

void CStdioFile::Abort() {
    if (m_pStream != NULL) {
        m_pStream->FlushWrites();
        delete m_pStream;
        m_pStream = NULL;
    }
    CFile::Abort();
}

CFile* CStdioFile::Duplicate() const {
    AfxThrowNotSupportedException();
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
    ASSERT(lpsz != NULL);
    if (lpsz == NULL)
        return;
    Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
    CheckOpen();
    ASSERT(lpsz != NULL && m_pStream != NULL);
    if (lpsz == NULL || nMax == 0 || m_pStream == NULL)
        return NULL;
    UINT n = 0;
    bool bEnd = false;
    while (n + 1 < nMax) {
        const int ch = m_pStream->GetChar();
        if (ch == AFX_STDIO_STREAM::kError) {
            lpsz[n] = '\0';
            ThrowStreamError(*m_pStream, m_strFileName);
        }
        if (ch == AFX_STDIO_STREAM::kEnd) {
            bEnd = true;
            break;
        }
        lpsz[n++] = static_cast<TCHAR>(ch);
        if (ch == '\n')
            break;
    }
    lpsz[n] = '\0';
    return (n == 0 && bEnd) ? NULL : lpsz;
}

// The real library reads in pieces of 128 characters and reports FALSE for a last line
// without a line end that fills its last piece exactly; this one reports every line.
BOOL CStdioFile::ReadString(CString& rString) {
    CheckOpen();
    ASSERT(m_pStream != NULL);
    rString.Empty();
    if (m_pStream == NULL)
        return FALSE;
    std::string line;
    bool bAny = false;
    for (;;) {
        const int ch = m_pStream->GetChar();
        if (ch == AFX_STDIO_STREAM::kError)
            ThrowStreamError(*m_pStream, m_strFileName);
        if (ch == AFX_STDIO_STREAM::kEnd)
            break;
        bAny = true;
        if (ch == '\n')
            break;
        line += static_cast<char>(ch);
    }
    rString = CString(line.data(), static_cast<int>(line.size()));
    return bAny ? TRUE : FALSE;
}
