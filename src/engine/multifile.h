// multifile.h : the archive format of the distribution diskettes, its checksum, and the
// exceptions that report a damaged archive.
//
// An archive is a sequence of volume files (one per diskette). All integers are
// little-endian.
//
//   volume file
//   +--------------------------------+
//   | MultiFileVolumeHeader  (8)     |  "mflh" + 4 bytes nobody looks at
//   +--------------------------------+
//   | MultiFileEntryHeader   (346)   |  "mfen", sizes, method, name ...
//   | stored data   (dwStoredSize)   |  as is (method 2) or a zlib stream (method 4)
//   +--------------------------------+
//   | MultiFileEntryHeader   (346)   |
//   | stored data ...                |  may run past the end of the volume when
//   +--------------------------------+  wContinued is set; it goes on in the next
//                                       volume, right after that volume's 8-byte header
//
//   next volume: the same file name with its last character one higher (DATA.AR1,
//   DATA.AR2, ...), on the next diskette.
//
// There is no directory: entries are found by reading from the first one. The archive
// ends where an entry header can no longer be read whole. An entry header never spans
// two volumes; only member data does, and only when its header says so.
//
//   MultiFileEntryHeader
//   offset size field
//        0    4 szMagic         "mfen", no terminating zero
//        4    2 wVersion        1 (not checked)
//        6    2 wHeaderLength   346 (not checked)
//        8    4 dwModified      last-write time, seconds since 1970-01-01 UTC
//       12    4 dwReserved1     not examined
//       16  260 szSourceName    name of the source file, zero-terminated unless it
//                               fills the field; only its last component is used
//      276    4 dwUnpackedSize  bytes after decoding
//      280    4 dwStoredSize    bytes that follow the header
//      284    4 dwChecksum      MultiFileChecksum of the unpacked bytes; 0 = none
//      288    4 dwReserved2     not examined
//      292    4 dwMethod        2 stored, 4 zlib; anything else is refused
//      296    4 dwMethodParam   handed to the coder factory, used by neither coder
//      300    2 nDestination    signed destination id of the copy engine
//      302    2 wAttributes     low byte: DOS attributes (R 01, H 02, S 04, A 20)
//      304    2 wContinued      nonzero: the stored data continues in the next volume
//      306   40 szText          zero-terminated text kept with the member
#pragma once

#include "afx/afx.h"
#include "errors/xexception.h"

#define MULTIFILE_VOLUME_MAGIC "mflh"
#define MULTIFILE_ENTRY_MAGIC "mfen"
#define MULTIFILE_METHOD_STORED 2
#define MULTIFILE_METHOD_ZLIB 4

#pragma pack(push, 1)
struct MultiFileVolumeHeader {
    char szMagic[4];
    DWORD dwReserved;
};

struct MultiFileEntryHeader {
    char szMagic[4];
    WORD wVersion;
    WORD wHeaderLength;
    DWORD dwModified;
    DWORD dwReserved1;
    char szSourceName[260];
    DWORD dwUnpackedSize;
    DWORD dwStoredSize;
    DWORD dwChecksum;
    DWORD dwReserved2;
    DWORD dwMethod;
    DWORD dwMethodParam;
    short nDestination;
    WORD wAttributes;
    WORD wContinued;
    char szText[40];
};
#pragma pack(pop)

static_assert(sizeof(MultiFileVolumeHeader) == 8, "volume header is 8 bytes on disk");
static_assert(sizeof(MultiFileEntryHeader) == 346, "entry header is 346 bytes on disk");
static_assert(offsetof(MultiFileEntryHeader, szSourceName) == 16);
static_assert(offsetof(MultiFileEntryHeader, dwUnpackedSize) == 276);
static_assert(offsetof(MultiFileEntryHeader, dwMethod) == 292);
static_assert(offsetof(MultiFileEntryHeader, nDestination) == 300);
static_assert(offsetof(MultiFileEntryHeader, szText) == 306);

// The archive checksum: per byte b, c = table[(c ^ b) & 0xFF] ^ ((c >> 6) & 0xFFFFFF),
// over the reflected CRC-32 table (polynomial 0xEDB88320), starting at 0, no final
// inversion. Not CRC-32 (the shift is 6): "abc" gives 0x3E105F31. dwChecksum is the
// value so far, so a long run can be summed in pieces.
DWORD MultiFileChecksum(DWORD dwChecksum, const void* pData, UINT nCount);
// The same, one byte at a time, exactly as the format defines it (for tests).
DWORD MultiFileChecksumBytewise(DWORD dwChecksum, const void* pData, UINT nCount);
// The same through derived tables only, the form of processors without GF(2) byte
// transforms (MultiFileChecksum uses the vector form where MultiFileChecksumHasLanes).
DWORD MultiFileChecksumTables(DWORD dwChecksum, const void* pData, UINT nCount);
BOOL MultiFileChecksumHasLanes();
// The same in the AVX2 form, 32 lanes of byte transforms done by byte shuffles, which
// MultiFileChecksum uses on x86-64 processors with AVX2 but not the above (the table
// form where the processor has neither).
DWORD MultiFileChecksumNibbleLanes(DWORD dwChecksum, const void* pData, UINT nCount);
BOOL MultiFileChecksumHasNibbleLanes();
// What dwChecksum becomes over nCount zero bytes. The checksum is linear, so a piece's
// bytes can be summed from 0 once and added to any value so far:
//     MultiFileChecksum(c, p, n) == MultiFileChecksumShift(c, n) ^ MultiFileChecksum(0, p, n)
DWORD MultiFileChecksumShift(DWORD dwChecksum, UINT nCount);

// CMultiFileException codes.
#define MULTIFILE_UNKNOWN_METHOD 1
#define MULTIFILE_NOT_ARCHIVE 2
#define MULTIFILE_NO_ENTRY_HEADER 3
#define MULTIFILE_CORRUPT_TABLE 4 // never raised
#define MULTIFILE_CRC_MISMATCH 5

class CMultiFileException : public CXException {
public:
    explicit CMultiFileException(int nCode);

protected:
    void LookupMessage() override;
    static const XERRORENTRY s_table[];

    DECLARE_DYNAMIC(CMultiFileException)
};

// CZLibException codes.
#define ZLIBERR_UNKNOWN 1
#define ZLIBERR_STREAM 2
#define ZLIBERR_DATA 3
#define ZLIBERR_BUFFER 4

class CZLibException : public CXException {
public:
    explicit CZLibException(int nCode);

protected:
    void LookupMessage() override;
    static const XERRORENTRY s_table[];

    DECLARE_DYNAMIC(CZLibException)
};

// The kinds of damage an archive can show, each with the exception it ends in.
enum ArchiveDamage {
    damageTruncated,     // data ends too early: CFileException endOfFile
    damageNotArchive,    // no "mflh": CMultiFileException 2
    damageNoEntryHeader, // no "mfen": CMultiFileException 3
    damageBadSourceName, // unusable source name: CMultiFileException 3
    damageUnknownMethod, // no coder: CMultiFileException 1
    damageChecksum,      // checksum mismatch: CMultiFileException 5
    damageZLibUnknown,   // CZLibException 1
    damageZLibStream,    // CZLibException 2
    damageZLibData,      // CZLibException 3
    damageZLibBuffer,    // CZLibException 4
};

// Every sign of a damaged archive goes through here: the reason is recorded (for the
// error details and the tools) and the exception of that kind of damage is thrown.
[[noreturn]] void ThrowArchiveDamage(ArchiveDamage damage, LPCTSTR lpszFormat, ...);
// The reason recorded by the last ThrowArchiveDamage.
const CString& GetLastArchiveDamage();

// TRUE when lpszName is one component that Windows accepts as a file name: not empty, at
// most 255 characters, no control characters, none of < > : " / \ | ? *, not ending in a
// dot or a space (Windows would drop them), not "." or "..", and not a device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without extension, and with blanks
// before the extension, which Windows drops: "CON .txt" is CON).
BOOL IsValidFileName(LPCTSTR lpszName);
