#include "engine/installitem.h"

#include "engine/installmember.h"

CInstallItem::CInstallItem(CInstallSite* pSite)
    : m_nDiskette(1), m_pSite(pSite), m_nType(0), m_nSize(0), m_nFileCount(0), m_bContinues(FALSE),
      m_nDestination(-1), m_pGroup(NULL) {
    m_nBlockSize = 4096;
}

BOOL CInstallItem::GoesBefore(const CInstallItem* pOther) const {
    if (m_nDiskette != pOther->m_nDiskette)
        return m_nDiskette > pOther->m_nDiskette;
    return m_bContinues && !pOther->m_bContinues;
}

void CInstallItem::OnBlockBoundary() {
    if (m_pSite != NULL)
        m_pSite->OnItemProgress(this);
}

BOOL NextVolumeName(LPCTSTR lpszFileName, CString& strNext) {
    strNext = lpszFileName;
    const int nLast = strNext.GetLength() - 1;
    if (nLast < 0 || static_cast<BYTE>(strNext[nLast]) == 0xFF)
        return FALSE;
    strNext.SetAt(nLast, static_cast<TCHAR>(strNext[nLast] + 1));
    return TRUE;
}

BOOL CInstallItem::OnVolumeEnd() {
    CString strVolume;
    m_path.GetFileName(strVolume);
    Close();
    if (m_pMember == NULL || m_pMember->m_header.wContinued == 0 || m_pSite == NULL)
        return TRUE;

    CString strNext;
    if (!NextVolumeName(strVolume, strNext) || !IsValidFileName(strNext))
        ThrowArchiveDamage(damageTruncated, "volume %s continues, but no volume can follow it",
                           (LPCTSTR)strVolume);
    m_nDiskette++;
    if (!m_pSite->PromptForFile(strNext, m_nDiskette))
        AfxThrowUserException();
    CPathName path = m_pSite->GetSourcePath();
    path.SetFileName(strNext);
    OpenRead(path.GetPath());
    ReadVolumeHeader();
    return FALSE;
}

// ---- What a site without a model answers ----------------------------------------------

BOOL CInstallSite::GetDestinationFolder(int, CPathName&) {
    return FALSE;
}

CString CInstallSite::GetGroupKey(const CGroup*) {
    return CString();
}

CPathName* CInstallSite::GetLogPath() {
    return NULL;
}

BOOL CInstallSite::IsInstallSucceeding() {
    return TRUE;
}

void CInstallSite::MarkInstallFailed() {}

void CInstallSite::SetRestartNeeded() {}

void CInstallSite::IncrementSharedDllCount(LPCTSTR) {}

void CInstallSite::SetProgramItemPath(LPCTSTR, LPCTSTR) {}

BOOL CInstallSite::AskContinueAfterError(CException*, LPCTSTR) {
    return FALSE;
}

void CInstallSite::PumpWaitingMessages() {}

// ---- Installing the item --------------------------------------------------------------

int CInstallItem::EstimateSpace(int nClusterSize) const {
    // An archive's files each waste half a cluster on average.
    if (m_nFileCount > 1)
        return static_cast<int>(m_nSize + (nClusterSize * m_nFileCount) / 2);
    if (nClusterSize != 0)
        return static_cast<int>((m_nSize + nClusterSize - 1) / nClusterSize * nClusterSize);
    return static_cast<int>(m_nSize);
}

void CInstallItem::Install(CCopyProgressPage* pPage) {
    if (m_pSite == NULL)
        return; // an item read without a site only describes its file
    m_nBlockSize = 4096;
    CPathName path;
    try {
        if (!m_pSite->PromptForFile(m_strName, m_nDiskette)) {
            m_pSite->MarkInstallFailed();
            AfxThrowUserException();
        }
        path = m_pSite->GetSourcePath();
        path.SetFileName(m_strName);
        if (m_nType == 1) {
            OpenArchive(path.GetPath());
            InstallArchiveFiles(pPage);
        } else if (m_nType == 0 && m_nDestination != -1) {
            OpenRead(path.GetPath());
            InstallPlainFile(pPage, path);
        }
    } catch (CUserException* e) {
        e->Delete();
        m_pSite->MarkInstallFailed();
        if (pPage != NULL)
            pPage->OnInstallCancelled();
    } catch (CException* e) {
        // The prompt itself may have failed before the path was made.
        CString strFileName = m_strName;
        if (!path.GetPath().IsEmpty())
            path.GetFileName(strFileName);
        if (!m_pSite->AskContinueAfterError(e, strFileName))
            m_pSite->MarkInstallFailed();
        e->Delete();
    }
    if (pPage != NULL)
        pPage->SetCurrentMember(NULL);
    if (IsOpen())
        CStdioFile::Abort();
}

void CInstallItem::InstallArchiveFiles(CCopyProgressPage* pPage) {
    CInstallMember member;
    member.m_pItem = this;
    while (ReadNextEntry(member)) {
        m_pSite->PumpWaitingMessages();
        if (!m_pSite->IsInstallSucceeding())
            break;
        member.m_bMovedIntoPlace = FALSE;
        member.m_bReplacedOlder = FALSE;
        if (pPage != NULL)
            pPage->SetCurrentMember(&member);
        member.Install();
        if (pPage != NULL)
            pPage->SetCurrentMember(NULL);
    }
}

void CInstallItem::InstallPlainFile(CCopyProgressPage* pPage, const CPathName& path) {
    CInstallMember member;
    member.m_pItem = this;
    member.m_strSourceName = path.GetPath();
    lstrcpynA(member.m_header.szSourceName, path.GetPath(), sizeof(member.m_header.szSourceName));
    member.m_header.nDestination = static_cast<short>(m_nDestination);
    member.m_header.dwMethod = MULTIFILE_METHOD_STORED;
    member.m_header.dwMethodParam = 0;
    member.m_header.dwStoredSize = static_cast<DWORD>(m_nSize);
    member.m_header.dwUnpackedSize = static_cast<DWORD>(m_nSize);
    member.m_header.dwChecksum = 0;
    member.FillFromSourceFile();
    if (pPage != NULL)
        pPage->SetCurrentMember(&member);
    member.Install();
    if (pPage != NULL)
        pPage->SetCurrentMember(NULL);
}
