#include "engine/installmember.h"

#include "engine/installitem.h"
#include "engine/restart.h"

#include <cstdlib>

namespace {

// Seeds the run-time library's sequence once per run, so that the temporary names of
// one run cannot be foretold from another's.
void SeedTempNames() {
    static BOOL s_bSeeded = FALSE;
    if (s_bSeeded)
        return;
    s_bSeeded = TRUE;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    srand(static_cast<unsigned>(now.dwLowDateTime ^ now.dwHighDateTime ^ ::GetTickCount()));
}

// The file version of lpszPath from its version resource; FALSE when it has none.
BOOL ReadFileVersion(LPCTSTR lpszPath, DWORD& dwMS, DWORD& dwLS) {
    DWORD dwHandle = 0;
    const DWORD dwSize = ::GetFileVersionInfoSizeA(lpszPath, &dwHandle);
    if (dwSize == 0)
        return FALSE;
    BYTE* pData = new BYTE[dwSize];
    BOOL bFound = FALSE;
    if (::GetFileVersionInfoA(lpszPath, dwHandle, dwSize, pData)) {
        LPVOID pValue = NULL;
        UINT nLength = 0;
        if (::VerQueryValueA(pData, "\\", &pValue, &nLength) && pValue != NULL &&
            nLength >= sizeof(VS_FIXEDFILEINFO)) {
            const VS_FIXEDFILEINFO* pInfo = static_cast<const VS_FIXEDFILEINFO*>(pValue);
            dwMS = pInfo->dwFileVersionMS;
            dwLS = pInfo->dwFileVersionLS;
            bFound = TRUE;
        }
    }
    delete[] pData;
    return bFound;
}

} // namespace

CInstallMember::CInstallMember()
    : m_pItem(NULL), m_bMovedIntoPlace(FALSE), m_bReplacedOlder(FALSE) {}

CInstallSite* CInstallMember::GetSite() const {
    return m_pItem->m_pSite;
}

void CInstallMember::Install() {
    if (m_header.nDestination == -1) {
        // Not installed; its data is read past so that the next entry is found.
        m_pItem->SkipMember(*this);
        return;
    }
    PrepareDestination();
    try {
        m_pItem->ExtractMember(*this);
    } catch (CException* e) {
        // The output is closed whatever went wrong, so that nothing holds the file. A full
        // disk also takes the partial file away: it would only fill the disk further.
        Abort();
        if (e->IsKindOf(RUNTIME_CLASS(CFileException)) &&
            static_cast<CFileException*>(e)->m_cause == CFileException::diskFull)
            m_temp.DeleteFile(TRUE);
        throw;
    }
    ReplaceTarget();
    WriteInstallRecord();
    RememberTarget();
}

void CInstallMember::PrepareDestination() {
    CPathName folder;
    if (!GetSite()->GetDestinationFolder(m_header.nDestination, folder) ||
        folder.GetPath().IsEmpty()) {
        CString strReason;
        strReason.Format("%s (destination %d)", (LPCTSTR)GetSourceFileName(),
                         static_cast<int>(m_header.nDestination));
        AfxThrowFileException(CFileException::badPath, -1, strReason);
    }
    folder.CreateFolderOrThrow(TRUE);
    m_target = folder;
    m_target.SetFileName(GetSourceFileName());
    CreateTempFile();
    SetDestPath(m_temp.GetPath());
}

void CInstallMember::CreateTempFile() {
    SeedTempNames();
    for (int nTry = 0; nTry < INSTALL_TEMP_TRIES; nTry++) {
        m_temp = m_target;
        m_temp.SetFileTitle(RandomHex(8));
        // Made exclusively: a name that another file took meanwhile is never written over.
        const HANDLE hFile = ::CreateFileA(m_temp.GetPath(), GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, NULL);
        if (hFile != INVALID_HANDLE_VALUE) {
            ::CloseHandle(hFile);
            return;
        }
        const DWORD dwError = ::GetLastError();
        if (dwError != ERROR_FILE_EXISTS && dwError != ERROR_ALREADY_EXISTS)
            AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(dwError)),
                                  static_cast<LONG>(dwError), m_temp.GetPath());
    }
    AfxThrowFileException(CFileException::accessDenied, ERROR_FILE_EXISTS, m_temp.GetPath());
}

BOOL CInstallMember::FindExisting(CPathName& found) const {
    const int nDestination = m_header.nDestination;
    if (nDestination == -2 || nDestination == -3) {
        CString strFileName;
        m_target.GetFileName(strFileName);
        CPathName windows(CPathName::pathWindows);
        windows.SetFileName(strFileName);
        if (windows.Exists()) {
            found = windows;
            return TRUE;
        }
        CPathName system(CPathName::pathSystem);
        system.SetFileName(strFileName);
        if (system.Exists()) {
            found = system;
            return TRUE;
        }
        return FALSE;
    }
    if (!m_target.Exists())
        return FALSE;
    found = m_target;
    return TRUE;
}

BOOL CInstallMember::IsNewerThan(const CPathName& existing) const {
    DWORD dwNewMS = 0, dwNewLS = 0, dwOldMS = 0, dwOldLS = 0;
    const BOOL bNew = ReadFileVersion(m_temp.GetPath(), dwNewMS, dwNewLS);
    const BOOL bOld = ReadFileVersion(existing.GetPath(), dwOldMS, dwOldLS);
    if (bOld && !bNew)
        return FALSE;
    if (bNew && !bOld)
        return TRUE;
    if (bNew && bOld) {
        const WORD newParts[4] = {HIWORD(dwNewMS), LOWORD(dwNewMS), HIWORD(dwNewLS),
                                  LOWORD(dwNewLS)};
        const WORD oldParts[4] = {HIWORD(dwOldMS), LOWORD(dwOldMS), HIWORD(dwOldLS),
                                  LOWORD(dwOldLS)};
        for (int i = 0; i < 4; i++)
            if (newParts[i] != oldParts[i])
                return newParts[i] > oldParts[i];
        return FALSE;
    }
    return m_temp.GetModifiedTime() > existing.GetModifiedTime();
}

void CInstallMember::ReplaceTarget() {
    CPathName existing;
    if (!FindExisting(existing)) {
        m_temp.MoveTo(m_target.GetPath());
        m_bMovedIntoPlace = TRUE;
        return;
    }
    if (!IsNewerThan(existing)) {
        m_temp.DeleteFile(TRUE);
        return;
    }
    m_bReplacedOlder = TRUE;
    if (existing.DeleteFile(TRUE)) {
        m_temp.MoveTo(m_target.GetPath());
        m_bMovedIntoPlace = TRUE;
        return;
    }
    // In use: the new file waits under its temporary name for the next start.
    GetSite()->SetRestartNeeded();
    QueueReplaceAtRestart(m_temp.GetPath(), existing.GetPath());
}

void CInstallMember::WriteInstallRecord() {
    CInstallSite* pSite = GetSite();
    CString strFileName;
    m_target.GetFileName(strFileName);
    CString strValue;
    strValue.Format("%d|%d|%d", static_cast<int>(m_header.nDestination), m_bMovedIntoPlace ? 1 : 0,
                    m_bReplacedOlder ? 1 : 0);
    CPathName* pLogPath = pSite->GetLogPath();
    if (pLogPath != NULL)
        ::WritePrivateProfileStringA(pSite->GetGroupKey(m_pItem->m_pGroup), strFileName, strValue,
                                     pLogPath->GetPath());
    if (m_header.nDestination == -3) {
        CString strFullPath;
        m_target.GetFullPath(strFullPath);
        pSite->IncrementSharedDllCount(strFullPath.IsEmpty() ? m_target.GetPath() : strFullPath);
    }
}

void CInstallMember::RememberTarget() {
    CString strFullPath;
    m_target.GetFullPath(strFullPath);
    GetSite()->SetProgramItemPath(GetSourceFileName(),
                                  strFullPath.IsEmpty() ? m_target.GetPath() : strFullPath);
}
