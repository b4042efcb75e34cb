/*
 * Reads members out of a multi-volume archive and writes them to disk, in layers that each add one
 * concern. The lowest turns failed opens into exceptions and can retry a write on a full disk; the
 * next cuts transfers at block and volume limits and keeps a running checksum; the top reads the
 * headers and has a coder move bytes from archive to member. The headers are read at the current
 * position, so after OpenArchive each ReadNextEntry must be followed by ExtractMember or
 * SkipMember before the next one. SetDestPath must precede ExtractMember.
 */
#include "engine/archive.h"

#include "engine/coders.h"

#include <climits>
#include <cstring>

namespace {

// Throws a heap copy, because the caller's exception is a local and MFC handlers catch by pointer
// and call Delete on it.
[[noreturn]] void ThrowOpenError(const CFileException& e) {
    throw new CFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// A text field read up to its first zero, never past its end.
CString FieldText(const char* pField, int nSize) {
    // A name that fills its field has no terminator, so the field's size has to bound the scan.
    int nLength = 0;
    while (nLength < nSize && pField[nLength] != '\0')
        nLength++;
    return CString(pField, nLength);
}

// The name as it may appear in a damage reason: control characters shown as '?'.
CString Printable(const CString& str) {
    CString strOut = str;
    // The cast matters where char is signed: byte 0xE4 would compare as -28 and become '?', while
    // as a BYTE it is 228 and stays.
    for (int i = 0; i < strOut.GetLength(); i++)
        if (static_cast<BYTE>(strOut[i]) < 32)
            strOut.SetAt(i, '?');
    return strOut;
}

} // namespace

CString SourceNameFileName(LPCTSTR lpszSourceName) {
    LPCTSTR pszName = lpszSourceName;
    // Each separator moves the start past itself, so "C:\dir\a.dll" gives "a.dll", "C:a.dll" gives
    // the same, and a name ending in a separator gives an empty string.
    for (LPCTSTR p = lpszSourceName; *p != '\0'; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            pszName = p + 1;
    return CString(pszName);
}

// ---- CSetupFile -----------------------------------------------------------------------

CSetupFile::CSetupFile() {}

CSetupFile::~CSetupFile() {}

// The path is recorded only after the open succeeded, so a failed open leaves m_path as it was.
void CSetupFile::OpenRead(LPCTSTR lpszPath) {
    CFileException e;
    if (!Open(lpszPath, modeRead | shareDenyNone | typeBinary, &e))
        ThrowOpenError(e);
    m_path.SetPath(lpszPath);
}

void CSetupFile::OpenWrite(LPCTSTR lpszPath) {
    CFileException e;
    // modeCreate without modeNoTruncate empties a file that already exists, and the exclusive
    // share mode keeps others out until it is closed.
    if (!Open(lpszPath, modeCreate | modeReadWrite | shareExclusive | typeBinary, &e))
        ThrowOpenError(e);
    m_path.SetPath(lpszPath);
}

BOOL CSetupFile::IsOpen() const {
    return m_hFile != hFileNull;
}

CString CSetupFile::GetPathString() const {
    return m_path.GetPath();
}

// A short read becomes an end-of-file exception. Read is virtual, so on a segmented file this goes
// through its volume handling and checksum.
void CSetupFile::ReadExact(void* lpBuf, UINT nCount) {
    if (Read(lpBuf, nCount) < nCount)
        AfxThrowFileException(CFileException::endOfFile, -1);
}

// The default gives up. An override that returns TRUE makes Write repeat the same call, so it
// should do so only after space may have been freed.
BOOL CSetupFile::OnDiskFull(CFileException*) {
    return FALSE;
}

void CSetupFile::Write(const void* lpBuf, UINT nCount) {
    for (;;) {
        try {
            CFile::Write(lpBuf, nCount);
            return;
        } catch (CFileException* e) {
            if (e->m_cause != CFileException::diskFull)
                throw;
            // The exception is deleted only after the hook has seen it; giving up therefore has to
            // throw a new one.
            const BOOL bRetry = OnDiskFull(e);
            e->Delete();
            if (!bRetry)
                AfxThrowFileException(CFileException::diskFull, -1);
        }
    }
}

// ---- CSegmentedFile -------------------------------------------------------------------

CSegmentedFile::CSegmentedFile()
    : m_nBlockSize(0), m_nVolumeLimit(INT_MAX), m_nReadCount(0), m_nWriteCount(0), m_dwChecksum(0) {
}

// The stdio read: the stream reads ahead, so the 4096-byte pieces of a segmented read
// mostly come from its buffer.
UINT CSegmentedFile::RawRead(void* lpBuf, UINT nCount) {
    // A closed file reads as empty, which ReadPieces takes as the end of the volume.
    if (!IsOpen())
        return 0;
    return CStdioFile::Read(lpBuf, nCount);
}

void CSegmentedFile::RawWrite(const void* lpBuf, UINT nCount) {
    CSetupFile::Write(lpBuf, nCount);
}

void CSegmentedFile::OnBlockBoundary() {}

// TRUE means no further volume, and ReadPieces stops. WritePieces ignores the answer and looks
// only at whether the count leaves room again.
BOOL CSegmentedFile::OnVolumeEnd() {
    return TRUE;
}

// The sum covers the bytes that arrived, not those asked for. Headers are fetched with RawRead and
// so stay out of both checksum and read count.
UINT CSegmentedFile::Read(void* lpBuf, UINT nCount) {
    const UINT nDone = ReadPieces(lpBuf, nCount);
    m_dwChecksum = MultiFileChecksum(m_dwChecksum, lpBuf, nDone);
    return nDone;
}

void CSegmentedFile::Write(const void* lpBuf, UINT nCount) {
    m_dwChecksum = MultiFileChecksum(m_dwChecksum, lpBuf, nCount);
    WritePieces(lpBuf, nCount);
}

// Summing is most of the cost of passing stored bytes on, and both files would sum the
// same bytes; the checksum being linear, one sum from 0 serves both.
UINT CSegmentedFile::ReadTo(CSegmentedFile* pDest, void* lpBuf, UINT nCount) {
    const UINT nDone = ReadPieces(lpBuf, nCount);
    const DWORD dwSum = MultiFileChecksum(0, lpBuf, nDone);
    // Shifting the old sum by nDone bytes and combining it with the fresh sum gives what
    // MultiFileChecksum would return on continuing from the old value. Each file needs its own
    // shift because their earlier sums differ.
    m_dwChecksum = MultiFileChecksumShift(m_dwChecksum, nDone) ^ dwSum;
    pDest->m_dwChecksum = MultiFileChecksumShift(pDest->m_dwChecksum, nDone) ^ dwSum;
    pDest->WritePieces(lpBuf, nDone);
    return nDone;
}

// Fills the buffer in pieces that never cross a block boundary or the volume limit. With blocks of
// 4096, 1000 bytes already counted and 8000 wanted, the pieces are 3096, 4096 and 808, with
// OnBlockBoundary after the first two. A result below nCount means the data ended.
UINT CSegmentedFile::ReadPieces(void* lpBuf, UINT nCount) {
    BYTE* pBuf = static_cast<BYTE*>(lpBuf);
    UINT nDone = 0;
    // Once the last volume has ended the file is closed, and nothing more comes.
    while (nDone < nCount && IsOpen()) {
        // Clamped at 0, since a negative remainder cast to UINT would become a huge allowance.
        const int nToLimit = m_nVolumeLimit > m_nReadCount ? m_nVolumeLimit - m_nReadCount : 0;
        UINT nWant = nCount - nDone;
        if (nWant > static_cast<UINT>(nToLimit))
            nWant = static_cast<UINT>(nToLimit);
        if (m_nBlockSize > 0) {
            const int nToBoundary = m_nBlockSize - m_nReadCount % m_nBlockSize;
            if (nWant > static_cast<UINT>(nToBoundary))
                nWant = static_cast<UINT>(nToBoundary);
        }
        // At the limit nothing is wanted, but the pass goes on so that OnVolumeEnd below gets its
        // chance to make room.
        const UINT nGot = nWant != 0 ? RawRead(pBuf + nDone, nWant) : 0;
        m_nReadCount += static_cast<int>(nGot);
        nDone += nGot;
        // At the volume limit the count cannot go on, whatever OnVolumeEnd answers,
        // unless it made room.
        if (m_nVolumeLimit - m_nReadCount <= 0 &&
            (OnVolumeEnd() || m_nVolumeLimit - m_nReadCount <= 0))
            break;
        // Progress once for every full block that came in.
        if (m_nBlockSize > 0 && nGot > 0 && m_nReadCount % m_nBlockSize == 0)
            OnBlockBoundary();
        // The file ended before its limit. If OnVolumeEnd answers FALSE, the loop goes on to read
        // the rest of the request from what is open then.
        if (nGot < nWant && OnVolumeEnd())
            break;
    }
    return nDone;
}

// With a limit of 1000 and 900 bytes written, a write of 250 puts out 100 and calls OnVolumeEnd.
// If that resets the count to 0, the other 150 follow; if the count stays, the next pass throws
// diskFull. A write that exactly fills the volume returns normally.
void CSegmentedFile::WritePieces(const void* lpBuf, UINT nCount) {
    const BYTE* pBuf = static_cast<const BYTE*>(lpBuf);
    UINT nDone = 0;
    while (nDone < nCount) {
        const int nToLimit = m_nVolumeLimit > m_nWriteCount ? m_nVolumeLimit - m_nWriteCount : 0;
        // A volume that is full and was not replaced by OnVolumeEnd takes no more.
        if (nToLimit == 0)
            AfxThrowFileException(CFileException::diskFull, -1);
        UINT nPiece = nCount - nDone;
        if (nPiece > static_cast<UINT>(nToLimit))
            nPiece = static_cast<UINT>(nToLimit);
        RawWrite(pBuf + nDone, nPiece);
        m_nWriteCount += static_cast<int>(nPiece);
        nDone += nPiece;
        // Equality is enough, because no piece is larger than the room left.
        if (m_nWriteCount == m_nVolumeLimit)
            OnVolumeEnd();
    }
}

// ---- CArchiveFile ---------------------------------------------------------------------

CArchiveFile::CArchiveFile() : m_pCoder(NULL), m_pMember(NULL) {
    // Sets how often OnBlockBoundary fires while stored data is read: once per 4096 bytes counted.
    m_nBlockSize = 4096;
    memset(&m_volumeHeader, 0, sizeof(m_volumeHeader));
}

CArchiveFile::~CArchiveFile() {
    delete m_pCoder;
}

void CArchiveFile::OpenArchive(LPCTSTR lpszPath) {
    OpenRead(lpszPath);
    ReadVolumeHeader();
}

void CArchiveFile::ReadVolumeHeader() {
    MultiFileVolumeHeader header;
    memset(&header, 0, sizeof(header));
    if (RawRead(&header, sizeof(header)) < sizeof(header))
        ThrowArchiveDamage(damageTruncated, "volume %s is shorter than its 8-byte header",
                           (LPCTSTR)m_path.GetPath());
    // Kept before the magic is checked, so after damageNotArchive m_volumeHeader holds the
    // rejected bytes, while a truncated volume leaves the earlier header in place.
    m_volumeHeader = header;
    if (memcmp(header.szMagic, MULTIFILE_VOLUME_MAGIC, 4) != 0)
        ThrowArchiveDamage(damageNotArchive, "volume %s does not begin with \"mflh\"",
                           (LPCTSTR)m_path.GetPath());
}

// Expects the position to be just behind the previous member's stored data. Anything shorter than
// a whole header counts as the end of the archive and answers FALSE; a full header with the wrong
// magic throws.
BOOL CArchiveFile::ReadNextEntry(CArchiveMember& member) {
    MultiFileEntryHeader header;
    if (RawRead(&header, sizeof(header)) < sizeof(header))
        return FALSE;
    if (memcmp(header.szMagic, MULTIFILE_ENTRY_MAGIC, 4) != 0)
        ThrowArchiveDamage(damageNoEntryHeader, "no \"mfen\" entry header in %s",
                           (LPCTSTR)m_path.GetPath());
    member.m_header = header;
    member.m_strSourceName = FieldText(header.szSourceName, sizeof(header.szSourceName));
    member.m_strText = FieldText(header.szText, sizeof(header.szText));
    // Only the last component of the name is ever used, so that alone must be a name
    // Windows accepts: no file can then be made outside the folder it is meant for.
    if (!IsValidFileName(member.GetSourceFileName()))
        ThrowArchiveDamage(damageBadSourceName,
                           "the source name \"%s\" does not end in a valid file name",
                           (LPCTSTR)Printable(member.m_strSourceName));
    return TRUE;
}

// The caller owns the coder. NULL stands for an unknown method, which ExtractMember reports as
// damage.
CStreamCoder* CArchiveFile::CreateCoder(DWORD dwMethod, DWORD) {
    switch (dwMethod) {
    case MULTIFILE_METHOD_STORED:
        return new CStoredCoder;
    case MULTIFILE_METHOD_ZLIB:
        return new CZLibCoder;
    default:
        return NULL;
    }
}

// Only asks the running coder to stop. m_pCoder is set just while ExtractMember decodes, so at
// other times this does nothing.
void CArchiveFile::Abort() {
    if (m_pCoder != NULL)
        m_pCoder->RequestAbort();
}

void CArchiveFile::ExtractMember(CArchiveMember& member) {
    member.OpenOutput();
    CStreamCoder* pCoder = CreateCoder(member.m_header.dwMethod, member.m_header.dwMethodParam);
    if (pCoder == NULL)
        ThrowArchiveDamage(damageUnknownMethod, "%s: unknown method %lu",
                           (LPCTSTR)Printable(member.m_strSourceName), member.m_header.dwMethod);
    // Published for the length of Decode so that Abort and the volume and block hooks can reach
    // them; both ways out reset them before the coder is deleted.
    m_pCoder = pCoder;
    m_pMember = &member;
    try {
        pCoder->Decode(this, &member, member.m_header.dwStoredSize, member.m_header.dwUnpackedSize);
    } catch (CException*) {
        m_pMember = NULL;
        m_pCoder = NULL;
        delete pCoder;
        throw;
    }
    // Read now because the coder is deleted before the flag is used.
    const BOOL bAborted = pCoder->m_bAbort;
    m_pMember = NULL;
    m_pCoder = NULL;
    delete pCoder;

    // A cancelled or damaged member stays on disk, closed and stamped.
    member.Close();
    // Must follow Close: the file was open exclusively, and a later write would replace the time
    // set here.
    member.ApplyFileStatus();
    // Tested before the checksum, since a cancelled member is incomplete and would be reported as
    // damaged.
    if (bAborted)
        AfxThrowUserException();
    // A header checksum of 0 turns the check off. The sum compared is the output file's, so it
    // covers the unpacked bytes.
    if (member.m_header.dwChecksum != 0 && member.m_header.dwChecksum != member.m_dwChecksum)
        ThrowArchiveDamage(damageChecksum, "%s: checksum %08lX, the header says %08lX",
                           (LPCTSTR)Printable(member.m_strSourceName), member.m_dwChecksum,
                           member.m_header.dwChecksum);
}

// Reads the stored data instead of seeking over it, so that volume changes and block progress work
// as in an extraction. A stored size of 10000 takes reads of 4096, 4096 and 1808.
void CArchiveFile::SkipMember(CArchiveMember& member) {
    m_pMember = &member;
    try {
        BYTE buffer[4096];
        DWORD dwLeft = member.m_header.dwStoredSize;
        while (dwLeft > 0) {
            const UINT nWant = dwLeft < sizeof(buffer) ? dwLeft : sizeof(buffer);
            const UINT nGot = Read(buffer, nWant);
            // A short read is accepted and the loop asks again; only a read of nothing proves that
            // the data ended early.
            if (nGot == 0)
                ThrowArchiveDamage(damageTruncated, "%s: stored data ends %lu bytes early",
                                   (LPCTSTR)Printable(member.m_strSourceName), dwLeft);
            dwLeft -= nGot;
        }
    } catch (CException*) {
        m_pMember = NULL;
        throw;
    }
    m_pMember = NULL;
}

// ---- CArchiveMember -------------------------------------------------------------------

CArchiveMember::CArchiveMember() {
    m_szDestPath[0] = '\0';
    memset(&m_header, 0, sizeof(m_header));
    // Gives a new entry a valid magic, version and length for writing; ReadNextEntry replaces the
    // whole header.
    memcpy(m_header.szMagic, MULTIFILE_ENTRY_MAGIC, 4);
    m_header.wVersion = 1;
    m_header.wHeaderLength = sizeof(MultiFileEntryHeader);
}

void CArchiveMember::OpenOutput() {
    OpenWrite(m_szDestPath);
    // The same member object may serve several entries, so count and checksum start afresh with
    // each file.
    m_nWriteCount = 0;
    m_dwChecksum = 0;
}

void CArchiveMember::ApplyFileStatus() {
    CFileStatus status;
    // The present status is loaded first so that the fields not set below go back unchanged.
    if (!CFile::GetStatus(m_szDestPath, status))
        AfxThrowFileException(CFileException::fileNotFound, -1, m_szDestPath);
    status.m_mtime = CTime(static_cast<time_t>(m_header.dwModified));
    status.m_attribute = static_cast<BYTE>(m_header.wAttributes & 0xFF);
    CFile::SetStatus(m_szDestPath, status);
}

void CArchiveMember::FillFromSourceFile() {
    CFileStatus status;
    if (!CFile::GetStatus(m_strSourceName, status))
        AfxThrowFileException(CFileException::fileNotFound, -1, m_strSourceName);
    m_header.dwModified = static_cast<DWORD>(status.m_mtime.GetTime());
    // Only the low byte comes from the file; the high byte is kept, so 0x0100 with file attribute
    // 0x20 becomes 0x0120. ApplyFileStatus masks the high byte off again.
    m_header.wAttributes = static_cast<WORD>((m_header.wAttributes & 0xFF00) | status.m_attribute);
    m_header.dwUnpackedSize = static_cast<DWORD>(status.m_size);
}

void CArchiveMember::SetDestPath(LPCTSTR lpszPath) {
    // Copies at most the buffer's size less one and always terminates, so a longer path is cut.
    lstrcpynA(m_szDestPath, lpszPath, sizeof(m_szDestPath));
}

CString CArchiveMember::GetSourceFileName() const {
    return SourceNameFileName(m_strSourceName);
}
