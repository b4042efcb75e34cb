#include "setupinfo/setupinfo.h"

#include "engine/multifile.h"
#include "errors/xexception.h"
#include "setupinfo/profile.h"
#include "win32/win32.h"

IMPLEMENT_DYNAMIC(CDestination, CObject)
IMPLEMENT_DYNAMIC(CGroup, CObject)
IMPLEMENT_DYNAMIC(CDiskette, CObject)
IMPLEMENT_DYNAMIC(CProgramItem, CObject)

// Diskette numbers an install item can name: its diskette field is 16 bits and signed,
// so the largest is |-32768|.
#define MAX_DISKETTE_NUMBER 32768

// ---- Records ----------------------------------------------------------------------------

CDestination::CDestination(short nId, CDestinationMap* pMap)
    : m_nId(nId), m_nNumber(-1), m_pMap(pMap) {}

CGroup::CGroup(LPCTSTR lpszKey)
    : m_strKey(lpszKey), m_bSelected(FALSE), m_bMinimum(FALSE), m_bTypical(FALSE),
      m_bCustom(FALSE) {}

CDiskette::CDiskette(LPCTSTR lpszLabel, LPCTSTR lpszText)
    : m_strLabel(lpszLabel), m_strText(lpszText) {}

CProgramItem::CProgramItem(LPCTSTR lpszKey)
    : m_strKey(lpszKey), m_nIconIndex(0), m_nNumber(0), m_bMinimized(0) {}

// ---- CDestinationMap --------------------------------------------------------------------

CDestinationMap::CDestinationMap() {
    static const struct {
        int nId;
        int nKind;
    } predefined[] = {
        {DEST_WINDOWS, CPathName::pathWindows},
        {DEST_SYSTEM, CPathName::pathSystem},
        {DEST_TEMP, CPathName::pathTemp},
    };
    for (const auto& p : predefined)
        FindOrAdd(p.nId)->m_path = CPathName(p.nKind);
}

CDestinationMap::~CDestinationMap() {
    DeleteAll();
}

void CDestinationMap::DeleteAll() {
    POSITION pos = GetStartPosition();
    while (pos != NULL) {
        WORD wKey = 0;
        CObject* pObject = NULL;
        GetNextAssoc(pos, wKey, pObject);
        delete pObject;
    }
    RemoveAll();
}

CDestination* CDestinationMap::Find(int nId) const {
    CObject* pObject = NULL;
    if (!Lookup(static_cast<WORD>(nId), pObject))
        return NULL;
    return static_cast<CDestination*>(pObject);
}

CDestination* CDestinationMap::FindOrAdd(int nId) {
    CDestination* pDestination = Find(nId);
    if (pDestination != NULL)
        return pDestination;
    pDestination = new CDestination(static_cast<short>(nId), this);
    SetAt(static_cast<WORD>(nId), pDestination);
    return pDestination;
}

CString CDestinationMap::GetDestinationPath(int nId) const {
    const CDestination* pDestination = Find(nId);
    if (pDestination == NULL)
        return CString();
    return pDestination->m_path.GetPath();
}

void CDestinationMap::ReadDestinations(const CPathName& file) {
    CProfileSection section("destinations");
    section.m_filePath = file;
    CProfileEntry entry;
    if (!section.First(entry))
        throw new CInstallProfileException(0);
    do {
        entry.Read();
        const short nId = static_cast<short>(ProfileTextToLong(entry.m_strKey));
        CString strName, strPath;
        short nNumber = -1;
        GetField(strName, entry.GetValue(), 0, '|');
        GetShortField(nNumber, entry.GetValue(), 1, '|');
        GetField(strPath, entry.GetValue(), 2, '|');
        CDestination* pDestination = FindOrAdd(nId);
        pDestination->m_strName = strName;
        pDestination->m_nNumber = nNumber;
        pDestination->m_path.SetPath(strPath);
    } while (section.Next(entry));
}

// ---- CGroupMap --------------------------------------------------------------------------

// The string-keyed collections own their records: deletes every one, then empties the map.
static void DeleteMapObjects(CMapStringToOb& map) {
    POSITION pos = map.GetStartPosition();
    while (pos != NULL) {
        CString strKey;
        CObject* pObject = NULL;
        map.GetNextAssoc(pos, strKey, pObject);
        delete pObject;
    }
    map.RemoveAll();
}

CGroupMap::~CGroupMap() {
    DeleteAll();
}

void CGroupMap::DeleteAll() {
    DeleteMapObjects(*this);
}

CGroup* CGroupMap::Find(LPCTSTR lpszKey) const {
    CObject* pObject = NULL;
    if (!Lookup(lpszKey, pObject))
        return NULL;
    return static_cast<CGroup*>(pObject);
}

// The sections of the setup information file and of the installation record that are
// not group sections. A group's items live in the section named by its key, so a group
// keyed like one of these would share it: its items would be read as destinations or
// program items, and in the record the event log's time stamps would be read as its
// installed files.
static const LPCTSTR g_apszOwnSections[] = {"destinations", "groups", "targets", "diskettes",
                                            "Events"};

static BOOL IsOwnSection(LPCTSTR lpszKey) {
    for (LPCTSTR lpszSection : g_apszOwnSections)
        if (lstrcmpiA(lpszKey, lpszSection) == 0)
            return TRUE;
    return FALSE;
}

void CGroupMap::ReadGroups(const CPathName& file) {
    CProfileSection section("groups");
    section.m_filePath = file;
    CProfileEntry entry;
    for (BOOL bMore = section.First(entry); bMore; bMore = section.Next(entry)) {
        // Profile section names ignore letter case, so "EVENTS" collides as well.
        if (IsOwnSection(entry.m_strKey))
            throw new CInstallProfileException(0);
        entry.Read();
        // A key read twice gets the later fields. The record is refilled rather than
        // replaced, so that install items already pointing at it stay valid.
        CGroup* pGroup = Find(entry.m_strKey);
        if (pGroup == NULL) {
            pGroup = new CGroup(entry.m_strKey);
            SetAt(entry.m_strKey, pGroup);
        }
        const CString& strValue = entry.GetValue();
        GetField(pGroup->m_strName, strValue, 0, '|');
        GetField(pGroup->m_strDescription, strValue, 1, '|');
        pGroup->m_bSelected = FALSE;
        pGroup->m_bMinimum = pGroup->m_bTypical = pGroup->m_bCustom = FALSE;
        GetBoolField(pGroup->m_bMinimum, strValue, 2, '|');
        GetBoolField(pGroup->m_bTypical, strValue, 3, '|');
        GetBoolField(pGroup->m_bCustom, strValue, 4, '|');
    }
}

// ---- CDisketteArray ---------------------------------------------------------------------

CDisketteArray::~CDisketteArray() {
    DeleteAll();
}

void CDisketteArray::DeleteAll() {
    for (int i = 0; i < GetSize(); i++)
        delete GetAt(i);
    RemoveAll();
}

CDiskette* CDisketteArray::GetDiskette(int nDiskette) const {
    if (nDiskette < 0 || nDiskette >= GetSize())
        return NULL;
    return static_cast<CDiskette*>(GetAt(nDiskette));
}

CString CDisketteArray::GetLabel(int nDiskette) const {
    const CDiskette* pDiskette = GetDiskette(nDiskette);
    if (pDiskette == NULL)
        return CString();
    return pDiskette->m_strLabel;
}

void CDisketteArray::ReadDiskettes(const CPathName& file) {
    CProfileSection section("diskettes");
    section.m_filePath = file;
    CProfileEntry entry;
    for (BOOL bMore = section.First(entry); bMore; bMore = section.Next(entry)) {
        entry.Read();
        // Numbers no install item can name are passed over: a negative one has no
        // place in the array, and a huge one would make the array huge.
        const LONG nNumber = ProfileTextToLong(entry.m_strKey);
        if (nNumber < 0 || nNumber > MAX_DISKETTE_NUMBER)
            continue;
        CString strLabel, strText;
        GetField(strLabel, entry.GetValue(), 0, '|');
        GetField(strText, entry.GetValue(), 1, '|');
        CDiskette* pDiskette = new CDiskette(strLabel, strText);
        const int nIndex = static_cast<int>(nNumber);
        if (nIndex < GetSize())
            delete GetAt(nIndex);
        SetAtGrow(nIndex, pDiskette);
    }
}

// ---- CProgramItemMap --------------------------------------------------------------------

CString ProgramItemKey(LPCTSTR lpszKey) {
    CString strKey(lpszKey);
    const int nLength = strKey.GetLength();
    LPTSTR p = strKey.GetBuffer(nLength);
    for (int i = 0; i < nLength; i++) {
        if (IsDBCSLeadByte(static_cast<BYTE>(p[i])) && i + 1 < nLength) {
            CharLowerBuffA(p + i, 2);
            i++;
        } else if (p[i] >= 'A' && p[i] <= 'Z') {
            p[i] = static_cast<TCHAR>(p[i] - 'A' + 'a');
        }
    }
    strKey.ReleaseBuffer(nLength);
    return strKey;
}

CProgramItemMap::~CProgramItemMap() {
    DeleteAll();
}

void CProgramItemMap::DeleteAll() {
    DeleteMapObjects(*this);
}

CProgramItem* CProgramItemMap::FindByFileName(LPCTSTR lpszFileName) const {
    CObject* pObject = NULL;
    if (!Lookup(ProgramItemKey(lpszFileName), pObject))
        return NULL;
    return static_cast<CProgramItem*>(pObject);
}

void CProgramItemMap::ReadProgramItems(const CPathName& file) {
    CProfileSection section("targets");
    section.m_filePath = file;
    CProfileEntry entry;
    for (BOOL bMore = section.First(entry); bMore; bMore = section.Next(entry)) {
        entry.Read();
        const CString& strValue = entry.GetValue();
        CProgramItem* pItem = new CProgramItem(entry.m_strKey);
        short nIconIndex = 0, nNumber = 0;
        GetShortField(nIconIndex, strValue, 0, '|');
        GetShortField(nNumber, strValue, 1, '|');
        pItem->m_nIconIndex = nIconIndex;
        pItem->m_nNumber = nNumber;
        GetBoolField(pItem->m_bMinimized, strValue, 2, '|');
        GetField(pItem->m_strName, strValue, 3, '|');
        GetField(pItem->m_strArguments, strValue, 4, '|');
        GetField(pItem->m_strWorkDir, strValue, 5, '|');
        CString strPath;
        GetField(strPath, strValue, 6, '|');
        pItem->m_path.SetPath(strPath);

        // A key that comes again (in another letter case) replaces the earlier item.
        const CString strKey = ProgramItemKey(entry.m_strKey);
        CObject* pOld = NULL;
        if (Lookup(strKey, pOld))
            delete pOld;
        SetAt(strKey, pItem);
    }
}

// ---- CInstallItemList -------------------------------------------------------------------

CInstallItemList::~CInstallItemList() {
    DeleteAll();
}

void CInstallItemList::DeleteAll() {
    POSITION pos = GetHeadPosition();
    while (pos != NULL)
        delete static_cast<CInstallItem*>(GetNext(pos));
    RemoveAll();
}

void CInstallItemList::InsertByDiskette(CInstallItem* pItem) {
    for (POSITION pos = GetHeadPosition(); pos != NULL;) {
        const POSITION posListed = pos;
        const CInstallItem* pListed = static_cast<CInstallItem*>(GetNext(pos));
        if (pListed->GoesBefore(pItem)) {
            InsertBefore(posListed, pItem);
            return;
        }
    }
    AddTail(pItem);
}

int CInstallItemList::TotalRequired(int nClusterSize, BOOL bAll) const {
    int nTotal = 0;
    for (POSITION pos = GetHeadPosition(); pos != NULL;) {
        const CInstallItem* pItem = static_cast<const CInstallItem*>(GetNext(pos));
        if (bAll || (pItem->m_pGroup != NULL && pItem->m_pGroup->m_bSelected))
            nTotal += pItem->EstimateSpace(nClusterSize);
    }
    return nTotal;
}

void CInstallItemList::ReadGroupItems(const CPathName& file, CGroupMap* pGroups,
                                      CInstallSite* pSite) {
    POSITION posGroup = pGroups->GetStartPosition();
    while (posGroup != NULL) {
        CString strGroupKey;
        CObject* pObject = NULL;
        pGroups->GetNextAssoc(posGroup, strGroupKey, pObject);
        CGroup* pGroup = static_cast<CGroup*>(pObject);

        CProfileSection section(strGroupKey);
        section.m_filePath = file;
        CProfileEntry entry;
        for (BOOL bMore = section.First(entry); bMore; bMore = section.Next(entry)) {
            // The key is the name of a file in the source folder. Only a plain file name
            // may be one: a key with a folder, a drive or ".." in it would have the copy
            // engine read from outside the distribution.
            if (!IsValidFileName(entry.m_strKey))
                throw new CInstallProfileException(0);
            entry.Read();
            const CString& strValue = entry.GetValue();
            short nType = 0, nFileCount = 0, nDiskette = 1, nDestination = DEST_NOT_INSTALLED;
            LONG nSize = 0;
            GetLongField(nSize, strValue, 0, '|');
            GetShortField(nType, strValue, 1, '|');
            GetShortField(nFileCount, strValue, 2, '|');
            GetShortField(nDiskette, strValue, 3, '|');
            GetShortField(nDestination, strValue, 4, '|');

            CInstallItem* pItem = new CInstallItem(pSite);
            pItem->m_strName = entry.m_strKey;
            pItem->m_nSize = nSize;
            pItem->m_nType = nType;
            pItem->m_nFileCount = nFileCount;
            pItem->m_bContinues = nDiskette < 0;
            pItem->m_nDiskette = nDiskette < 0 ? -static_cast<int>(nDiskette) : nDiskette;
            pItem->m_nDestination = nDestination;
            GetField(pItem->m_strText, strValue, 5, '|');
            pItem->m_pGroup = pGroup;
            InsertByDiskette(pItem);
        }
    }
}

// ---- The reading step -------------------------------------------------------------------

void ReadSetupInformation(const CSetupModel& model, const CPathName& file,
                          PFN_AFTERREADER pfnAfterReader) {
    // Destinations first: a file without them ends the step before anything else is read.
    model.m_pDestinations->ReadDestinations(file);
    if (pfnAfterReader != NULL)
        pfnAfterReader();
    model.m_pGroups->ReadGroups(file);
    if (pfnAfterReader != NULL)
        pfnAfterReader();
    model.m_pProgramItems->ReadProgramItems(file);
    if (pfnAfterReader != NULL)
        pfnAfterReader();
    model.m_pInstallItems->ReadGroupItems(file, model.m_pGroups, model.m_pSite);
    if (pfnAfterReader != NULL)
        pfnAfterReader();
    model.m_pDiskettes->ReadDiskettes(file);
    if (pfnAfterReader != NULL)
        pfnAfterReader();
}
