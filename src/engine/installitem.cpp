#include "engine/installitem.h"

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
