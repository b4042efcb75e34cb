// pathname.h : the path type of setup, CPathName, and its string helpers.
//
// A CPathName holds one Windows path as text: an optional drive ("C:"), a directory
// part and a file name made of a title and an extension. A folder is written with an
// empty file name, that is with a trailing backslash ("C:\DIR\"); a folder written
// without it ("C:\DIR") reads as the file DIR in C:\. Every operation that splits the
// path follows that rule, and the operations that produce folders always leave the
// trailing backslash.
//
// A path is never cut into another one: an operation that rebuilds the path (MakePath and
// the Set and Append operations) leaves it empty when the result would be longer than 259
// characters, or when the path it starts from is too long to be split whole (a part
// longer than 255 characters). Operations on an empty path fail, as they do for any
// missing file.
//
// The questions about the file system answer BOOL (or 0) and never throw; only
// CreateFolderOrThrow throws, a CFileException.
#pragma once

#include "afx/afx.h"
#include "win32/win32.h"

// The Windows headers keep a Win16 macro of this name, which would swallow the member.
#ifdef GetFreeSpace
#undef GetFreeSpace
#endif

class CPathName {
public:
    // The special folders a CPathName can be constructed as.
    enum PathKind {
        pathCurrent = 0, // the current directory
        pathWindows = 1, // the Windows directory
        pathSystem = 2,  // the system directory
        pathModule = 3,  // the folder of the running program
        pathTemp = 4     // the temporary directory
    };

    CPathName();
    CPathName(LPCTSTR lpszPath);
    CPathName(const CPathName& pathSrc);
    CPathName(int nKind); // a PathKind; any other value gives an empty path
    ~CPathName();

    CPathName& operator=(const CPathName& pathSrc);

    void SetPath(LPCTSTR lpszPath);
    const CString& GetPath() const { return m_strPath; }
    void Empty();

    // Reading parts. The drive is the letter alone; the directory has no trailing
    // backslash unless it is the root "\"; the extension has no dot.
    void Split(CString* pstrDrive, CString* pstrDirectory = NULL, CString* pstrTitle = NULL,
               CString* pstrExtension = NULL) const;
    void GetDrive(CString& strDrive) const;
    void GetDirectory(CString& strDirectory) const;
    void GetFolder(CString& strFolder) const; // "C:\DIR" for C:\DIR\F.TXT; "" without drive
    void GetFileName(CString& strFileName) const;
    void GetFileTitle(CString& strTitle) const;
    void GetFullPath(CString& strFullPath) const; // "" when the system cannot make it

    // Replacing parts; each rebuilds the whole path.
    void MakePath(LPCTSTR lpszDrive, LPCTSTR lpszDirectory, LPCTSTR lpszTitle,
                  LPCTSTR lpszExtension);
    void SetDirectory(LPCTSTR lpszDirectory);
    void SetFolderPath(LPCTSTR lpszFolder);
    void SetFileTitle(LPCTSTR lpszTitle);
    void SetExtension(LPCTSTR lpszExtension);
    void SetFileName(LPCTSTR lpszFileName);
    void AppendFolder(LPCTSTR lpszSubFolder);
    void RemoveLastFolder(CString* pstrRemoved = NULL);
    void SetToRoot();

    // The special folders, each in folder form. When the system cannot give the folder
    // the path is left empty.
    void SetToCurrentDirectory();
    void SetToWindowsDirectory();
    void SetToSystemDirectory();
    void SetToModulePath(); // the program's own file, not a folder
    void SetToModuleFolder();
    void SetToTempDirectory();

    // Questions and actions on the file system.
    BOOL Exists() const;
    BOOL CanOpen() const;
    BOOL HasFiles() const;
    BOOL IsFolderPresent() const; // makes the folder the current directory
    BOOL RemoveFolder() const;
    BOOL CreateFolder(BOOL bRecursive) const;
    void CreateFolderOrThrow(BOOL bRecursive) const;
    BOOL DeleteFile(BOOL bClearReadOnly) const;
    BOOL MoveTo(LPCTSTR lpszNewPath) const;
    LONG GetModifiedTime() const; // seconds since 1970-01-01 UTC; 0 when unknown
    BOOL GetDiskFreeSpace(LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                          LPDWORD lpFreeClusters, LPDWORD lpTotalClusters) const;
    UINT GetDriveType() const;
    DWORDLONG GetFreeSpace() const; // bytes; 0 when the drive cannot be asked
    DWORD GetClusterSize() const;   // bytes; 0 when the drive cannot be asked
    BOOL IsRemovable() const;
    BOOL MakeUniqueName(BOOL bMustBeNew, int nTries);

protected:
    // Split, answering whether every part fitted its buffer whole.
    BOOL SplitWhole(CString* pstrDrive, CString* pstrDirectory = NULL, CString* pstrTitle = NULL,
                    CString* pstrExtension = NULL) const;
    BOOL DoCreateFolder(BOOL bRecursive, DWORD& dwError) const;

    CString m_strPath;
};

// String helpers.
void SetStringLength(CString& str, int nLength);
void RemoveLeadingChar(CString& str, TCHAR ch);
void RemoveLeadingBackslash(CString& str);
void RemoveTrailingChar(CString& str, TCHAR ch);
void RemoveTrailingBackslash(CString& str);
void AppendBackslash(CString& str);
void PrependBackslash(CString& str);
CString RandomHex(int nLength);
