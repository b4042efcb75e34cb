#include "engine/distsource.h"

#include "engine/pathname.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The run-time library's atol of the last two characters ("01" is 1, "A1" and "x" 0).
long TrailingNumber(const CString& strName) {
    const CString strTail = strName.Right(2);
    return std::strtol(strTail, NULL, 10);
}

} // namespace

void GetDistributionFolders(DistributionOrder order, LPCTSTR lpszSourceFolder, int nDiskette,
                            CStringArray& folders) {
    folders.RemoveAll();
    if (order == distFixedSteps) {
        char szCurrent[MAX_PATH];
        const DWORD nLength = ::GetCurrentDirectoryA(256, szCurrent);
        if (nLength != 0 && nLength < 256) {
            // A root keeps its backslash from the system ("A:\"); the files' names bring
            // their own.
            if (nLength > 0 && szCurrent[nLength - 1] == '\\')
                szCurrent[nLength - 1] = '\0';
            folders.Add(szCurrent);
        }
        for (char chDrive = 'a'; chDrive <= 'z'; chDrive++) {
            const char szDrive[3] = {chDrive, ':', '\0'};
            folders.Add(szDrive);
        }
        return;
    }

    CPathName source;
    source.SetFolderPath(lpszSourceFolder);
    CString strFolder;
    source.GetFolder(strFolder);
    folders.Add(strFolder);
    CString strDirectory;
    source.GetDirectory(strDirectory);
    const int nLength = strDirectory.GetLength();
    if (nLength <= 2 || TrailingNumber(strDirectory) == 0)
        return;
    char szNumber[16];
    std::snprintf(szNumber, sizeof szNumber, "%02d", nDiskette);
    CPathName sibling(source);
    sibling.SetDirectory(strDirectory.Left(nLength - 2) + szNumber);
    CString strSibling;
    sibling.GetFolder(strSibling);
    folders.Add(strSibling);
}
