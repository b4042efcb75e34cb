// archive.h : the file classes that read archives (multifile.h) and write the files
// extracted from them.
//
//   CStdioFile                 (class library)
//     CSetupFile               a file that knows its path; unbuffered writes
//       CSegmentedFile         counts, checksums, cuts transfers at blocks and volumes
//         CArchiveFile         reads one archive: volume header, entries, members
//           CInstallItem       (installitem.h) moves on to the next diskette
//         CArchiveMember       one member and the file it is extracted to
//
// None of them declares a run-time class of its own: they all report CStdioFile's.
// Archives are outside input: whatever their bytes, reading them ends either in the data
// or in one of the exceptions of multifile.h (through ThrowArchiveDamage).
#pragma once

#include "afx/afx.h"
#include "engine/multifile.h"
#include "engine/pathname.h"

class CStreamCoder;
class CArchiveMember;

class CSetupFile : public CStdioFile {
public:
    CSetupFile();
    ~CSetupFile() override;

    // Opens for reading, shared with everybody, binary. Throws the CFileException the
    // open reports.
    void OpenRead(LPCTSTR lpszPath);
    // Creates (truncating) for reading and writing, shared with nobody, binary. Throws
    // the CFileException the open reports.
    void OpenWrite(LPCTSTR lpszPath);

    virtual BOOL IsOpen() const;
    virtual CString GetPathString() const;
    // Reads exactly nCount bytes or throws CFileException endOfFile.
    virtual void ReadExact(void* lpBuf, UINT nCount);
    // Asked when a write finds the disk full; TRUE has the write tried again.
    virtual BOOL OnDiskFull(CFileException* pException);

    // Writes straight through the file handle, without the stream's buffer.
    void Write(const void* lpBuf, UINT nCount) override;

    CPathName m_path; // the file opened last
};

class CSegmentedFile : public CSetupFile {
public:
    CSegmentedFile();

    // Reads in pieces cut at block boundaries (OnBlockBoundary after each full block)
    // and at the volume limit; a short piece asks OnVolumeEnd whether another volume
    // goes on with the data. Counts the bytes and adds them to the checksum.
    UINT Read(void* lpBuf, UINT nCount) override;
    // Adds the bytes to the checksum and writes them in pieces cut at the volume limit.
    void Write(const void* lpBuf, UINT nCount) override;
    // Reads as Read does and writes the bytes it got to pDest as pDest->Write does, for a
    // transfer that passes bytes on unchanged: they are summed once for both checksums.
    // Returns the count read (and written).
    UINT ReadTo(CSegmentedFile* pDest, void* lpBuf, UINT nCount);

    // The stream's read without counting, checksum or volume handling; 0 when no file
    // is open.
    virtual UINT RawRead(void* lpBuf, UINT nCount);
    // CSetupFile's write without counting or checksum.
    virtual void RawWrite(const void* lpBuf, UINT nCount);
    virtual void OnBlockBoundary();
    // TRUE: no more data follows. FALSE: another volume is open and reading goes on.
    virtual BOOL OnVolumeEnd();

protected:
    // Read and Write without the checksum.
    UINT ReadPieces(void* lpBuf, UINT nCount);
    void WritePieces(const void* lpBuf, UINT nCount);

public:
    int m_nBlockSize;   // 0: no blocks
    int m_nVolumeLimit; // 2147483647: unlimited
    int m_nReadCount;
    int m_nWriteCount;
    DWORD m_dwChecksum;
};

class CArchiveFile : public CSegmentedFile {
public:
    CArchiveFile();
    ~CArchiveFile() override;

    // OpenRead, then ReadVolumeHeader.
    void OpenArchive(LPCTSTR lpszPath);
    // Reads and checks the 8-byte volume header of the file just opened.
    void ReadVolumeHeader();
    // Reads the next entry header into member. FALSE at the end of the archive (less
    // than a whole header left); throws when the header is damaged.
    BOOL ReadNextEntry(CArchiveMember& member);
    // Decodes the member's data into member.m_szDestPath, which the caller sets.
    void ExtractMember(CArchiveMember& member);
    // Reads past the member's stored data without extracting it.
    void SkipMember(CArchiveMember& member);

    // Asks a working coder to stop after the current member; the file stays open.
    void Abort() override;

    // A new coder for the method (2 stored, 4 zlib), or NULL for any other method.
    virtual CStreamCoder* CreateCoder(DWORD dwMethod, DWORD dwParam);

    CStreamCoder* m_pCoder;               // only during ExtractMember
    CArchiveMember* m_pMember;            // only during ExtractMember and SkipMember
    MultiFileVolumeHeader m_volumeHeader; // of the volume opened last
};

class CArchiveMember : public CSegmentedFile {
public:
    CArchiveMember();

    // Creates m_szDestPath and starts counting and summing at 0.
    void OpenOutput();
    // After closing: the header's time and attribute byte on the output file.
    void ApplyFileStatus();
    // For a plain file: time, attribute byte and unpacked size from the file named by
    // m_strSourceName.
    void FillFromSourceFile();
    // The last component of the source name (checked by ReadNextEntry to be a valid
    // Windows file name): the only part of it a file is ever named after.
    CString GetSourceFileName() const;
    // Sets m_szDestPath, cut to 259 characters.
    void SetDestPath(LPCTSTR lpszPath);

    char m_szDestPath[260];
    MultiFileEntryHeader m_header;
    CString m_strSourceName;
    CString m_strText;
};

// The last component of a source name ('\\', '/' and ':' end components).
CString SourceNameFileName(LPCTSTR lpszSourceName);
