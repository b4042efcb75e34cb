// The writers of the installation record: the model's destinations, groups and program
// items in the formats of the setup information file, so that the readers read them back
// unchanged in a removal run. Each write adds a key or replaces its value; the record is
// never emptied. A write the system refuses is passed over: the removal then has less to
// go by, which is all it can be told. The values are formatted without the 512-byte limit
// of FormatText, and read back whole: a program item's command path, which the copy
// engine fills in, must come back as it was written.
#include "setupinfo/profile.h"
#include "setupinfo/setupinfo.h"
#include "win32/win32.h"

void CDestinationMap::WriteDestinations(const CPathName& file) const {
    POSITION pos = GetStartPosition();
    while (pos != NULL) {
        WORD wId = 0;
        CObject* pObject = NULL;
        GetNextAssoc(pos, wId, pObject);
        const CDestination* pDestination = static_cast<const CDestination*>(pObject);
        if (pDestination->m_nId < 0)
            continue;
        CString strKey, strValue;
        FormatText(strKey, "%d", static_cast<int>(pDestination->m_nId));
        strValue.Format("%s|%d|%s", (LPCTSTR)pDestination->m_strName,
                        static_cast<int>(pDestination->m_nNumber),
                        (LPCTSTR)pDestination->m_path.GetPath());
        WritePrivateProfileStringA("destinations", strKey, strValue, file.GetPath());
    }
}

void CGroupMap::WriteGroups(const CPathName& file) const {
    POSITION pos = GetStartPosition();
    while (pos != NULL) {
        CString strKey;
        CObject* pObject = NULL;
        GetNextAssoc(pos, strKey, pObject);
        const CGroup* pGroup = static_cast<const CGroup*>(pObject);
        CString strValue;
        strValue.Format("%s|%s|%d|%d|%d", (LPCTSTR)pGroup->m_strName,
                        (LPCTSTR)pGroup->m_strDescription, pGroup->m_bMinimum ? 1 : 0,
                        pGroup->m_bTypical ? 1 : 0, pGroup->m_bCustom ? 1 : 0);
        WritePrivateProfileStringA("groups", strKey, strValue, file.GetPath());
    }
}

void CProgramItemMap::WriteProgramItems(const CPathName& file) const {
    POSITION pos = GetStartPosition();
    while (pos != NULL) {
        CString strKey;
        CObject* pObject = NULL;
        GetNextAssoc(pos, strKey, pObject);
        const CProgramItem* pItem = static_cast<const CProgramItem*>(pObject);
        // An item the installation did not create is left out, so that the removal
        // never tries to remove it.
        if (pItem->m_path.GetPath().IsEmpty())
            continue;
        CString strValue;
        strValue.Format("%d|%d|%d|%s|%s|%s|%s", pItem->m_nIconIndex, pItem->m_nNumber,
                        pItem->m_bMinimized, (LPCTSTR)pItem->m_strName,
                        (LPCTSTR)pItem->m_strArguments, (LPCTSTR)pItem->m_strWorkDir,
                        (LPCTSTR)pItem->m_path.GetPath());
        WritePrivateProfileStringA("targets", strKey, strValue, file.GetPath());
    }
}

void SaveInstallRecord(const CSetupModel& model, const CPathName& logPath) {
    model.m_pDestinations->WriteDestinations(logPath);
    model.m_pGroups->WriteGroups(logPath);
    model.m_pProgramItems->WriteProgramItems(logPath);
}
